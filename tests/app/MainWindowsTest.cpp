// The windows the main window opens and fills: the accounts window (its list follows the
// loaded accounts; a deleted account leaves no row behind in the main window's lists), the
// filter windows (they show the loaded filter base and open from their commands), the
// External Programs window (saved whatever the answer), the ads panel (built-in ad, the ad
// state kept in the settings, the last update shown again, a failed online update) and the
// start-up check held back while a modal window is open.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/qbTimedCheck.h"
#include "foundation/XServerList.h"
#include "foundation/XShellUtils.h"
#include "platform/FileVersion.h"
#include "tests/app/MainFormFixture.h"
#include "tests/app/MessageRows.h"
#include "tests/app/ModalHelper.h"
#include "support/TestServers.h"
#include "tests/ui/AdsFixture.h"
#include "ui/XAdvLoad.h"
#include "ui/XAdvPanel.h"
#include "ui/XCgiDownloadDialog.h"
#include "ui/XFolderDialog.h"
#include "ui/XInternetDialog.h"

namespace {

class MainWindowsTest : public TMainFormFixture {
protected:
    // Settings without the first start's help, changed by change.
    void Settings(const std::function<void(TQuellboxIni&)>& change = {})
    {
        WriteSettings([&](TQuellboxIni& ini) {
            ini.StartHelp = false;
            if (change) change(ini);
        });
    }
    // Answers every message box with answer, recording its text.
    TXMessageDialogScope Answer(int32_t answer)
    {
        return TXMessageDialogScope([this, answer](const std::string& text, const std::string&, int32_t, int32_t,
                                                   const TXMsgBoxButtons&) {
            messages.push_back(text);
            return answer;
        });
    }
    // Runs act inside the next modal window of class T opened by trigger; false when none opened.
    template <class T>
    bool InModal(QAction* trigger, const std::function<void(T&)>& act)
    {
        bool seen = false;
        QTimer poll;
        qbtest::WhenModalOf<T>([&](T& modal) {
            seen = true;
            act(modal);
            if (modal.isVisible()) modal.reject();
        }, poll);
        trigger->trigger();
        return seen;
    }
    // The window on the folder, after the start's data load (which with no checkable
    // account would open the accounts window).
    void Start()
    {
        if (FileBytes(DataFolder() + "Accounts.ini") == "<none>") {
            ASSERT_TRUE(WriteCheckableAccountsFile(DataFolder() + "Accounts.ini"));
        }
        Make();
        ASSERT_TRUE(form->Tray->Open());
        ASSERT_TRUE(WaitForDataLoad());
    }
    std::vector<std::string> messages;
};

std::string Names(const TXCustomListView& list)
{
    std::string names;
    for (int i = 0; i < list.ItemCount(); ++i) names += AccountName(list.Item(i)->Data) + ";";
    return names;
}

}  // namespace

