#include "shared/KvWindows.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ChildProcess.h"
#include "support/TempRoot.h"

namespace {

// A child serving "TPUtilWindow" windows titled "Quellbox" and "Other" and a "TApplication"
// window titled "Third"; it prints every message it gets as "<title> <msg> <wparam> <lparam>"
// and answers 1.
class KvWindowsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(child.ReadLine(), "ready"); }
    void TearDown() override
    {
        child.CloseInput();
        EXPECT_EQ(child.Wait(), 0);
    }

    // A message that only one window gets, to show what arrived before it.
    std::string Marker(const std::string& className, const std::string& title)
    {
        EXPECT_TRUE(SendToWindowsTimeout(className, title, 0x401, 7, 8, SMTO_NORMAL, 5000));
        return title + " 1025 7 8";
    }

    qbtest::TempRoot root;
    qbtest::ChildProcess child{{"--child", "serve-windows"}};
};

}  // namespace

TEST_F(KvWindowsTest, CloseRequestReachesOnlyTheNamedWindow)
{
    const uint32_t msg = KvMActivateApplication();
    ASSERT_NE(msg, 0u);
    const std::string close = " " + std::to_string(msg) + " 2 0";

    // The empty line names nobody: the other "TPUtilWindow" is not asked to close.
    EXPECT_TRUE(CloseRunningPrograms("Quellbox\r\n\r\n  \r\n"));
    EXPECT_EQ(child.ReadLine(), "Quellbox" + close);
    const std::string marker = Marker("TPUtilWindow", "Other");
    EXPECT_EQ(child.ReadLine(), marker);

    // No "TPUtilWindow" of that title: the "TApplication" one is asked.
    EXPECT_TRUE(CloseRunningPrograms("Third"));
    EXPECT_EQ(child.ReadLine(), "Third" + close);

    EXPECT_FALSE(CloseRunningPrograms("Nobody\r\n"));
    EXPECT_FALSE(CloseRunningPrograms("\r\n\r\n"));
    EXPECT_FALSE(CloseRunningPrograms(""));
    EXPECT_FALSE(CloseRunningPrograms("quellbox"));  // titles compare exactly
    EXPECT_EQ(child.ReadLine(), Marker("TApplication", "Third"));
}

TEST_F(KvWindowsTest, FindSendAndPost)
{
    EXPECT_EQ(FindWindows("TPUtilWindow", "").size(), 2u);
    EXPECT_EQ(FindWindows("", "Third").size(), 1u);
    EXPECT_EQ(FindWindows("TApplication", "Quellbox").size(), 0u);
    const THWndArray all = FindWindows("", "");
    EXPECT_EQ(all.size(), 3u);

    EXPECT_TRUE(SendToWindows("TPUtilWindow", "Other", 0x402, 1, 2));
    EXPECT_EQ(child.ReadLine(), "Other 1026 1 2");
    EXPECT_TRUE(PostToWindows("TApplication", "", 0x403, 3, 4));
    EXPECT_EQ(child.ReadLine(), "Third 1027 3 4");
    EXPECT_FALSE(PostToWindows("TApplication", "Quellbox", 0x403, 3, 4));
    EXPECT_FALSE(SendToWindows("None", "", 0x402, 1, 2));
}

TEST(KvWindowsSilent, ASilentWindowCostsTheTimeoutAndNoHang)
{
    qbtest::TempRoot root;
    qbtest::ChildProcess silent({"--child", "silent-window", "Quellbox"});
    ASSERT_EQ(silent.ReadLine(), "ready");
    // The window exists but never answers: the send gives up and still counts as addressed.
    EXPECT_TRUE(CloseRunningPrograms("Quellbox", 200));
    silent.CloseInput();
    EXPECT_EQ(silent.Wait(), 0);
}
