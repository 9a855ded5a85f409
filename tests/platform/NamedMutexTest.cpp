/*
 * Tests a named lock shared across processes. While one holder has it, a second holder in the same
 * or another process is refused and told the lock is held elsewhere, until the first releases it
 * or ends. Names map to lock files in the runtime folder with unsafe characters percent-encoded.
 * Empty or over-long names are refused without reporting another holder.
 */
#include "platform/NamedMutex.h"

#include <gtest/gtest.h>

#include "platform/SpecialFolders.h"
#include "support/ChildProcess.h"
#include "support/TempRoot.h"

namespace {

using namespace platform;

class NamedMutexTest : public ::testing::Test {
protected:
    qbtest::TempRoot root;
};

// Runs this test binary as a child in its is-held mode and returns its exit code; the test below
// reads 0 as held and 1 as free.
int IsHeldInChild(const std::string& name)
{
    qbtest::ChildProcess c({"--child", "is-held", name});
    return c.Wait();
}

TEST_F(NamedMutexTest, SecondHolderIsRefusedUntilRelease)
{
    // Both objects live in one process, and the second TryAcquire must still fail while the first
    // holds the name.
    TNamedMutex first, second;
    bool elsewhere = true;
    std::string error;
    ASSERT_TRUE(first.TryAcquire("Korvane Quellbox", elsewhere, error)) << error;
    EXPECT_FALSE(elsewhere);
    EXPECT_FALSE(second.TryAcquire("Korvane Quellbox", elsewhere, error));
    EXPECT_TRUE(elsewhere);
    EXPECT_TRUE(TNamedMutex::IsHeld("Korvane Quellbox"));
    EXPECT_FALSE(TNamedMutex::IsHeld("Korvane Other"));
    first.Release();
    EXPECT_FALSE(TNamedMutex::IsHeld("Korvane Quellbox"));
    EXPECT_TRUE(second.TryAcquire("Korvane Quellbox", elsewhere, error));
}

TEST_F(NamedMutexTest, AnotherProcessSeesItHeldAndFreeAfterTheHolderEnds)
{
    {
        TNamedMutex mine;
        bool elsewhere = false;
        std::string error;
        ASSERT_TRUE(mine.TryAcquire("Korvane Quellbox", elsewhere, error)) << error;
        EXPECT_EQ(IsHeldInChild("Korvane Quellbox"), 0);
    }
    EXPECT_EQ(IsHeldInChild("Korvane Quellbox"), 1);

    // A holder that is another process: held while it runs, free once it has ended.
    qbtest::ChildProcess holder({"--child", "hold-mutex", "Korvane Quellbox"});
    // The child prints "held" once it has the lock, so the checks below run only while it holds
    // it.
    ASSERT_EQ(holder.ReadLine(), "held");
    EXPECT_TRUE(TNamedMutex::IsHeld("Korvane Quellbox"));
    TNamedMutex mine;
    bool elsewhere = false;
    std::string error;
    EXPECT_FALSE(mine.TryAcquire("Korvane Quellbox", elsewhere, error));
    EXPECT_TRUE(elsewhere);
    // Closing the child's input tells it to finish; once it has exited, the lock must be free
    // again.
    holder.CloseInput();
    EXPECT_EQ(holder.Wait(), 0);
    EXPECT_FALSE(TNamedMutex::IsHeld("Korvane Quellbox"));
    EXPECT_TRUE(mine.TryAcquire("Korvane Quellbox", elsewhere, error));
}

TEST_F(NamedMutexTest, NamesMapToFilesInsideTheRuntimeFolder)
{
    const std::string folder = RuntimeFolder();
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"Korvane Quellbox", "mutex-Korvane%20Quellbox.lock"},
        {"../../etc/x", "mutex-..%2F..%2Fetc%2Fx.lock"},
        {"a\\b", "mutex-a%5Cb.lock"},
    };
    for (const auto& c : cases) EXPECT_EQ(TNamedMutex::LockFileName(c.name), folder + c.file) << c.name;

    TNamedMutex m;
    bool elsewhere = false;
    std::string error;
    // These failures leave elsewhere false, because the refusal does not come from another holder.
    EXPECT_FALSE(m.TryAcquire("", elsewhere, error));
    EXPECT_FALSE(m.TryAcquire(std::string(100, ' '), elsewhere, error));  // 300 characters as a file name
    EXPECT_FALSE(elsewhere);
}

}  // namespace
