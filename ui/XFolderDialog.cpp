/*
 * Implements the folder picker window and the component that runs it. Execute creates a
 * TXFolderDlg, PrepareForm applies the options (read-only browsing, sizing, starting folder, the
 * test and its message), and the base Execute runs it modally. The folder test runs in one of two
 * modes: live on every tree path change when the edit is read-only, or once at OK when the path is
 * typed. After OK the edit's text, ending in "/", becomes Folder. ReleaseForm detaches the window
 * and schedules its deletion.
 */
#include "ui/XFolderDialog.h"

#include "foundation/Win1252.h"
#include "foundation/XAppUtils.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XMessageTexts.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XStrUtils.h"
#include "foundation/XSysUtils.h"
#include "foundation/gui/XQtStrings.h"

QB_IMPLEMENT_CLASS(TXFolderDialog, TXCustomFolderDialog)

namespace {

// Kind 'm' looks up a message and any other kind a caption; an empty lookup falls back to the
// English text.
std::string Text(char kind, const char* key, const char* english)
{
    std::string value = kind == 'm' ? Lg.Msg(key) : Lg.Cap(key);
    return value.empty() ? english : value;
}

std::string Caption(const TXLanguageText& text) { return Text('c', text.Key, text.English); }

// The folder with one "/" at its end; an empty text is the root.
std::string AsFolder(const std::string& path) { return path.empty() ? "/" : IncludeTrailingPathDelimiter(path); }

}  // namespace

// ---- TXFolderDlg ----

TXFolderDlg::TXFolderDlg(QWidget* parent) : TDFR(parent) {}

void TXFolderDlg::InitForm()
{
    const int w = ScalePixels(480), h = ScalePixels(360);
    resize(w, h);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    OKBtn = new QPushButton(Win1252ToQString(Caption(CapButtonOK)), this);
    OKBtn->setGeometry(ScalePixels(315), ScalePixels(329), ScalePixels(75), ScalePixels(23));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(Win1252ToQString(Caption(CapButtonCancel)), this);
    CancelBtn->setGeometry(ScalePixels(397), ScalePixels(329), ScalePixels(75), ScalePixels(23));
    InstructionLabel = new QLabel(this);
    InstructionLabel->move(ScalePixels(8), ScalePixels(11));
    FolderEdit = new QLineEdit(this);
    FolderEdit->setGeometry(ScalePixels(8), ScalePixels(30), ScalePixels(464), ScalePixels(21));
    FolderTreeView = new TXShellTreeView(this);
    FolderTreeView->setGeometry(ScalePixels(8), ScalePixels(59), ScalePixels(464), ScalePixels(262));
    FolderTreeView->setRootIsDecorated(false);
    FolderTreeView->setAutoScroll(true);
    // Each path change in the tree copies the path into the edit and, in read-only mode, reruns
    // the live test.
    FolderTreeView->OnPathChanged = [this](TKvShellTreeView* sender, const std::string& path) {
        FolderTreeViewPathChanged(sender, path);
    };
    NewFolderBtn = new QPushButton(Win1252ToQString(Text('c', xkey::FolderNewButton, "&New Folder")), this);
    NewFolderBtn->setGeometry(ScalePixels(8), ScalePixels(329), ScalePixels(120), ScalePixels(23));
    InfoLabel = new QLabel(this);
    InfoLabel->move(ScalePixels(8), ScalePixels(333));
    // InfoLabel sits on NewFolderBtn's row. It only becomes visible in read-only mode, where
    // PrepareForm hides that button, so the two never show together.
    InfoLabel->hide();

    SetAnchors(OKBtn, akRight | akBottom);
    SetAnchors(CancelBtn, akRight | akBottom);
    SetAnchors(FolderEdit, akLeft | akTop | akRight);
    SetAnchors(FolderTreeView, akLeft | akTop | akRight | akBottom);
    SetAnchors(NewFolderBtn, akLeft | akBottom);
    setTabOrder(FolderEdit, FolderTreeView);
    FolderEdit->setFocus(Qt::OtherFocusReason);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(NewFolderBtn, &QPushButton::clicked, this, [this] { NewFolderBtnClick(); });
}

// Keeps the info label 4 scaled pixels below the OK button's top, so it follows the
// bottom-anchored buttons when the window is resized.
void TXFolderDlg::ResizeForm() { InfoLabel->move(InfoLabel->x(), OKBtn->y() + ScalePixels(4)); }

void TXFolderDlg::FolderWritable(QObject*, const std::string& folder, bool& testOK)
{
    testOK = IsFolderWritable(folder);
}

void TXFolderDlg::FolderTreeViewPathChanged(QObject*, const std::string& path)
{
    FolderEdit->setText(FileNameToQString(path));
    // With a writable edit the test waits for OK, so here the info label and OK are left as they
    // are.
    if (!FolderTest || !FolderEdit->isReadOnly()) return;
    bool ok = true;
    // The test always gets a folder ending in "/": "/home/a" becomes "/home/a/", and an empty path
    // becomes "/".
    FolderTest(FolderTreeView, AsFolder(path), ok);
    InfoLabel->setVisible(!ok);
    OKBtn->setEnabled(ok);
}