TEST_F(MainWindowsTest, AccountsWindowFollowsTheAccountsAndADeletedAccountLeavesNoRow)
{
    Settings([](TQuellboxIni& ini) { ini.AutoClean = true; });
    ASSERT_TRUE(WriteCheckableAccountsFile(DataFolder() + "Accounts.ini", {"home", "club"}));
    Start();
    // The loaded accounts are the window's rows.
    ASSERT_EQ(users->UsersList->ItemCount(), 2);
    EXPECT_EQ(users->UsersList->Item(1)->SubItem(0), "club");
    EXPECT_EQ(form->WorkingFolderDlg.get(), form->Tray->FolderDlg());
    EXPECT_TRUE(form->WorkingFolderDlg->optFolderWritable);

    // Rows of both accounts in the main window's three lists, as a run leaves them.
    for (int i = 0; i < AccountCount(); ++i) {
        TqbAccountItem* a = AccountAt(i);
        form->ManualLog->AddItem()->Data = AddKeptMessage(*a, AccountName(a) + " offer");
        form->AccountLog->AddItem()->Data = AccountObject(i);
        accWork->AddRow(a);
    }
    form->AutoCleanTimer->start();

    bool timerOffWhileOpen = false;
    ASSERT_TRUE(InModal<TUsersForm>(form->actConfigure, [&](TUsersForm& w) {
        timerOffWhileOpen = !form->AutoCleanTimer->isActive();
        qbtest::SaveScreen(w, "app", "MainWindows-accounts");
        w.UsersList->setCurrentItem(w.UsersList->Item(0));
        auto yes = Answer(mrYes);
        w.DeleteBtn->click();
        w.CloseBtn->click();
    }));
    EXPECT_TRUE(timerOffWhileOpen);
    EXPECT_TRUE(form->AutoCleanTimer->isActive());  // back on by AutoClean at the close
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_EQ(AccountCount(), 1);
    // The window shows what is left; every remaining row is read (a freed account or
    // message would show under ASan).
    ASSERT_EQ(users->UsersList->ItemCount(), 1);
    EXPECT_EQ(users->UsersList->Item(0)->SubItem(0), "club");
    ASSERT_EQ(form->ManualLog->ItemCount(), 1);
    EXPECT_EQ(MessageSubject(form->ManualLog->Item(0)->Data), "club offer");
    EXPECT_EQ(Names(*form->AccountLog), "club;");
    ASSERT_EQ(accWork->AccountList->topLevelItemCount(), 1);
    EXPECT_EQ(AccountName(accWork->RowAccount(0)), "club");

    // Timed checks off: the close leaves the timer off.
    form->qbIni->AutoClean = false;
    ASSERT_TRUE(InModal<TUsersForm>(form->actConfigure, [](TUsersForm& w) { w.CloseBtn->click(); }));
    EXPECT_FALSE(form->AutoCleanTimer->isActive());
}

