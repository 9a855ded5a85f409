#include "ui/XAppWizard.h"

#include "foundation/XErrors.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XSysUtils.h"
#include "ui/XDialogs.h"

TXAppWizard::TXAppWizard(QObject* owner) : TXMsgWindow(owner)
{
    startTimer_.setSingleShot(true);
    startTimer_.setInterval(100);
    connect(&startTimer_, &QTimer::timeout, this, [this] { TimerTick(); });
    // A language chosen later in the settings replaces the default one.
    LgWizard.LgID = DefaultLgID;
}

TXAppWizard::~TXAppWizard() { SetFolderDlg(nullptr); }

void TXAppWizard::SetFolderDlg(TXCustomFolderDialog* dialog)
{
    if (dialog == folderDlg_) return;
    if (folderDlg_) folderDlg_->RemoveFreeListener(this);
    folderDlg_ = dialog;
    if (folderDlg_) folderDlg_->AddFreeListener(this);
}

void TXAppWizard::ComponentFreed(TComponent* component)
{
    if (component == folderDlg_) folderDlg_ = nullptr;
}

void TXAppWizard::Fire(const TXAppNotifyEvent& event)
{
    if (event) event(this);
}

void TXAppWizard::TimerTick()
{
    startTimer_.stop();
    Fire(OnLoadData);
}

bool TXAppWizard::InitDataFolder() { return FindDataFolder(); }

bool TXAppWizard::Open()
{
    opened_ = false;
    if (!InitDataFolder()) return false;
    opened_ = true;
    Fire(OnLoadIni);
    (void)LgWizard.SwitchToLanguageID();
    startTimer_.start();
    return true;
}

void TXAppWizard::Close()
{
    if (!opened_) return;
    opened_ = false;
    startTimer_.stop();
    Fire(OnSaveData);
    Fire(OnSaveIni);
    WriteDataFolder(RegKey);
}

bool TXAppWizard::ChangeFolder()
{
    if (!folderDlg_) return false;
    folderDlg_->Folder = DataDir;
    if (!folderDlg_->ExecuteSafe()) return false;
    const bool wasOpened = opened_;
    const std::string newFolder = IncludeTrailingPathDelimiter(folderDlg_->Folder);
    Close();
    // What the registry names now: the folder just closed, or the value a failed start found.
    const std::string stored = StoredDataFolder(RegKey);
    DataDir = newFolder;
    WriteDataFolder(RegKey);
    if (Open()) return true;

    // The new folder is of no use: the old one comes back, for this run and the next.
    const int32_t code = XError.GetCode();
    const int32_t param = XError.GetParam();
    const std::string message = XError.GetMessage();
    DataDir = stored;
    WriteDataFolder(RegKey);
    if (wasOpened)
        (void)Open();
    else
        DataDir.clear();
    XError.SetError(code, param, message, false);
    return false;
}
