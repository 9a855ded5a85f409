// Test support for the installer's windows: a fresh QUELLBOX_ROOT with the installer's state
// at its start (InstallerTest), English texts (TData) and a program that is not ending.
// Fixtures that own windows free them in their TearDown before calling this one's.
#pragma once

#include <memory>
#include <string>

#include <QString>

#include "foundation/gui/XMessageForm.h"
#include "foundation/gui/XQtStrings.h"
#include "installer/InstallerTestUtil.h"
#include "installer/KvData.h"
#include "installer/SetupPackageUtil.h"
#include "installer/gui/KvInstApp.h"
#include "shared/gui/KvMessageBoxGui.h"

namespace insttest {

// A message box's text as the box shows it (names in the user's own letters).
inline QString ShownText(const ShownMessage& m)
{
    return m.Named.Empty() ? Win1252ToQString(m.Text) : kv::MessageTextToQString(m.Named);
}

// The box of a message that names files, built as the program shows it (for a picture).
inline std::unique_ptr<TXMessageForm> NamedBox(const ShownMessage& m)
{
    TKvMsgButtons buttons;
    for (const auto& [caption, result] : m.Buttons) buttons.push_back({caption, result});
    return std::unique_ptr<TXMessageForm>(kv::CreateNamedMessageForm(m.Named, m.Caption, m.Icon, m.Default, buttons));
}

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
