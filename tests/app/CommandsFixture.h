// The main window opened on a fresh working folder below a temporary QUELLBOX_ROOT, for the
// tests of its commands: the notice and progress windows, the prebuilt and complex filter
// windows, a recording notification area, every message box recorded and answered by
// Answer, and helpers to answer the next modal window.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AFilterF.h"
#include "app/AccWorkF.h"
#include "app/AdvFilterF.h"
#include "app/FilterF.h"
#include "app/MainF.h"
#include "app/PopF.h"
#include "app/qbEngineData.h"
#include "foundation/XComponent.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XSysUtils.h"
#include "support/TempRoot.h"
#include "tests/app/AppFoldersFixture.h"
#include "tests/app/EngineFixture.h"
#include "tests/app/ModalHelper.h"
#include "tests/app/WindowTestSupport.h"
#include "ui/XAppTrayWizard.h"
#include "ui/XDataFolder.h"
#include "ui/XListView.h"

namespace qbtest {

struct ShownBox {
    std::string Text;
    std::string Caption;
    int32_t Icon = 0;
};

class CommandsFixture : public AppFoldersFixture {
protected:
    void SetUp() override
    {
        SetUpFolders();
        if (HasFatalFailure()) return;
    }
    void TearDown() override
    {
        form.reset();
        pop.reset();
        accWork.reset();
        filterForm.reset();
        advancedList.reset();
        advEditor.reset();
        ResetFolders();
        settingsFileName.clear();
    }
    std::string DataFolder() const { return root_.Path() + "appdata/Korvane/Quellbox/"; }
    std::string ProgFolder() const { return root_.Path() + "prog/"; }

    // The window opened on the working folder, whose settings change sets first (help off)
    // and which holds one checkable account.
    void Open(const std::function<void(TQuellboxIni&)>& change = {})
    {
        ASSERT_TRUE(ForceDirs(DataFolder()));
        TQuellboxIni ini;
        ini.Reset();
        ini.StartHelp = false;
        if (change) change(ini);
        ASSERT_TRUE(ini.SaveToFile(DataFolder() + "quellbox.ini", true));
        ASSERT_TRUE(WriteCheckableAccountsFile(DataFolder() + "Accounts.ini"));
        pop.reset(TXForm::Create<TPopForm>());
        accWork.reset(TXForm::Create<TAccWorkForm>());
        form.reset(TXForm::Create<TMainForm>(std::make_unique<QuietTray>()));
        form->PopForm = pop.get();
        form->AccWorkForm = accWork.get();
        filterForm.reset(TXForm::Create<TFilterForm>(FilterBase()));
        form->FilterForm = filterForm.get();
        advEditor.reset(TXForm::Create<TAdvFilterForm>());
        advancedList.reset(TXForm::Create<TAdvancedFilterForm>(advEditor.get()));
        form->AdvFilterForm = advEditor.get();
        form->AdvancedFilterForm = advancedList.get();
        form->CommandLine = {"quellbox"};
        form->ProgramPath = ProgFolder() + "quellbox";
        form->OnTerminateApplication = [] {};
        ASSERT_TRUE(form->Tray->Open());
        ASSERT_TRUE(WaitFor([this] { return !form->Tray->StartTimer().isActive(); }));
    }
    std::unique_ptr<TQuellboxIni> SavedSettings()
    {
        auto ini = std::make_unique<TQuellboxIni>();
        EXPECT_TRUE(ini->LoadFromFile(DataFolder() + "quellbox.ini"));
        return ini;
    }

    std::unique_ptr<TPopForm> pop;
    std::unique_ptr<TAccWorkForm> accWork;
    std::unique_ptr<TFilterForm> filterForm;
    std::unique_ptr<TAdvFilterForm> advEditor;
    std::unique_ptr<TAdvancedFilterForm> advancedList;
    std::unique_ptr<TMainForm> form;
    // Every message box, answered by Answer (mrOk unless set).
    std::vector<ShownBox> boxes;
    int32_t Answer = mrOk;
    TXMessageDialogScope boxScope_{[this](const std::string& text, const std::string& caption, int32_t icon, int32_t,
                                          const TXMsgBoxButtons&) {
        boxes.push_back({text, caption, icon});
        return Answer;
    }};
};

}  // namespace qbtest
