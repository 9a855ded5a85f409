// The file-dialog components of the shared library's windows: TKvXCustomFileDialog keeps a
// file chooser's settings as properties, TKvXStdFileDialog hands every setting on to a
// wrapped chooser (CommonDialog, XFileDialog.h) and TKvXSaveDialog wraps a save chooser.
// Callers run them with ExecuteSafe (Execute answers false: there is no form); the chooser's
// own failures pass to the caller. A component owns its chooser. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/XStringList.h"
#include "ui/KvXDialogs.h"
#include "ui/XFileDialog.h"

class TKvXCustomFileDialog : public TKvXCustomDialog {
    QB_DECLARE_CLASS(TKvXCustomFileDialog)
public:
    explicit TKvXCustomFileDialog(TComponent* owner = nullptr);

    // Every setter stores its value; a descendant also passes it on.
    virtual void SetInitialDir(const std::string& value) { initialDir_ = value; }
    virtual std::string GetFileName() { return fileName_; }
    virtual int32_t GetFilterIndex() { return filterIndex_; }
    virtual void SetDefaultExt(const std::string& value) { defaultExt_ = value; }
    virtual void SetFileName(const std::string& value) { fileName_ = value; }
    virtual void SetFilterIndex(int32_t value) { filterIndex_ = value; }
    virtual void SetOnCanClose(TOpenCloseQueryEvent value) { onCanClose_ = std::move(value); }
    virtual void SetOnFolderChange(TOpenNotifyEvent value) { onFolderChange_ = std::move(value); }
    virtual void SetOnIncludeItem(TIncludeItemEvent value) { onIncludeItem_ = std::move(value); }
    virtual void SetOnSelectionChange(TOpenNotifyEvent value) { onSelectionChange_ = std::move(value); }
    virtual void SetOnTypeChange(TOpenNotifyEvent value) { onTypeChange_ = std::move(value); }
    virtual void SetOptions(TOpenOptions value) { options_ = value; }
    virtual void SetOptionsEx(TOpenOptionsEx value) { optionsEx_ = value; }
    virtual void SetFilter(const std::string& value) { filter_ = value; }

    const std::string& InitialDir() const { return initialDir_; }
    const std::string& DefaultExt() const { return defaultExt_; }
    const std::string& Filter() const { return filter_; }
    TOpenOptions Options() const { return options_; }
    TOpenOptionsEx OptionsEx() const { return optionsEx_; }
    // The files chosen by the last ExecuteSafe that succeeded.
    TStringList Files;

    // No form to show: false.
    bool Execute() override { return false; }

private:
    int32_t filterIndex_ = 0;
    std::string filter_;
    std::string defaultExt_;
    std::string initialDir_;
    TOpenCloseQueryEvent onCanClose_;
    std::string fileName_;
    TIncludeItemEvent onIncludeItem_;
    TOpenNotifyEvent onTypeChange_;
    TOpenNotifyEvent onSelectionChange_;
    TOpenNotifyEvent onFolderChange_;
    TOpenOptions options_ = ofHideReadOnly | ofEnableSizing;
    TOpenOptionsEx optionsEx_ = 0;
};

class TKvXStdFileDialog : public TKvXCustomFileDialog {
    QB_DECLARE_CLASS(TKvXStdFileDialog)
public:
    using TKvXCustomFileDialog::TKvXCustomFileDialog;

    // The wrapped chooser; null until a descendant makes it.
    TOpenDialog* CommonDialog() const { return commonDialog_.get(); }

    void SetCaption(const std::string& value) override;
    void SetInitialDir(const std::string& value) override;
    std::string GetFileName() override;
    int32_t GetFilterIndex() override;
    void SetDefaultExt(const std::string& value) override;
    void SetFileName(const std::string& value) override;
    void SetFilterIndex(int32_t value) override;
    void SetOnCanClose(TOpenCloseQueryEvent value) override;
    void SetOnFolderChange(TOpenNotifyEvent value) override;
    void SetOnIncludeItem(TIncludeItemEvent value) override;
    void SetOnSelectionChange(TOpenNotifyEvent value) override;
    void SetOnTypeChange(TOpenNotifyEvent value) override;
    void SetOptions(TOpenOptions value) override;
    void SetOptionsEx(TOpenOptionsEx value) override;
    void SetFilter(const std::string& value) override;

    // Runs the chooser and copies its files into Files; its answer (false without one).
    bool ExecuteSafe() override;

protected:
    void SetCommonDialog(std::unique_ptr<TOpenDialog> dialog) { commonDialog_ = std::move(dialog); }

private:
    std::unique_ptr<TOpenDialog> commonDialog_;
};

class TKvXSaveDialog : public TKvXStdFileDialog {
    QB_DECLARE_CLASS(TKvXSaveDialog)
public:
    explicit TKvXSaveDialog(TComponent* owner = nullptr);
};
