// The main window off screen against a recording notification area, with the windows the
// program entry hands it (notice, progress, accounts and filter windows), a fresh working
// folder under a temporary root, and helpers for settings files, modal windows and waits.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AFilterF.h"
#include "app/AccWorkF.h"
#include "app/AdvFilterF.h"
#include "app/EditFilterF.h"
#include "app/FilterF.h"
#include "app/MainF.h"
#include "app/PopF.h"
#include "app/SFilterF.h"
#include "app/SFrFilterF.h"
#include "app/UsersF.h"
#include "app/WordListF.h"
#include "app/qbEngineData.h"
#include "foundation/XAppUtils.h"
#include "foundation/XComponent.h"
#include "foundation/XErrors.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XSysUtils.h"
#include "foundation/gui/XApplication.h"
#include "platform/Autostart.h"
#include "platform/Registry.h"
#include "support/Screens.h"
#include "support/TempRoot.h"
#include "support/WindowSystem.h"
#include "tests/app/AppFoldersFixture.h"
#include "tests/app/EngineFixture.h"
#include "tests/app/WindowTestSupport.h"
#include "ui/XAppTrayWizard.h"
#include "ui/XDataFolder.h"
#include "ui/XListView.h"

using qbtest::WaitFor;

// Shared between the fixture and the tray host that the form owns, so the calls can still be read
// after the form is gone.
struct TrayLog {
    std::vector<std::string> Calls;
    bool Available = true;  // false: no notification area takes the icon
};

// Records add, icon and delete in order; tip changes are not recorded. Add reports whether a
// notification area took the icon, as set in Available.
class RecordingTray : public TXTrayHost {
public:
    explicit RecordingTray(std::shared_ptr<TrayLog> log) : log_(std::move(log)) {}
    bool Add(const QIcon&, const std::string&) override
    {
        log_->Calls.push_back("add");
        return log_->Available;
    }
    void ChangeIcon(const QIcon&) override { log_->Calls.push_back("icon"); }
    void ChangeTip(const std::string&) override {}
    void Delete() override { log_->Calls.push_back("delete"); }

private:
    std::shared_ptr<TrayLog> log_;
};

inline std::string FileBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return "<none>";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Bytes and change time: a rewrite with the same bytes shows too.
inline std::string FileState(const std::string& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return "<none>";
    return FileBytes(file) + "@" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) +
           "#" + std::to_string(st.st_ino);
}

class TMainFormFixture : public AppFoldersFixture {
protected:
    void SetUp() override
    {
        SetUpFolders();
        if (HasFatalFailure()) return;
    }
    void TearDown() override
    {
        // The modal closer stops first, so it cannot close windows during teardown. The main
        // window goes before the windows it holds raw pointers to, and the folders are reset last.
        modalCloser_.reset();
        form.reset();
        pop.reset();
        accWork.reset();
        users.reset();
        wordList.reset();
        friendly.reset();
        frEditor.reset();
        simple.reset();
        editor.reset();
        ignoreList.reset();
        filterForm.reset();
        advancedList.reset();
        advEditor.reset();
        ResetFolders();
        settingsFileName.clear();
    }

