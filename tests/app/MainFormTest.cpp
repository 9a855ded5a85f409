// The main window's life cycle off screen, against a recording notification area: the start
// by command line and AutoRun, the tray click, Esc (also in a modal dialog), minimize and
// restore, the close that stores the layout, the first start's help and accounts window,
// a second load of the settings (also over panels rolled up for want of room), and a start
// without a usable working folder, after which nothing of the user's has changed.
#include <QKeyEvent>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <optional>

#include "platform/SaveTemp.h"
#include "support/FileSystemLimits.h"
#include "tests/app/MainFormFixture.h"
#include "ui/XPanels.h"

namespace {

class MainFormTest : public TMainFormFixture {
protected:
    // A message box that adds its text to messages, expects icon and answers OK.
    static TXMessageDialogProc CollectMessages(std::vector<std::string>& messages, int32_t expectedIcon)
    {
        return [&messages, expectedIcon](const std::string& text, const std::string&, int32_t icon, int32_t,
                                         const TXMsgBoxButtons&) {
            messages.push_back(text);
            EXPECT_EQ(icon, expectedIcon);
            return mrOk;
        };
    }
    // Starts the program on its working folder and waits for the data; the texts of the
    // warnings shown meanwhile.
    std::vector<std::string> StartCollectingWarnings()
    {
        std::vector<std::string> messages;
        TXMessageDialogScope dialogs(CollectMessages(messages, miWarning));
        CloseModals();
        Make();
        EXPECT_TRUE(form->Tray->Open());
        EXPECT_TRUE(WaitForDataLoad());
        return messages;
    }
};

}  // namespace

TEST_F(MainFormTest, StartByCommandLineAndAutoRun)
{
    struct Case {
        std::vector<std::string> Args;
        int AutoRun;
        bool Shown;
    };
    const Case cases[] = {
        {{"/a"}, 1, false},  // autostarted into the tray: hidden, icon stays
        {{"/A"}, 2, true},   // autostarted with the window: shown, no icon
        {{}, 1, true},       // started by the user: the window whatever AutoRun says
        {{}, 0, true},
        {{"-x", "/a"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.AutoRun) + (c.Args.empty() ? "" : " " + c.Args.back()));
        tray->Calls.clear();
        WriteSettings([&](TQuellboxIni& ini) {
            ini.AutoRun = c.AutoRun;
            ini.StartHelp = false;
        });
        Make(c.Args);
        EXPECT_EQ(form->Tray->IconIndex(), -1);
        ASSERT_TRUE(form->Tray->Open());
        EXPECT_EQ(form->isVisible(), c.Shown);
        EXPECT_EQ(form->Tray->Enabled(), !c.Shown);
        EXPECT_EQ(form->Tray->IconIndex(), c.Shown ? 0 : -1);
        const std::vector<std::string> expected =
            c.Shown ? std::vector<std::string>{"add", "delete"} : std::vector<std::string>{"add"};
        EXPECT_EQ(tray->Calls, expected);
        form.reset();
        DataDir.clear();
    }
}

