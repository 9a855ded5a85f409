/*
 * Implements the help window and its component. The component builds one TKvXHelpDlg at
 * construction, copies its page, link aliases, size and options into it on each Execute while it
 * is hidden, and runs it through the base dialog. The window lays its controls out from
 * 96-pixels-per-inch distances on every resize and relabels itself when the language changes. It
 * also opens clicked links and writes the loaded page lines to the file chosen in its save dialog.
 */
#include "ui/KvXHelpDialog.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

#include "foundation/XAppUtils.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XTextIO.h"
#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XQtFont.h"
#include "foundation/gui/XQtStrings.h"
#include "shared/KvMessageBox.h"
#include "shared/KvShellUtils.h"
#include "shared/KvXRes.h"
#include "shared/gui/KvRichEdOLE.h"

QB_IMPLEMENT_CLASS(TKvXHelpDialog, TKvXCustomDialog)

namespace {

// The word of the current language, or the English text when the language has none.
std::string Word(const char* key, const char* english)
{
    std::string value = CurrentLanguage.GetWord(key);
    return value.empty() ? english : value;
}

// The form's distances at 96 pixels per inch.
constexpr int kClientWidth = 392, kClientHeight = 273, kMinSize = 200;
constexpr int kButtonWidth = 75, kButtonHeight = 25, kButtonGap = 6, kEditBelow = 36;

}  // namespace

// ---- TKvXHelpDlg ----