    // The main window with its notice and progress windows, started with args.
    void Make(const std::vector<std::string>& args = {})
    {
        // The notice and progress windows are new on each Make. The filter windows are made only
        // once per test and kept across later Make calls. Each is built after the window it takes:
        // advEditor before advancedList, editor before simple, frEditor before friendly and
        // ignoreList before wordList.
        pop.reset(TXForm::Create<TPopForm>());
        accWork.reset(TXForm::Create<TAccWorkForm>());
        // The form takes ownership of the tray host, which writes to the shared log.
        form.reset(TXForm::Create<TMainForm>(std::make_unique<RecordingTray>(tray)));
        form->PopForm = pop.get();
        form->AccWorkForm = accWork.get();
        if (!filterForm) filterForm.reset(TXForm::Create<TFilterForm>(FilterBase()));
        form->FilterForm = filterForm.get();
        if (!advEditor) advEditor.reset(TXForm::Create<TAdvFilterForm>());
        if (!advancedList) advancedList.reset(TXForm::Create<TAdvancedFilterForm>(advEditor.get()));
        form->AdvFilterForm = advEditor.get();
        form->AdvancedFilterForm = advancedList.get();
        if (!users) users.reset(TXForm::Create<TUsersForm>());
        form->UsersForm = users.get();
        if (!ignoreList) ignoreList.reset(TXForm::Create<TIgnoreListForm>(FilterBase()));
        if (!editor) editor.reset(TXForm::Create<TEditFilterForm>());
        if (!simple) simple.reset(TXForm::Create<TSimpleFilterForm>(FilterBase(), *editor));
        if (!frEditor) frEditor.reset(TXForm::Create<TFrEditFilterForm>());
        if (!friendly) friendly.reset(TXForm::Create<TFriendlyFilterForm>(FilterBase(), *frEditor));
        if (!wordList) wordList.reset(TXForm::Create<TWordListForm>(FilterBase(), *ignoreList));
        form->IgnoreListForm = ignoreList.get();
        form->EditFilterForm = editor.get();
        form->SimpleFilterForm = simple.get();
        form->FrEditFilterForm = frEditor.get();
        form->FriendlyFilterForm = friendly.get();
        form->WordListForm = wordList.get();
        // The program name first, then the test's arguments.
        form->CommandLine = {"quellbox"};
        form->CommandLine.insert(form->CommandLine.end(), args.begin(), args.end());
        form->ProgramPath = root_.Path() + "prog/quellbox";
        // The form calls this when it ends the application; it only counts the calls, so the test
        // process goes on.
        form->OnTerminateApplication = [this] { ++terminated; };
        connect(form->actHelp, [this] { events.push_back("help"); });
        connect(form->actConfigure, [this] { events.push_back("accounts"); });
        // Only when an application object exists.
        if (TXApplication* app = TXApplication::Instance()) app->SetMainForm(form.get());
    }
    void connect(QAction* action, std::function<void()> f)
    {
        // The action is the connection's context, so the slot is removed when the action is
        // destroyed.
        QObject::connect(action, &QAction::triggered, action, [f = std::move(f)] { f(); });
    }
    std::string DataFolder() const { return root_.Path() + "appdata/Korvane/Quellbox/"; }
    std::string IniFile() const { return DataFolder() + "quellbox.ini"; }
    // Writes the settings file the next start finds.
    void WriteSettings(const std::function<void(TQuellboxIni&)>& change)
    {
        // ASSERT in a void helper ends only this helper on failure; the calling test still has to
        // check HasFatalFailure.
        ASSERT_TRUE(ForceDirs(DataFolder()));
        TQuellboxIni ini;
        // Defaults from Reset first, then the test's changes.
        ini.Reset();
        change(ini);
        ASSERT_TRUE(ini.SaveToFile(IniFile(), true));
    }
    std::unique_ptr<TQuellboxIni> ReadSettings()
    {
        auto ini = std::make_unique<TQuellboxIni>();
        // A failed read is reported, but the object is still returned with whatever it holds.
        EXPECT_TRUE(ini->LoadFromFile(IniFile()));
        return ini;
    }
    // From now on every modal window that opens is closed at once, its class recorded.
    void CloseModals()
    {
        // Every 10 ms the active modal window, if any, is recorded and closed, one per tick, until
        // StopClosingModals or TearDown drops the timer.
        modalCloser_ = std::make_unique<QTimer>();
        QObject::connect(modalCloser_.get(), &QTimer::timeout, modalCloser_.get(), [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modals.push_back(modal->metaObject()->className());
                modal->close();
            }
        });
        modalCloser_->start(10);
    }
    // Modal windows that open from now on stay open again.
    void StopClosingModals() { modalCloser_.reset(); }
    // The start timer's load of the data (100 ms after Open).
    bool WaitForDataLoad()
    {
        // Data loading counts as done once the tray's start timer is no longer active.
        return WaitFor([this] { return !form->Tray->StartTimer().isActive(); });
    }

    // Made with the fixture, so a test can set Available to false before Make.
    std::shared_ptr<TrayLog> tray = std::make_shared<TrayLog>();
    std::unique_ptr<TPopForm> pop;
    std::unique_ptr<TAccWorkForm> accWork;
    std::unique_ptr<TFilterForm> filterForm;
    std::unique_ptr<TAdvFilterForm> advEditor;
    std::unique_ptr<TAdvancedFilterForm> advancedList;
    std::unique_ptr<TUsersForm> users;
    std::unique_ptr<TIgnoreListForm> ignoreList;
    std::unique_ptr<TEditFilterForm> editor;
    std::unique_ptr<TSimpleFilterForm> simple;
    std::unique_ptr<TFrEditFilterForm> frEditor;
    std::unique_ptr<TFriendlyFilterForm> friendly;
    std::unique_ptr<TWordListForm> wordList;
    std::unique_ptr<TMainForm> form;
    std::vector<std::string> events;
    std::vector<std::string> modals;
    std::unique_ptr<QTimer> modalCloser_;
    // Number of times the form asked to end the application.
    int terminated = 0;
};