TEST_F(MainFormTest, TrayClickEscMinimizeAndRestore)
{
    WriteSettings([](TQuellboxIni& ini) { ini.StartHelp = false; });
    Make({"/a"});
    ASSERT_TRUE(form->Tray->Open());
    // The delayed data load comes first: without an account it opens the accounts window,
    // which would otherwise wait inside the dialog this test runs below.
    CloseModals();
    ASSERT_TRUE(WaitForDataLoad());
    modalCloser_.reset();
    ASSERT_FALSE(form->isVisible());

    // A click on the tray icon opens the window and takes the icon away.
    tray->Calls.clear();
    TXMessage click;
    click.Msg = TXAppTrayWizard::TrayCallbackMessage;
    click.LParam = 513;
    form->Tray->WndProc(click);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->Tray->Enabled());
    EXPECT_EQ(tray->Calls, std::vector<std::string>{"delete"});

    // Esc, on its release, sends the window to the tray and saves.
    std::remove(IniFile().c_str());
    qbtest::PressKey(*form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Tray->Enabled());
    EXPECT_NE(FileBytes(IniFile()), "<none>");

    // A double click opens it again; the notice window goes.
    pop->ShowNotice();
    click.LParam = 515;
    form->Tray->WndProc(click);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(pop->isVisible());

    // Esc in a modal dialog closes only the dialog: its release, which reaches the window
    // once the dialog has gone, sends nothing to the tray.
    TXForm* dialog = TXForm::Create<TXForm>(form.get());
    bool escSent = false;
    QTimer::singleShot(0, dialog, [&] {
        escSent = true;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &press);
    });
    const int result = dialog->exec();
    EXPECT_TRUE(escSent);
    EXPECT_EQ(result, QDialog::Rejected);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &release);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->Tray->Enabled());
    delete dialog;
    // Esc in the window itself still does.
    qbtest::PressKey(*form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Tray->Enabled());

    // Minimize goes to the task bar (not to the tray) and hides the notice; a restore of the
    // application opens the window.
    form->OpenProgram();
    pop->ShowNotice();
    bool handled = true;
    form->MinimizeBtnHandler(handled);
    EXPECT_FALSE(handled);
    EXPECT_FALSE(pop->isVisible());
    EXPECT_FALSE(form->Tray->Enabled());
    TXApplication* app = TXApplication::Instance();
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(app->Minimized());
    app->Restore();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isMinimized());
    EXPECT_FALSE(app->Minimized());
    app->SetMainForm(nullptr);
}

TEST_F(MainFormTest, WithoutANotificationAreaTheWindowGoesToItsTaskBarButton)
{
    tray->Available = false;
    WriteSettings([](TQuellboxIni& ini) {
        ini.AutoRun = 1;
        ini.StartHelp = false;
    });
    Make({"/a"});
    TXApplication* app = TXApplication::Instance();
    ASSERT_NE(app, nullptr);
    // Autostarted into the tray: the window waits minimized where the user can find it.
    ASSERT_TRUE(form->Tray->Open());
    CloseModals();
    ASSERT_TRUE(WaitForDataLoad());
    modalCloser_.reset();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(app->Minimized());
    EXPECT_FALSE(form->Tray->IconShown());
    EXPECT_TRUE(qbtest::SaveScreen(*form, "MainForm", "NoTrayStart"));
    app->Restore();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isMinimized());
    EXPECT_FALSE(form->Tray->Enabled());

    // Esc and Minimize to Tray keep the window on its button; a restore opens it.
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Esc" : "menu");
        pop->ShowNotice();
        if (byKey)
            qbtest::PressKey(*form, Qt::Key_Escape);
        else
            form->actMinimizeToTray->trigger();
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(app->Minimized());
        EXPECT_FALSE(pop->isVisible());
        app->Restore();
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->isMinimized());
    }

    // Once a notification area takes the icon, the window hides into it as before.
    tray->Available = true;
    qbtest::PressKey(*form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Tray->IconShown());
    app->SetMainForm(nullptr);
}

TEST_F(MainFormTest, CloseWhileMaximizedKeepsStoredBounds)
{
    WriteSettings([](TQuellboxIni& ini) {
        ini.StartHelp = false;
        ini.Form_Left = 40;
        ini.Form_Top = 30;
        ini.Form_Width = 700;
        ini.Form_Height = 500;
        ini.DeletedPanel_Height = 90;
    });
    Make();
    ASSERT_TRUE(form->Tray->Open());
    EXPECT_EQ(form->width(), 700);
    EXPECT_EQ(form->height(), 500);
    form->setWindowState(Qt::WindowMaximized);
    EXPECT_TRUE(form->isMaximized());
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(form->isVisible());

    const auto ini = ReadSettings();
    EXPECT_TRUE(ini->Form_Maximized);
    EXPECT_EQ(ini->Form_Left, 40);
    EXPECT_EQ(ini->Form_Top, 30);
    EXPECT_EQ(ini->Form_Width, 700);
    EXPECT_EQ(ini->Form_Height, 500);
    EXPECT_EQ(ini->DeletedPanel_Height, 90);
    // The date column is as wide as the locale's dates with their times need, at least 100.
    const int dateWidth = form->ManualLog->columnWidth(1);
    EXPECT_GE(dateWidth, 100);
    std::string widths;
    for (int i = 0; i < form->ManualLog->columnCount(); ++i) widths += std::to_string(form->ManualLog->columnWidth(i)) + ",";
    EXPECT_EQ(ini->ManualColumnWidths, widths);
    EXPECT_EQ(widths.substr(0, 3 + std::to_string(dateWidth).size() + 1), "20," + std::to_string(dateWidth) + ",");

    // The next start opens maximized.
    form.reset();
    Make();
    ASSERT_TRUE(form->Tray->Open());
    EXPECT_TRUE(form->isMaximized());
}

