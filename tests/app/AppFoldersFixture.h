// What every test of the main window sets up first: the program and data folders below the
// test's own temporary root, the built-in English as the current language, and the engine
// objects. The root and the engine outlive everything a derived fixture holds.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/XComponent.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XSysUtils.h"
#include "support/TempRoot.h"
#include "tests/app/EngineFixture.h"
#include "ui/XDataFolder.h"

class AppFoldersFixture : public testing::Test {
protected:
    void SetUpFolders()
    {
        ResetFolders();
        ProgramFolderOverride = root_.Path() + "prog/";
        ASSERT_TRUE(ForceDirs(ProgramFolderOverride));
        DefaultDataDir = root_.Path() + "appdata/Korvane/Quellbox/";
        if (LgWizard.Headers().Count() == 0) {
            ASSERT_TRUE(LgWizard.AddLanguageStream(BuiltinEnglishStream()));
        }
        ASSERT_TRUE(LgWizard.SwitchLanguage(0));
        CreateEngineObjects(&engine_);
    }
    static void ResetFolders()
    {
        ProgramFolderOverride.clear();
        DefaultDataDir.clear();
        DataDir.clear();
        IniFileName.clear();
        CardModeActive = false;
    }

    qbtest::TempRoot root_;
    TComponent engine_;
};
