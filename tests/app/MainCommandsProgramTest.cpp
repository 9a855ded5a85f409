// The real quellbox program under a virtual X server of the test's own (ProgramUnderX):
// File > Reset Counters by keys, answered Yes, sets the counters to zero and writes them,
// and File > Exit ends the program with status 0, the settings written.
#include "app/qbIni.h"
#include "tests/app/EngineFixture.h"
#include "tests/app/ProgramUnderX.h"

namespace {

class MainCommandsProgramTest : public qbtest::ProgramUnderX {
protected:
    // The settings as the program wrote them; MsgDeleted -1 when they cannot be read.
    double StoredMsgDeleted()
    {
        TQuellboxIni stored;
        return stored.LoadFromFile(DataFolder() + "quellbox.ini") ? stored.MsgDeleted : -1;
    }
};

}  // namespace

TEST_F(MainCommandsProgramTest, ResetCountersThroughTheMenuThenExit)
{
    ASSERT_TRUE(std::filesystem::create_directories(DataFolder()));
    TQuellboxIni ini;
    ini.Reset();
    ini.StartHelp = false;
    ini.MBDeleted = 3.5;
    ini.MsgDeleted = 4;
    ASSERT_TRUE(ini.SaveToFile(DataFolder() + "quellbox.ini", true));
    // An account that can be checked: no accounts window at the start.
    ASSERT_TRUE(WriteCheckableAccountsFile(DataFolder() + "Accounts.ini"));

    auto running = Start();
    ASSERT_TRUE(running->Started());
    std::string window;
    ASSERT_TRUE(WaitFor([&] { return !(window = MainWindowId()).empty(); })) << "no main window";

    // Reset Counters is the fifth entry of File from the bottom.
    ASSERT_TRUE(KeysWhenReady(window, MainWindowTitle, {"alt+f", "Up", "Up", "Up", "Up", "Up", "Return"}));
    std::string question;
    ASSERT_TRUE(WaitFor([&] { return !(question = WindowId("^Confirm$")).empty(); })) << "no question";
    // Yes is the default button.
    ASSERT_TRUE(KeysWhenReady(question, "^Confirm$", {"Return"}, "Yes"));
    ASSERT_TRUE(WaitFor([&] { return WindowId("^Confirm$").empty(); }, 30000)) << "the question stayed";
    ASSERT_TRUE(WaitFor([&] { return StoredMsgDeleted() == 0; }, 20000)) << "the counters were not written";

    int code = -2;
    ASSERT_TRUE(ExitByKeys(*running, window, code)) << "Exit did not end the program";
    EXPECT_EQ(code, 0);
    TQuellboxIni stored;
    ASSERT_TRUE(stored.LoadFromFile(DataFolder() + "quellbox.ini"));
    EXPECT_EQ(stored.MsgDeleted, 0);
    EXPECT_EQ(stored.MBDeleted, 0);
}