TEST_F(MainFormTest, FirstStartShowsHelpOnceAndTheAccountsWindow)
{
    // A fresh folder: no settings file, no accounts.
    CloseModals();
    Make();
    ASSERT_TRUE(form->Tray->Open());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(WaitForDataLoad());
    EXPECT_EQ(events, (std::vector<std::string>{"help", "accounts"}));
    EXPECT_EQ(modals, (std::vector<std::string>{"TKvXHelpDlg", "TUsersForm"}));
    EXPECT_FALSE(ReadSettings()->StartHelp);
    qbtest::SaveScreen(*form, "app", "MainFormFresh");
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_FALSE(ReadSettings()->StartHelp);
    EXPECT_EQ(FileBytes(DataFolder() + "Filters.ini"), "<none>");
    EXPECT_EQ(FileBytes(DataFolder() + "Accounts.ini"), "<none>");

    // The next start: no help; a checkable account: no accounts window either.
    form.reset();
    DataDir.clear();
    events.clear();
    ASSERT_TRUE(WriteCheckableAccountsFile(DataFolder() + "Accounts.ini"));
    Make();
    ASSERT_TRUE(form->Tray->Open());
    ASSERT_TRUE(WaitForDataLoad());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(modals, (std::vector<std::string>{"TKvXHelpDlg", "TUsersForm"}));
}

// A stop signal while the first start's help is shown ends the program; the help was marked
// as shown before it opened, so the next start does not show it again.
TEST_F(MainFormTest, AStopSignalDuringTheFirstHelpDoesNotBringItBack)
{
    bool helpSeen = false;
    bool storedWhileShown = true;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        if (std::string(modal->metaObject()->className()) == "TKvXHelpDlg" && !helpSeen) {
            helpSeen = true;
            storedWhileShown = ReadSettings()->StartHelp;
            form->EndRequested(false);  // as the stop signal's handler does
        }
        modal->close();
    });
    watcher.start(10);
    Make();
    ASSERT_TRUE(form->Tray->Open());
    ASSERT_TRUE(WaitForDataLoad());
    ASSERT_TRUE(WaitFor([&] { return terminated == 1; }));
    watcher.stop();
    EXPECT_TRUE(helpSeen);
    EXPECT_FALSE(storedWhileShown) << "the settings file said StartHelp while the help was shown";
    EXPECT_FALSE(ReadSettings()->StartHelp);

    form.reset();
    DataDir.clear();
    events.clear();
    CloseModals();
    Make();
    ASSERT_TRUE(form->Tray->Open());
    ASSERT_TRUE(WaitForDataLoad());
    EXPECT_EQ(events, std::vector<std::string>{"accounts"}) << "no help at the next start";
}

// What the program writes on its standard error while the object lives (through a pipe: no
// file, which a file-size limit would cut).
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        saved_ = ::dup(2);
        if (::pipe(pipe_) != 0) throw std::runtime_error("pipe failed");
        ::fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
        ::dup2(pipe_[1], 2);
    }
    ~StandardErrorCapture()
    {
        Text();
        ::close(pipe_[0]);
    }
    // What was written so far; the standard error is the old one again.
    std::string Text()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            ::close(pipe_[1]);
            saved_ = -1;
            char buffer[4096];
            for (ssize_t n; (n = ::read(pipe_[0], buffer, sizeof buffer)) > 0;) text_.append(buffer, static_cast<size_t>(n));
        }
        return text_;
    }