TEST_F(MainWindowsTest, FilterWindowsShowTheLoadedFilterBaseAndOpenFromTheirCommands)
{
    Settings();
    ASSERT_TRUE(WriteFilterBaseWithSettings(DataFolder() + "Filters.ini", "-103,-107,", "-2,", true, 120));
    Start();
    for (int row = 0; row < qbSimpleFilterCount; ++row) {
        const int32_t id = SimpleFilterRows[static_cast<size_t>(row)].FilterID;
        EXPECT_EQ(simple->Box(row)->isChecked(), id == -103 || id == -107) << id;
    }
    EXPECT_TRUE(simple->LargeChk->isChecked());
    EXPECT_EQ(simple->KBEdit->text().toStdString(), "120");
    int friendlyTicked = 0;
    for (int row = 0; row < qbFriendlyCount; ++row) friendlyTicked += friendly->Box(row)->isChecked() ? 1 : 0;
    EXPECT_EQ(friendlyTicked, 1);
    EXPECT_TRUE(friendly->FrFromCoChk->isChecked());

    struct Case {
        QAction* Action;
        QWidget* Window;
        const char* Screen;
    };
    const Case cases[] = {
        {form->actSimpleCustomFilters, simple.get(), "MainWindows-simple"},
        {form->actFriendlyCustomFilters, friendly.get(), "MainWindows-friendly"},
        {form->actPrebuiltFilters, filterForm.get(), nullptr},
        {form->actAdvancedCustomFilters, advancedList.get(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Action->text().toStdString());
        QWidget* shown = nullptr;
        ASSERT_TRUE(InModal<QDialog>(c.Action, [&](QDialog& w) {
            shown = &w;
            if (c.Screen) qbtest::SaveScreen(w, "app", c.Screen);
        }));
        EXPECT_EQ(shown, c.Window);
    }

    // The simple filters' Word List Builder button runs the main window's command.
    int builder = 0;
    connect(form->actWordListBuilder, [&] { ++builder; });
    ASSERT_TRUE(InModal<TSimpleFilterForm>(form->actSimpleCustomFilters,
                                           [](TSimpleFilterForm& w) { w.WordListBuilderBtn->click(); }));
    EXPECT_EQ(builder, 1);
}

TEST_F(MainWindowsTest, ExternalProgramsAreSavedWhateverTheAnswer)
{
    Settings([](TQuellboxIni& ini) { ini.DefaultBrowser = "/usr/bin/browser"; });
    Start();
    // OK takes the edited parameters and saves them.
    ASSERT_TRUE(InModal<TXInternetDlg>(form->actInternetSettings, [](TXInternetDlg& w) {
        qbtest::SaveScreen(w, "app", "MainWindows-programs");
        w.BParamEdit->setText("--new-window");
        w.OKBtn->click();
    }));
    EXPECT_EQ(BrowserParams, "--new-window");
    EXPECT_EQ(ReadSettings()->DefaultBrowserParam, "--new-window");
    EXPECT_EQ(ReadSettings()->DefaultBrowser, "/usr/bin/browser");

    // Cancel keeps the settings and still writes the file.
    std::remove(IniFile().c_str());
    ASSERT_TRUE(InModal<TXInternetDlg>(form->actInternetSettings, [](TXInternetDlg& w) {
        w.BParamEdit->setText("--private");
        w.CancelBtn->click();
    }));
    EXPECT_EQ(ReadSettings()->DefaultBrowserParam, "--new-window");
}

TEST_F(MainWindowsTest, AdsPanelKeepsItsStateAndShowsTheLastUpdateAgain)
{
    SetAdsProgramVersion("1.0.0.0");
    // A fresh folder: the built-in ad at the right end of the row below the menu.
    CloseModals();
    Make();
    ASSERT_TRUE(form->Tray->Open());
    ASSERT_TRUE(form->AdvPanel->isVisible());
    EXPECT_EQ(form->AdvPanel->CurrentAd().Name, "quellbox");
    EXPECT_EQ(form->AdvPanel->geometry().right(), form->width() - 1);
    EXPECT_EQ(form->AdvPanel->y(), form->CheckMailBtn->parentWidget()->y());
    EXPECT_GE(form->CheckMailBtn->parentWidget()->height(), form->AdvPanel->height());
    ASSERT_TRUE(WaitForDataLoad());
    qbtest::SaveScreen(*form, "app", "MainWindows-ad");
    EXPECT_TRUE(form->FormCloseQuery());
    form.reset();
    DataDir.clear();

    // A cache with an ad and a version announcement; the announcement is shown once.
    TXAdv cache;
    TXAdCollection* c = AddCollection(cache, "ads", false);
    adstest::AddAd(*c, "regular", 1, adstest::Jpeg(240, 65, 0x336699));
    adstest::AddAd(*c, "release", 7, adstest::Jpeg(240, 65, 0x00FF00))->Version = "2.0.0.0";
    ASSERT_TRUE(SaveAdsFile(DataFolder() + "qb.adv", cache, nullptr));
    Make();
    ASSERT_TRUE(form->Tray->Open());
    TXAdItem* release = FindCollection(*form->Adv, "ads")->FindAd("release");
    ASSERT_NE(release, nullptr);
    release->FirstShow = 46000;
    ASSERT_TRUE(form->FormCloseQuery());
    form.reset();
    DataDir.clear();

    // The next start knows it was shown: only the ad rotates; View Last Update brings it back.
    Make();
    ASSERT_TRUE(form->Tray->Open());
    EXPECT_EQ(form->AdvPanel->CurrentAd().Name, "regular");
    form->AdvPanel->NextAd();
    EXPECT_EQ(form->AdvPanel->CurrentAd().Name, "regular");
    form->actViewLastUpdate->trigger();
    EXPECT_EQ(form->AdvPanel->CurrentAd().Name, "release");
    EXPECT_EQ(form->AdvPanel->PauseSet(), 0);
    SetAdsProgramVersion("");
}

// At the window's least width the ad yields to the timed-check controls: the "minutes"
// label stays whole and visible; a wider window has the ad at its right edge again.
TEST_F(MainWindowsTest, AtTheLeastWidthTheAdLeavesTheMinutesLabelVisible)
{
    CloseModals();
    Make();
    ASSERT_TRUE(form->Tray->Open());
    ASSERT_TRUE(WaitForDataLoad());
    ASSERT_TRUE(form->AdvPanel->isVisible());
    const auto labelRect = [this] {
        return QRect(form->MinutesLabel->mapTo(form.get(), QPoint(0, 0)), form->MinutesLabel->size());
    };
    for (const int width : {1, TMainForm::DesignedFormWidth}) {
        SCOPED_TRACE(width);
        form->resize(width, TMainForm::DesignedFormHeight);
        QApplication::processEvents();
        const QRect label = labelRect();
        EXPECT_TRUE(form->rect().contains(label));
        EXPECT_FALSE(form->AdvPanel->geometry().intersects(label));
        EXPECT_GE(label.width(), form->MinutesLabel->sizeHint().width());
        if (width == 1) {
            EXPECT_EQ(form->width(), form->minimumWidth());
            EXPECT_TRUE(qbtest::SaveScreen(*form, "app", "MainWindows-LeastWidth"));
        } else {
            EXPECT_EQ(form->AdvPanel->geometry().right(), form->width() - 1);
        }
    }
}

TEST_F(MainWindowsTest, AFailedOnlineAdsUpdateKeepsTheCacheAndShowsNothing)
{
    Settings();
    Make();
    // Before a working folder is open there is nothing to update.
    EXPECT_FALSE(form->UpdateAds());
    form.reset();
    Start();
    ASSERT_TRUE(SaveAdsFile(DataFolder() + "qb.adv", *form->Adv, nullptr));
    const std::string before = FileState(DataFolder() + "qb.adv");

    // Every server, the built-in ones too, is a closed port of this machine.
    const qbtest::THeldPort dead;
    form->AdvDlg->ConnectTo = {"www.dead.test:80:127.0.0.1:" + std::to_string(dead.Port())};
    TXServerCollection savedDefaults;
    savedDefaults.Assign(&DefaultServers());
    DefaultServers().Clear();
    DefaultServers().Add()->Domain = "dead.test";
    form->qbIni->AdvServers()->Clear();
    form->qbIni->AdvServers()->Add()->Domain = "dead.test";

    // The check run's update step reaches it through its hook.
    auto answer = Answer(mrOk);
    ASSERT_TRUE(form->OnUpdateAds);
    EXPECT_FALSE(form->OnUpdateAds());
    DefaultServers().Assign(&savedDefaults);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(FileState(DataFolder() + "qb.adv"), before);
    EXPECT_EQ(form->AdvPanel->PauseSet(), 0);
    EXPECT_TRUE(form->AdvPanel->isVisible());
}

TEST_F(MainWindowsTest, StartupCheckWaitsWhileAModalWindowIsOpen)
{
    Settings([](TQuellboxIni& ini) { ini.StartupCheckMail = true; });
    ASSERT_TRUE(WriteCheckableAccountsFile(DataFolder() + "Accounts.ini"));
    Make();
    // The run itself is not wanted here: only when it is asked for.
    QObject::disconnect(form->actAutoCleanStart, &QAction::triggered, form.get(), nullptr);
    int starts = 0;
    connect(form->actAutoCleanStart, [&] { ++starts; });

    // The data load comes while a dialog is open: the check waits for its close.
    std::unique_ptr<TXForm> dialog(TXForm::Create<TXForm>(form.get()));
    int startsWhileOpen = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (form->Tray->StartTimer().isActive()) return;
        poll.stop();
        EXPECT_FALSE(TimedRunMayStart());
        startsWhileOpen = starts;
        dialog->reject();
    });
    ASSERT_TRUE(form->Tray->Open());
    poll.start(10);
    dialog->exec();
    EXPECT_EQ(startsWhileOpen, 0);
    ASSERT_TRUE(WaitFor([&] { return starts > 0; }));
    EXPECT_EQ(starts, 1);
}

TEST(QuellboxProgramVersion, TheProgramFileCarriesItsVersion)
{
    platform::TFileVersion version;
    std::string program;
    ASSERT_TRUE(platform::ReadWhatVersion(std::string(QB_BUILD_DIR) + "/quellbox", version, &program));
    EXPECT_EQ(program, "quellbox");
    EXPECT_EQ(version.Major, 5);
}
