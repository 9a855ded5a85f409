// TOpenDialog and TSaveDialog: the file choosers that the file-dialog components hand their
// settings to. Each Execute builds a Qt file dialog (never the desktop's native one, so
// every desktop shows the same window and tests can answer it), runs it modally and keeps
// what the user chose. Filters are written "Text|mask;mask|Text|mask" and converted by
// ConvertFilter; FilterIndex counts from 1, with 0 meaning the first entry too.
//
// The Qt dialog lives only while Execute runs (CurrentDialog). Nothing here throws.
// GUI thread only.
#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/XStringList.h"

// The options of a file chooser (bit flags).
using TOpenOptions = uint32_t;
enum TOpenOption : uint32_t {
    ofReadOnly = 1u << 0,
    ofOverwritePrompt = 1u << 1,  // a save dialog asks before it names an existing file
    ofHideReadOnly = 1u << 2,
    ofNoChangeDir = 1u << 3,
    ofShowHelp = 1u << 4,
    ofNoValidate = 1u << 5,
    ofAllowMultiSelect = 1u << 6,  // an open dialog takes several files
    ofExtensionDifferent = 1u << 7,
    ofPathMustExist = 1u << 8,
    ofFileMustExist = 1u << 9,  // an open dialog takes existing files only
    ofCreatePrompt = 1u << 10,
    ofShareAware = 1u << 11,
    ofNoReadOnlyReturn = 1u << 12,
    ofNoTestFileCreate = 1u << 13,
    ofNoNetworkButton = 1u << 14,
    ofNoLongNames = 1u << 15,
    ofOldStyleDialog = 1u << 16,
    ofNoDereferenceLinks = 1u << 17,
    ofEnableIncludeNotify = 1u << 18,  // OnIncludeItem decides which files are listed
    ofEnableSizing = 1u << 19,         // the window can be resized
    ofDontAddToRecent = 1u << 20,
    ofForceShowHidden = 1u << 21,  // hidden files are listed
};
using TOpenOptionsEx = uint32_t;
enum TOpenOptionEx : uint32_t { ofExNoPlacesBar = 1u << 0 };

class TOpenDialog;
using TOpenNotifyEvent = std::function<void(TOpenDialog* sender)>;
// (sender, canClose): set canClose to false to keep the dialog open.
using TOpenCloseQueryEvent = std::function<void(TOpenDialog* sender, bool& canClose)>;
// (sender, full path of a listed file, include): set include to false to hide the file.
using TIncludeItemEvent = std::function<void(TOpenDialog* sender, const std::string& path, bool& include)>;

// "Text|*.rtf;*.txt|All files|*.*" as Qt name filters: "Text (*.rtf *.txt)", "All files (*)".
// "*.*" becomes "*" (Linux names need no dot); a description that already ends in its
// masks in brackets is not given them twice; a last text without masks gets "*".
QStringList ConvertFilter(const std::string& filter);

class TOpenDialog {
public:
    TOpenDialog() = default;
    virtual ~TOpenDialog();
    TOpenDialog(const TOpenDialog&) = delete;
    TOpenDialog& operator=(const TOpenDialog&) = delete;

    std::string Title;
    std::string FileName;  // in: the proposed name; out: the chosen file (the first one)
    std::string Filter;
    int32_t FilterIndex = 1;  // out: the filter the user ended with
    std::string DefaultExt;   // without the dot; added to a name typed without extension
    std::string InitialDir;
    TOpenOptions Options = ofHideReadOnly | ofEnableSizing;
    TOpenOptionsEx OptionsEx = 0;
    TStringList Files;  // out: every chosen file

    TOpenNotifyEvent OnFolderChange;
    TOpenNotifyEvent OnSelectionChange;
    TOpenNotifyEvent OnTypeChange;
    TOpenCloseQueryEvent OnCanClose;
    TIncludeItemEvent OnIncludeItem;

    // Runs the chooser; true when the user accepted a file (then FileName, Files and
    // FilterIndex hold the choice).
    virtual bool Execute();
    // The Qt dialog while Execute runs; null otherwise.
    QFileDialog* CurrentDialog() const { return dialog_; }

protected:
    virtual bool IsSave() const { return false; }

private:
    QPointer<QFileDialog> dialog_;
};

class TSaveDialog : public TOpenDialog {
protected:
    bool IsSave() const override { return true; }
};