void TXFolderDlg::OKBtnClick()
{
    // Only typed text is checked. An empty or relative path is refused, and the focus goes back to
    // the edit.
    if (!FolderEdit->isReadOnly() && !FolderEdit->text().startsWith(u'/')) {
        XMessageDialog(Text('m', xkey::FolderNotFull, "Please type the full path of a folder, starting with \"/\"."),
                       std::string(), miWarning, 0, MsgButtonsOK);
        FolderEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // In read-only mode the live test has already disabled OK on failure, so it is not repeated
    // here.
    if (FolderTest && !FolderEdit->isReadOnly()) {
        bool ok = true;
        FolderTest(FolderTreeView, AsFolder(FileNameFromQString(FolderEdit->text())), ok);
        if (!ok) {
            XMessageDialog(TestMessage, std::string(), miInformation, 0, MsgButtonsOK);
            return;
        }
    }
    done(mrOk);
}

void TXFolderDlg::NewFolderBtnClick()
{
    // The new folder goes inside the tree's current folder; without a selected node nothing
    // happens.
    const QModelIndex selected = FolderTreeView->Selected();
    if (!selected.isValid()) return;
    const std::string parent = FolderTreeView->Path();
    const std::string name = Text('c', xkey::FolderNewName, "New Folder");
    std::string path;
    // An empty result path counts as a failure, just like a false return.
    if (!CreateUniqueDir(parent, name, path) || path.empty()) {
        // Names the folder that was tried, as no folder came into being.
        const std::string tried = IncludeTrailingPathDelimiter(parent) + name;
        XMessageDialog(SafeFormat(Text('m', xkey::FolderNotCreated, "Unable to create the folder %s."), tried),
                       std::string(), miWarning, 0, MsgButtonsOK);
        return;
    }
    // Drops the trailing "/" except from the root "/", so "/home/a/New Folder/" becomes
    // "/home/a/New Folder". The edit then shows it like the tree's paths, and the comparison below
    // can match.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    FolderEdit->setText(FileNameToQString(path));
    // Reloads and opens the parent node so the new folder appears. It then selects the child whose
    // path matches, ignoring case.
    FolderTreeView->RefreshNode(selected);
    FolderTreeView->expand(selected);
    for (const auto& [child, childPath] : FolderTreeView->ChildFolders(selected)) {
        if (AnsiSameText(childPath, path)) {
            FolderTreeView->SelectNode(child);
            break;
        }
    }
}

// ---- TXFolderDialog ----

TXFolderDialog::TXFolderDialog(TComponent* owner) : TXCustomFolderDialog(owner) {}

TXFolderDialog::~TXFolderDialog() { ReleaseForm(); }

// Clears folderForm_ before anything else, so a re-entry finds no window. The base class is
// detached only if this window is still its form. A visible window is closed with Cancel, and
// deleteLater defers the deletion to the event loop.
void TXFolderDialog::ReleaseForm()
{
    TXFolderDlg* form = folderForm_;
    folderForm_ = nullptr;
    if (!form) return;
    if (Form() == form) SetForm(nullptr);
    if (form->isVisible()) form->done(mrCancel);
    form->deleteLater();
}

void TXFolderDialog::PrepareForm(TXFolderDlg& form)
{
    // Read-only hides New Folder and blocks both typing and tree edits; this also switches the
    // test to its live mode.
    if (optReadOnly) {
        form.NewFolderBtn->hide();
        form.FolderEdit->setReadOnly(true);
        form.FolderTreeView->ReadOnly = true;
    }
    if (optEnableSizing) {
        form.setSizeGripEnabled(true);
        form.setMinimumSize(ScalePixels(300), ScalePixels(300));
    } else {
        // Without sizing the window stays at the scaled size InitForm gave it.
        form.setFixedSize(form.size());
    }
    // A folder that does not exist leaves the tree at its top row.
    if (Folder.empty() || !form.FolderTreeView->SetPath(Folder))
        form.FolderTreeView->SelectNode(form.FolderTreeView->model()->index(0, 0));
    // OnFolderTest is applied first; optFolderWritable then replaces both the test and its
    // message.
    if (OnFolderTest) {
        form.FolderTest = OnFolderTest;
        form.TestMessage = TestMessage;
    }
    if (optFolderWritable) {
        form.FolderTest = &TXFolderDlg::FolderWritable;
        form.TestMessage =
            Text('m', xkey::FolderNotWritable, "Quellbox cannot write to this folder. Please choose another one.");
    }
    form.InstructionLabel->setText(Win1252ToQString(LabelCaption));
    form.InstructionLabel->adjustSize();
    form.InfoLabel->setText(Win1252ToQString(InfoCaption));
    form.InfoLabel->adjustSize();
    // Runs the path-change handler once by hand, so the edit and the live test reflect the
    // starting folder before the window is shown.
    form.FolderTreeViewPathChanged(nullptr, form.FolderTreeView->Path());
}

bool TXFolderDialog::Execute()
{
    TXFolderDlg* form = TDFR::Create<TXFolderDlg>();
    folderForm_ = form;
    SetForm(form);
    PrepareForm(*form);
    // The token is read after the modal run. When it is false, Execute returns false without
    // touching any member, and on an exception only a live object releases its window.
    const std::shared_ptr<bool> alive = AliveToken();
    bool ok = false;
    try {
        ok = TXCustomFolderDialog::Execute();
    } catch (...) {
        if (*alive) ReleaseForm();
        throw;
    }
    if (!*alive) return false;
    if (ok) {
        // ForceDirs creates a missing folder; its outcome is ignored, so Execute still returns
        // true.
        Folder = AsFolder(FileNameFromQString(form->FolderEdit->text()));
        ForceDirs(Folder);
    }
    ReleaseForm();
    return ok;
}
