// TKvXHelpDialog: a window showing a rich-text help page whose links open in the browser
// (or the mail program for "mailto:" links), and which can save the page as an RTF file.
// TKvXHelpDlg is its window. Texts come from the shared library's current language and
// follow its changes.
//
// Ownership: the dialog makes its window at construction; with FreeDlg the dialog's
// destructor releases it, otherwise it lives until the application ends (parentless, it is
// then freed by whoever holds the application's windows; tests set FreeDlg). The window owns
// its controls and its save dialog component. A page that cannot be saved gives a warning
// box; nothing throws out of the window's handlers. GUI thread only.
#pragma once

#include <QPushButton>

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/XStringList.h"
#include "foundation/gui/XForm.h"
#include "shared/KvXLang.h"
#include "ui/KvXDialogs.h"
#include "ui/KvXFileDialogs.h"

class TKvRichEditOLE;

class TKvXHelpDlg : public TXForm {
    Q_OBJECT
public:
    explicit TKvXHelpDlg(QWidget* parent = nullptr);
    ~TKvXHelpDlg() override;

    TKvRichEditOLE* HelpRichEdit = nullptr;
    QPushButton* CloseBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    TKvXSaveDialog SaveDlg;
    // Name=Value lines: a link whose text equals a Name opens the Value.
    TStringList AliasList;
    // The page as it was loaded (what Save As writes).
    TStringList PageLines;

    // The object name, made unique among the application's windows (name, name1, ...).
    void SetName(const std::string& value);
    // Loads the page into the rich edit and keeps its lines for saving.
    void LoadPage(const TStrings& lines);

    // A link was clicked (the left button only does something).
    void HelpRichEditURLClick(const std::string& url, Qt::MouseButton button);
    void SaveBtnClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LanguageChanged();
    void LayoutControls();

    TLanguageInitObject* listener_ = nullptr;
};

class TKvXHelpDialog : public TKvXCustomDialog {
    QB_DECLARE_CLASS(TKvXHelpDialog)
public:
    enum TKvXHelpDialogOption : uint32_t { optEnableSizing = 1u << 0, optEnableSaving = 1u << 1 };
    using TKvXHelpDialogOptions = uint32_t;

    explicit TKvXHelpDialog(TComponent* owner = nullptr);
    ~TKvXHelpDialog() override;

    const TStringList& Lines() const { return lines_; }
    const TStringList& URLAlias() const { return urlAlias_; }
    // Index 0: Lines, 1: URLAlias; the list is copied.
    void SetStrings(int index, const TStrings& value);
    void SetLines(const TStrings& value) { SetStrings(0, value); }
    void SetURLAlias(const TStrings& value) { SetStrings(1, value); }

    int32_t DlgWidth = 0;   // at 96 pixels per inch; 0 or less keeps the window's size
    int32_t DlgHeight = 0;
    TKvXHelpDialogOptions Options = 0;
    TKvXHelpDlg* HelpForm() const { return helpForm_; }

    void LanguageChanged() override;
    bool Execute() override;

private:
    TStringList lines_;
    TStringList urlAlias_;
    TKvXHelpDlg* helpForm_ = nullptr;
};

namespace kvres {
inline constexpr const char* CapHelp = "CapHelp";
inline constexpr const char* CapSaveAs = "CapSaveAs";
inline constexpr const char* FmtRTFFiles = "FmtRTFFiles";
inline constexpr const char* MsgUnableSave = "MsgUnableSave";
inline constexpr const char* MsgDiskFull = "MsgDiskFull";
}  // namespace kvres
