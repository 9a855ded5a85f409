// Test support for the installer's windows: a fresh QUELLBOX_ROOT with the installer's state
// at its start (InstallerTest), English texts (TData) and a program that is not ending.
// Fixtures that own windows free them in their TearDown before calling this one's.
#pragma once

#include <memory>
#include <string>

#include "installer/InstallerTestUtil.h"
#include "installer/KvData.h"
#include "installer/gui/KvInstApp.h"

namespace insttest {

class WizardTest : public InstallerTest {
protected:
    void SetUp() override
    {
        InstallerTest::SetUp();
        kvinst::ClearProgramTermination();
        data = std::make_unique<kvinst::TData>();
    }
    void TearDown() override
    {
        data.reset();
        CurrentLanguage.Clear();
        kvinst::ClearProgramTermination();
        InstallerTest::TearDown();
    }

    std::string InstallFolder() const { return kv::ProgramFilesDir + "Korvane/Quellbox/"; }
    std::string Kvui() const { return kv::ProgramFilesDir + "Uninstall Information/Korvane/"; }

    std::unique_ptr<kvinst::TData> data;
};

}  // namespace insttest