private:
    int saved_ = -1;
    int pipe_[2] = {-1, -1};
    std::string text_;
};

// A settings file that cannot be written (a full disk; a file-size limit, which fails for root
// too) is told with the system's reason: Retry or Cancel while the window is up, and a line on
// standard error at an end from outside (a stop signal). The old file stays whole.
TEST_F(MainFormTest, AFailedSettingsSaveIsToldWithTheSystemsReason)
{
    const struct {
        const char* name;
        bool fullDisk;
        const char* reason;
    } cases[] = {{"a full disk", true, "No space left on device"}, {"a file-size limit", false, "File too large"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<qbtest::SmallFileSystem> disk;
        if (c.fullDisk) {
            ASSERT_TRUE(ForceDirs(DataFolder()));
            disk.emplace(DataFolder());
            if (!disk->Mounted()) {
                std::cout << "No file system can be mounted here: the full disk is not tried.\n";
                continue;
            }
        }
        WriteSettings([](TQuellboxIni& ini) {
            ini.StartHelp = false;
            ini.HangUpWhenFinished = true;
        });
        const std::string old = FileBytes(IniFile());
        CloseModals();
        Make();
        ASSERT_TRUE(form->Tray->Open());
        ASSERT_TRUE(WaitForDataLoad());
        StopClosingModals();
        const std::string told = "Unable to save " + IniFile() +
                                 ".\r\nThe disk may be full or write protected.\r\nThe system says: " + c.reason + ".";

        std::optional<qbtest::FileSizeLimit> limit;
        const auto breakWrites = [&] {
            if (c.fullDisk)
                disk->Fill();
            else
                limit.emplace(64);
        };
        const auto makeRoom = [&] {
            if (c.fullDisk)
                disk->Free();
            else
                limit.reset();
        };
        // Retry, then (with room made) Retry again; the next time Cancel.
        std::vector<std::string> asked;
        TXMessageDialogScope dialogs([&](const std::string& text, const std::string&, int32_t icon, int32_t defaultIndex,
                                         const TXMsgBoxButtons& buttons) -> int32_t {
            asked.push_back(text);
            EXPECT_EQ(icon, miWarning);
            EXPECT_EQ(buttons[static_cast<size_t>(defaultIndex)].ModalResult, mrRetry);
            if (asked.size() == 2) makeRoom();
            return asked.size() <= 2 ? mrRetry : mrCancel;
        });

        breakWrites();
        form->actHangUpWhenFinished->trigger();  // a change the window saves at once
        EXPECT_EQ(asked, (std::vector<std::string>{told, told})) << "asked again after Retry";
        EXPECT_FALSE(ReadSettings()->HangUpWhenFinished) << "the Retry with room wrote";
        const std::string saved = FileBytes(IniFile());

        breakWrites();
        form->actHangUpWhenFinished->trigger();
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_EQ(asked[2], told);
        EXPECT_EQ(FileBytes(IniFile()), saved) << "cancelled: the old file, whole";

        std::string said;
        {
            StandardErrorCapture standardError;
            form->EndRequested(false);  // as the stop signal's handler does
            said = standardError.Text();
        }
        makeRoom();
        EXPECT_EQ(terminated, 1);
        EXPECT_EQ(asked.size(), 3u) << "nobody is asked at an end from outside";
        std::string line = told;
        for (size_t at; (at = line.find("\r\n")) != std::string::npos;) line.replace(at, 2, " ");
        EXPECT_NE(said.find("quellbox: " + line + "\n"), std::string::npos) << said;
        EXPECT_EQ(FileBytes(IniFile()), saved);
        EXPECT_NE(saved, old);
        for (const auto& e : std::filesystem::directory_iterator(DataFolder()))
            EXPECT_FALSE(platform::IsSaveTempOf(e.path().filename().string(), "quellbox.ini")) << e.path();
        form.reset();
        DataDir.clear();
        terminated = 0;
    }
}

TEST_F(MainFormTest, SecondLoadFiresNoHandlerAndKeepsNoRow)
{
    WriteSettings([](TQuellboxIni& ini) { ini.StartHelp = false; });
    Make();
    ASSERT_TRUE(form->Tray->Open());
    EXPECT_FALSE(form->loadingSettings);
    EXPECT_FALSE(form->AutoCleanChk->isChecked());

    // Rows on an account and the file changed under the window, as another folder would.
    accWork->AddRow(nullptr);
    form->ManualLog->AddItem();
    WriteSettings([](TQuellboxIni& ini) {
        ini.StartHelp = false;
        ini.AutoClean = true;
    });
    const std::string before = FileState(IniFile());
    form->LoadSettings();
    EXPECT_TRUE(form->AutoCleanChk->isChecked());
    EXPECT_TRUE(form->AutoCleanTimer->isActive());
    EXPECT_FALSE(form->loadingSettings);
    // The check box's handler saved nothing while loading.
    EXPECT_EQ(FileState(IniFile()), before);
    EXPECT_EQ(accWork->AccountList->topLevelItemCount(), 0);
    EXPECT_EQ(form->ManualLog->ItemCount(), 0);
}

TEST_F(MainFormTest, StoredRollUpStatesReplaceARollUpForWantOfRoom)
{
    // A window too low for whole rows in either panel: both roll up for want of room.
    WriteSettings([](TQuellboxIni& ini) {
        ini.StartHelp = false;
        ini.Form_Width = 800;
        ini.Form_Height = 250;
    });
    Make();
    ASSERT_TRUE(form->Tray->Open());
    // Without an account the delayed data load opens the accounts window; on a busy machine
    // it comes inside the event turn below and would wait there.
    CloseModals();
    ASSERT_TRUE(form->isVisible());
    ASSERT_TRUE(form->DeletedPanel->RollUpState());
    ASSERT_TRUE(form->AccountPanel->RollUpState());

    // Settings loaded again (as for another working folder) that roll the log up by choice.
    WriteSettings([](TQuellboxIni& ini) {
        ini.StartHelp = false;
        ini.DeletedPanel_RollUpState = true;
    });
    form->LoadSettings();
    form->resize(900, 620);
    QApplication::processEvents();
    EXPECT_TRUE(form->DeletedPanel->RollUpState());
    EXPECT_FALSE(form->AccountPanel->RollUpState());
    EXPECT_GE(form->AccountPanel->height(), form->AccountPanelLeastHeight());
}

// A 1270 x 1000 window: the log and the statistics get a share of the height beyond
// the designed 620 (a quarter each); the settings keep the heights without it, so the same
// window size shows the same layout at every start and a smaller window the stored heights.
TEST_F(MainFormTest, AGrownWindowSharesItsHeightWithTheLowerPanels)
{
    WriteSettings([](TQuellboxIni& ini) {
        ini.StartHelp = false;
        ini.Form_Width = 1270;
        ini.Form_Height = 1000;
        ini.DeletedPanel_Height = 110;
        ini.AccountPanel_Height = 90;
    });
    ASSERT_TRUE(WriteCheckableAccountsFile(DataFolder() + "Accounts.ini"));
    Make();
    ASSERT_TRUE(form->Tray->Open());
    ASSERT_TRUE(WaitForDataLoad());
    ASSERT_TRUE(form->isVisible());
    ASSERT_EQ(form->height(), 1000);
    const int share = (1000 - TMainForm::DesignedFormHeight) / 4;
    EXPECT_EQ(form->DeletedPanel->height(), 110 + share);
    EXPECT_EQ(form->AccountPanel->height(), 90 + share);
    EXPECT_GT(form->ManualLog->height(), form->DeletedPanel->height());
    EXPECT_TRUE(qbtest::SaveScreen(*form, "MainFormTest", "GrownWindow"));
    form->StoreLayout();
    EXPECT_EQ(form->qbIni->DeletedPanel_Height, 110);
    EXPECT_EQ(form->qbIni->AccountPanel_Height, 90);

    // The designed size shows the stored heights; grown again, the share comes back once.
    form->resize(900, TMainForm::DesignedFormHeight);
    QApplication::processEvents();
    EXPECT_EQ(form->DeletedPanel->height(), 110);
    EXPECT_EQ(form->AccountPanel->height(), 90);
    form->resize(900, 1000);
    QApplication::processEvents();
    EXPECT_EQ(form->DeletedPanel->height(), 110 + share);
    // A drag in the grown window sets the height the user sees; stored without the share.
    form->DeletedPanel->SetFullHeight(200);
    form->StoreLayout();
    EXPECT_EQ(form->qbIni->DeletedPanel_Height, 200 - share);
}

// A window wider than the columns gives the room to the columns whose texts are cut and the
// rest to the last column of each list, so no room is left over beside columns cut short; the
// widths stored are those the user set, not the room the window gave, and a narrow window
// shows them again.
TEST_F(MainFormTest, AWiderWindowGivesItsRoomToTheLastColumnsAndKeepsTheStoredWidths)
{
    const std::string manual = "20,120,150,150,200,70,110,170,140,";
    const std::string accounts = "20,120,160,150,150,160,";
    WriteSettings([&](TQuellboxIni& ini) {
        ini.StartHelp = false;
        ini.Form_Width = 1500;
        ini.Form_Height = 700;
        ini.ManualColumnWidths = manual;
        ini.AccountColumnWidths = accounts;
    });
    ASSERT_TRUE(WriteCheckableAccountsFile(DataFolder() + "Accounts.ini"));
    Make();
    ASSERT_TRUE(form->Tray->Open());
    ASSERT_TRUE(WaitForDataLoad());
    ASSERT_TRUE(form->isVisible());
    ASSERT_EQ(form->width(), 1500);
    TXListItem* row = form->ManualLog->AddItem();
    const char* texts[] = {"12/14/2026 09:15", "Gregory Pygmy of the long name", "gregory.pygmy@example.org",
                           "A subject much longer than its column is wide", "2.40 KB", "Dovecot local",
                           "Spam Words in Subject", "offer"};
    for (int i = 0; i < 8; ++i) row->SetSubItem(i, texts[i]);
    QApplication::processEvents();
    for (TXCustomListView* list : {form->ManualLog, form->LogList, form->AccountLog}) {
        int total = 0;
        for (int i = 0; i < list->ColumnCount(); ++i) total += list->columnWidth(i);
        EXPECT_EQ(total, list->viewport()->width());
    }
    ASSERT_TRUE(WaitFor([this] { return form->ManualLog->columnWidth(4) >= form->ManualLog->WholeColumnWidth(4); }));
    EXPECT_GT(form->ManualLog->columnWidth(4), 200) << "the subject shows whole";
    EXPECT_GT(form->ManualLog->columnWidth(8), 140);
    EXPECT_GT(form->AccountLog->columnWidth(5), 160);
    EXPECT_TRUE(qbtest::SaveScreen(*form, "MainFormTest", "WiderWindow"));
    form->StoreLayout();
    EXPECT_EQ(form->qbIni->ManualColumnWidths, manual);
    EXPECT_EQ(form->qbIni->AccountColumnWidths, accounts);

    form->resize(900, TMainForm::DesignedFormHeight);
    QApplication::processEvents();
    EXPECT_EQ(form->ManualLog->columnWidth(8), 140);
    form->StoreLayout();
    EXPECT_EQ(form->qbIni->ManualColumnWidths, manual);
}

TEST_F(MainFormTest, DamagedSettingsAreKeptAsideAndReported)
{
    ASSERT_TRUE(ForceDirs(DataFolder()));
    std::ofstream(IniFile(), std::ios::binary) << "object qbIni: TQuellboxIni\n  AutoRun = 2\n  AutoClean = tru";
    const std::vector<std::string> messages = StartCollectingWarnings();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(form->settingsStore.KeptAside()), std::string::npos);
    EXPECT_FALSE(form->settingsStore.KeptAside().empty());
}

