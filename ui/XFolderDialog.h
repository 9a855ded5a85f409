// TXFolderDialog: the folder picker (working folder, portable copy, import): a folder tree
// below the file-system root, an edit with the chosen path, New Folder, and an optional test
// the folder must pass: the built-in writable test or the owner's OnFolderTest. With
// optReadOnly the user only browses and the test runs live (OK disabled and the info text
// shown while it fails); otherwise the typed folder is tested at OK and a failure keeps the
// window open with a message. A typed folder must be a full path: an empty or relative one
// would name a different folder from wherever the program starts next, so OK refuses it.
//
// Each Execute builds a TXFolderDlg, runs it and releases it. Folder (in and out) ends in
// "/"; the chosen folder is created when missing (a failure there is ignored). Texts come
// from the foundation's language; the window's title is Caption. GUI thread only.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <string>

#include "shared/gui/KvShellTreeView.h"
#include "ui/XDialogForms.h"
#include "ui/XDialogs.h"

// (sender: the tree view, the folder ending in "/", testOK).
using TXFolderTestEvent = std::function<void(QObject* sender, const std::string& folder, bool& testOK)>;

// The class library's shell tree as the folder window uses it.
using TXShellTreeView = TKvShellTreeView;

class TXFolderDlg : public TDFR {
    Q_OBJECT
public:
    explicit TXFolderDlg(QWidget* parent = nullptr);

    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QLabel* InstructionLabel = nullptr;
    QLineEdit* FolderEdit = nullptr;
    TXShellTreeView* FolderTreeView = nullptr;
    QPushButton* NewFolderBtn = nullptr;
    QLabel* InfoLabel = nullptr;

    std::string TestMessage;       // shown when the test fails at OK
    TXFolderTestEvent FolderTest;  // empty: no test

    // The built-in test: the folder can be written to.
    static void FolderWritable(QObject* sender, const std::string& folder, bool& testOK);

    void FolderTreeViewPathChanged(QObject* sender, const std::string& path);
    void OKBtnClick();
    void NewFolderBtnClick();

protected:
    void InitForm() override;
    void ResizeForm() override;
};

class TXFolderDialog : public TXCustomFolderDialog {
    QB_DECLARE_CLASS(TXFolderDialog)
public:
    explicit TXFolderDialog(TComponent* owner = nullptr);
    ~TXFolderDialog() override;

    std::string LabelCaption;
    std::string InfoCaption;
    std::string TestMessage;  // replaced by the writable message with optFolderWritable
    bool optReadOnly = false;
    bool optEnableSizing = false;
    bool optFolderWritable = false;
    TXFolderTestEvent OnFolderTest;

    bool Execute() override;
    // The window while Execute runs; null otherwise.
    TXFolderDlg* FolderForm() const { return folderForm_; }

private:
    void PrepareForm(TXFolderDlg& form);
    void ReleaseForm();
    QPointer<TXFolderDlg> folderForm_;
};

namespace xkey {
inline constexpr const char* FolderNewButton = "ycfldnewfold";    // button: make a new folder
inline constexpr const char* FolderNewName = "ycfldnewname";      // default name of a new folder
inline constexpr const char* FolderNotWritable = "ymfldnotwrit";  // message: the folder is not writable
inline constexpr const char* FolderNotFull = "ymfldnotfull";      // message: the typed folder is no full path
inline constexpr const char* FolderNotCreated = "ymfldcreatex";   // message: %s could not be created
}  // namespace xkey