TKvXHelpDlg::TKvXHelpDlg(QWidget* parent) : TXForm(parent)
{
    SetName("KvXHelpDlg");
    resize(ScalePixels(kClientWidth), ScalePixels(kClientHeight));
    setMinimumSize(ScalePixels(kMinSize), ScalePixels(kMinSize));
    HelpRichEdit = new TKvRichEditOLE(this);
    HelpRichEdit->setReadOnly(true);
    // Read-only, yet with browser interaction, so links stay clickable and URLClick can fire.
    HelpRichEdit->setTextInteractionFlags(Qt::TextBrowserInteraction);
    CloseBtn = new QPushButton(this);
    SaveBtn = new QPushButton(this);
    connect(CloseBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(HelpRichEdit, &TKvRichEditOLE::URLClick, this,
            [this](const std::string& url, Qt::MouseButton button) { HelpRichEditURLClick(url, button); });
    SaveDlg.SetDefaultExt("rtf");
    SaveDlg.SetFilterIndex(0);
    SaveDlg.SetOptions(ofOverwritePrompt | ofHideReadOnly | ofEnableSizing);
    LayoutControls();
    listener_ = RegisterLanguageMethod([this] { LanguageChanged(); });
}

// Unregistering stops the language callback from reaching a destroyed window.
TKvXHelpDlg::~TKvXHelpDlg() { UnregisterLanguageObject(listener_); }

void TKvXHelpDlg::SetName(const std::string& value)
{
    const QString base = Win1252ToQString(value);
    auto taken = [&](const QString& name) {
        for (const QWidget* window : QApplication::topLevelWidgets())
            if (window != this && window->objectName().compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    QString name = base;
    // Tries base, base1, base2 and so on, comparing without case against every other top-level
    // window; with KvXHelpDlg and kvxhelpdlg1 taken, the result is KvXHelpDlg2. After 99999 tries
    // the last candidate is used even if it is taken.
    for (int i = 1; taken(name) && i < 100000; ++i) name = base + QString::number(i);
    setObjectName(name);
}

void TKvXHelpDlg::LanguageChanged()
{
    CloseBtn->setText(Win1252ToQString(Word(kvres::CapClose, "Close")));
    const std::string save = Word(kvres::CapSaveAs, "Save As") + "...";
    SaveBtn->setText(Win1252ToQString(save));
    // The button grows to fit its translated text plus 8 pixels but never below the scaled
    // 75-pixel width, and LayoutControls keeps that width.
    const int width = std::max(ScalePixels(kButtonWidth), TextWidthOf(save, SaveBtn->font()) + 8);
    SaveBtn->resize(width, SaveBtn->height());
    SaveDlg.SetFilter(Word(kvres::FmtRTFFiles, "Rich text files") + " (*.rtf)|*.rtf");
}

void TKvXHelpDlg::LayoutControls()
{
    const int w = width(), h = height();
    const int bh = ScalePixels(kButtonHeight), gap = ScalePixels(kButtonGap);
    // The buttons' top lies a fixed scaled distance above the bottom edge: at 96 pixels per inch,
    // a 273-pixel-high window puts it at 244.
    const int top = h - ScalePixels(kClientHeight - 244);
    HelpRichEdit->setGeometry(0, 0, w, std::max(0, h - ScalePixels(kEditBelow)));
    // Close hugs the right edge: with a 392-pixel width at 96 pixels per inch, it starts at 392 -
    // 6 - 75 = 311.
    CloseBtn->setGeometry(w - gap - ScalePixels(kButtonWidth), top, ScalePixels(kButtonWidth), bh);
    SaveBtn->setGeometry(gap, top, std::max(SaveBtn->width(), ScalePixels(kButtonWidth)), bh);
}

void TKvXHelpDlg::resizeEvent(QResizeEvent* event)
{
    TXForm::resizeEvent(event);
    LayoutControls();
}

void TKvXHelpDlg::LoadPage(const TStrings& lines)
{
    // The lines are kept as given, so Save As writes the source text and not what the rich edit
    // made of it.
    PageLines.Assign(&lines);
    HelpRichEdit->LoadFromStrings(lines);
}

void TKvXHelpDlg::HelpRichEditURLClick(const std::string& url, Qt::MouseButton button)
{
    if (button != Qt::LeftButton) return;
    // Any link containing mailto: anywhere goes to the mail program. Other links are looked up in
    // AliasList by exact name, so an entry help=page.html opens page.html.
    if (url.find("mailto:") != std::string::npos) {
        kv::SendMail(url, std::string(), true);
        return;
    }
    std::string target = url;
    const int alias = AliasList.IndexOfName(url);
    if (alias >= 0) target = AliasList.ValueFromIndex(alias);
    kv::OpenURL(target, std::string(), true);
}

void TKvXHelpDlg::SaveBtnClick()
{
    if (!SaveDlg.ExecuteSafe()) return;
    const std::string fileName = SaveDlg.GetFileName();
    // Any exception from writing is caught and turned into a warning box naming the file, so none
    // leaves the button handler.
    try {
        SaveTextToFile(fileName, PageLines.Text());
    } catch (...) {
        const std::string text = SafeFormat(Word(kvres::MsgUnableSave, "Unable to save %s"), fileName) + "\r\n" +
                                 Word(kvres::MsgDiskFull, "Disk may be full or write protected!");
        MessageDialog(text, std::string(), miWarning, 0, KvMsgButtonsOK);
    }
}

// ---- TKvXHelpDialog ----

TKvXHelpDialog::TKvXHelpDialog(TComponent* owner) : TKvXCustomDialog(owner)
{
    helpForm_ = TXForm::Create<TKvXHelpDlg>();
    SetForm(helpForm_);
    LanguageChanged();
}

TKvXHelpDialog::~TKvXHelpDialog()
{
    // helpForm_ is cleared first, and the base form is detached only if it still holds this
    // window. A visible modal window is ended with mrCancel, the result is set to mrCancel either
    // way, and the window is deleted later only when FreeDlg is set.
    TKvXHelpDlg* form = helpForm_;
    helpForm_ = nullptr;
    if (Form() == form) SetForm(nullptr);
    if (!form) return;
    if (form->isVisible() && form->isModal()) form->done(mrCancel);
    form->setResult(mrCancel);
    if (FreeDlg) form->deleteLater();
}

void TKvXHelpDialog::SetStrings(int index, const TStrings& value)
{
    if (index == 0)
        lines_.Assign(&value);
    else if (index == 1)
        urlAlias_.Assign(&value);
}

void TKvXHelpDialog::LanguageChanged()
{
    SetDefaultCaption(Word(kvres::CapHelp, "Help"));
    TKvXCustomDialog::LanguageChanged();
}

bool TKvXHelpDialog::Execute()
{
    TKvXHelpDlg* form = helpForm_;
    if (form && !form->isVisible()) {
        int width = form->width(), height = form->height();
        // DlgWidth is in 96-per-inch units: 400 at 144 pixels per inch gives MulDiv(400, 144, 96)
        // = 600.
        if (DlgWidth > 0) width = MulDiv(DlgWidth, ScreenPixelsPerInch, 96);
        if (DlgHeight > 0) height = MulDiv(DlgHeight, ScreenPixelsPerInch, 96);
        const bool sizing = (Options & optEnableSizing) != 0;
        // Limits from an earlier fixed size are lifted first, or they would clamp the resize
        // below.
        form->setMinimumSize(0, 0);
        form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        form->resize(width, height);
        if (sizing)
            form->setMinimumSize(ScalePixels(kMinSize), ScalePixels(kMinSize));
        else
            form->setFixedSize(width, height);
        form->setSizeGripEnabled(sizing);
        form->LoadPage(lines_);
        form->AliasList.SetText(urlAlias_.Text());
        form->SaveBtn->setVisible((Options & optEnableSaving) != 0);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            form->move(screen->availableGeometry().center() - form->rect().center());
    }
    return TKvXCustomDialog::Execute();
}