// A folder in the place of the settings file, the filter base or the accounts file can be
// neither read nor copied aside: the start says so, as it tells of damaged files, and the
// saves leave the folder alone.
class DataFileIsAFolderTest : public MainFormTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DataFileIsAFolderTest, IsReportedAndLeftAlone)
{
    const std::string file = DataFolder() + GetParam();
    ASSERT_TRUE(ForceDirs(file + "/inside"));
    const std::vector<std::string> messages = StartCollectingWarnings();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("cannot be read"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(file), std::string::npos) << messages[0];
    // The other files are saved; the folder's is refused.
    form->SaveSettings();
    EXPECT_EQ(SaveEngineFiles(), std::string(GetParam()) == "quellbox.ini");
    EXPECT_TRUE(std::filesystem::is_directory(file + "/inside"));
}

INSTANTIATE_TEST_SUITE_P(DataFiles, DataFileIsAFolderTest,
                         ::testing::Values("quellbox.ini", "Filters.ini", "Accounts.ini"));

TEST_F(MainFormTest, UnusableFolderShowsWindowAndChangesNothing)
{
    // The stored folder lies below a regular file; the user's autostart entry exists.
    std::ofstream(root_.Path() + "plain", std::ios::binary) << "x";
    const std::string bad = root_.Path() + "plain/data/";
    {
        platform::TRegistry reg(platform::HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey("\\Software\\Korvane\\Quellbox", true));
        ASSERT_TRUE(reg.WriteString("DataFolder", bad));
    }
    DefaultDataDir = bad;
    const std::string program = root_.Path() + "prog/quellbox";
    ASSERT_TRUE(SetAutoRun(true, "Korvane Quellbox", program, ""));
    const std::string store = platform::TRegistry::StoreFileName();
    const std::string entry = platform::AutostartEntryFile("Korvane Quellbox");
    const std::string storeBefore = FileState(store);
    const std::string entryBefore = FileState(entry);
    ASSERT_NE(entryBefore, "<none>");

    std::vector<std::string> messages;
    TXMessageDialogScope dialogs(CollectMessages(messages, miError));
    Make();
    ASSERT_FALSE(form->Tray->Open());
    form->ShowNoFolderMessage(XError.GetMessage());
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("plain/data"), std::string::npos) << messages[0];
    qbtest::SaveScreen(*form, "app", "MainFormNoFolder");

    // Esc, the menus and the close all save nothing.
    qbtest::PressKey(*form, Qt::Key_Escape);
    form->OpenProgram();
    form->SaveSettings();
    form->actExit->trigger();
    EXPECT_EQ(terminated, 1);
    form.reset();
    EXPECT_EQ(FileState(store), storeBefore);
    EXPECT_EQ(FileState(entry), entryBefore);
}

TEST_F(MainFormTest, FilterWindowsFollowTheLoadAndOpenFromTheMenu)
{
    WriteSettings([](TQuellboxIni& ini) { ini.StartHelp = false; });
    ASSERT_TRUE(WriteFilterBaseWithComplexFilters(DataFolder() + "Filters.ini", {"first", "second"}));
    Make();
    ASSERT_TRUE(form->Tray->Open());
    // The complex filter list has a row per complex filter of the loaded base, none selected.
    ASSERT_EQ(advancedList->FilterList->ItemCount(), 2);
    EXPECT_EQ(advancedList->FilterList->Item(0)->SubItem(0), "first");
    EXPECT_EQ(advancedList->FilterList->Item(1)->SubItem(0), "second");
    EXPECT_EQ(advancedList->FilterList->Selected(), nullptr);
    // Without an account the delayed data load opens the accounts window. On a busy machine
    // it would come inside the filter window's own event loop below and wait there for ever:
    // let it come and go first.
    CloseModals();
    ASSERT_TRUE(WaitForDataLoad());
    StopClosingModals();

    bool shown = false;
    QTimer::singleShot(0, filterForm.get(), [&] {
        shown = filterForm->isVisible() && QApplication::activeModalWidget() == filterForm.get();
        filterForm->reject();
    });
    form->actPrebuiltFilters->trigger();
    EXPECT_TRUE(shown);
}
