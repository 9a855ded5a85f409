/*
 * Tests the platform layer that splits and joins command-line text and starts child programs. The
 * split and join cases check that the output of JoinArgumentText splits back into the same vector,
 * so blanks, quotes, empty strings and backslashes survive the trip. The process tests give each
 * test a fresh TempRoot and put stub programs in a folder made by StubPrograms; the tests find
 * those stubs by bare name. TProcess::Wait runs the idle hook while it waits, and the slow stub
 * ends only after Release, which the hook calls.
 */
#include "platform/Shell.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/IdleHook.h"
#include "support/StubPrograms.h"
#include "support/TempRoot.h"

namespace {

using namespace platform;

// Blanks and tabs separate arguments. Quotes group text and join with text next to them ("x\"y
// z\"w" gives "xy zw"). An empty pair of quotes still makes an empty argument. A backslash before
// a quote inside quotes gives a literal quote, and an unclosed quote runs to the end of the text.
TEST(Shell, SplitArgumentText)
{
    const struct {
        const char* text;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"/a", {"/a"}},
        {"  /a   /b\t/c ", {"/a", "/b", "/c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"say \\\"hi\\\"\"", {"say \"hi\""}},
        {"C:\\dir\\file", {"C:\\dir\\file"}},  // backslashes outside quotes are plain
        {"\"open", {"open"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitArgumentText(c.text), c.args) << c.text;
}

TEST(Shell, JoinedArgumentsSplitBack)
{
    // The last case holds trailing backslashes and backslash-quote pairs. The join has to quote
    // these so that the split does not read them as escapes.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-compose"},
        {"a b", "", "say \"hi\"", "plain", "tab\there"},
        {"http://host/a b\"c?d=1&e=2"},
        {"C:\\My Folder\\", "a b\\\\", "\\\"", "x\\\" y"},
    };
    for (const auto& args : cases) EXPECT_EQ(SplitArgumentText(JoinArgumentText(args)), args) << JoinArgumentText(args);
    // Only an argument that needs it gets quotes: "-a" stays bare and "b c" is wrapped.
    EXPECT_EQ(JoinArgumentText({"-a", "b c"}), "-a \"b c\"");
}

// root_ is declared first, so it is built before stubs_, whose initializer calls root_.Path().
class ShellProcessTest : public testing::Test {
protected:
    qbtest::TempRoot root_;
    qbtest::StubPrograms stubs_{root_.Path()};
};

TEST_F(ShellProcessTest, StartsWithArgumentVectorAndFolder)
{
    const std::string folder = root_.Path() + "work folder/";
    std::filesystem::create_directories(folder);
    const std::string script = stubs_.Folder() + "where";
    // The script writes its working folder on the first line and each argument followed by '|' on
    // the second, so blanks and quotes show exactly as they arrived.
    std::ofstream(script) << "#!/bin/sh\npwd > where.txt\nprintf '%s|' \"$@\" >> where.txt\n";
    ::chmod(script.c_str(), 0755);

    int status = -2;
    std::string error;
    // Looked up in PATH by name; the arguments arrive exactly as given, blanks and quotes included.
    ASSERT_TRUE(RunProgram({"where", {"a b", "\"q\"", "$HOME", ";ls"}, folder}, status, error)) << error;
    EXPECT_EQ(status, 0);
    std::ifstream in(folder + "where.txt");
    std::string cwd, args;
    std::getline(in, cwd);
    std::getline(in, args);
    // pwd prints no trailing slash, while the folder has one.
    EXPECT_EQ(cwd + "/", folder);
    // "$HOME" and ";ls" arriving literally shows that no shell expanded or split the arguments.
    EXPECT_EQ(args, "a b|\"q\"|$HOME|;ls|");
}

TEST_F(ShellProcessTest, ReportsWhatCannotStartAndTheExitStatus)
{
    std::string error;
    int status = 0;
    // The error has to name the program that could not be found.
    EXPECT_FALSE(RunProgram({"no-such-program-here", {}, {}}, status, error));
    EXPECT_NE(error.find("no-such-program-here"), std::string::npos);
    EXPECT_FALSE(RunProgram({root_.Path() + "missing/prog", {}, {}}, status, error));
    const std::string plain = root_.Path() + "not-executable";
    std::ofstream(plain) << "text\n";
    EXPECT_FALSE(StartProgram({plain, {}, {}}, error));
    // The stub itself would succeed with status 0; only the missing working folder makes the start
    // fail.
    EXPECT_FALSE(RunProgram({stubs_.Add("ok", 0), {}, root_.Path() + "no-folder/"}, status, error));
    EXPECT_FALSE(StartProgram({"", {}, {}}, error));

    ASSERT_TRUE(RunProgram({stubs_.Add("three", 3), {}, {}}, status, error)) << error;
    EXPECT_EQ(status, 3);
}

TEST_F(ShellProcessTest, WaitCallsTheIdleHookAndTimesOut)
{
    stubs_.Add("slow", 0, true);
    TProcess p;
    std::string error;
    ASSERT_TRUE(p.Start({"slow", {"x"}, {}}, error)) << error;
    int status = -2;
    // A zero limit returns at once while the stub still blocks.
    EXPECT_EQ(p.Wait(0, status), TWaitResult::wrTimedOut);
    EXPECT_TRUE(p.Running());

    // The child ends only when the idle hook lets it, so the hook must run during the wait.
    int hookCalls = 0;
    TIdleHookScope hook([&] {
        // Only the first call releases the stub; later calls do nothing.
        if (hookCalls++ == 0) stubs_.Release("slow");
    });
    // With -1 the wait goes on until the child ends.
    EXPECT_EQ(p.Wait(-1, status), TWaitResult::wrEnded);
    EXPECT_GE(hookCalls, 1);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(stubs_.Calls("slow"), (std::vector<qbtest::TCall>{{"x"}}));
}

TEST_F(ShellProcessTest, DesktopHelpersGetOneArgumentAndTheirStatusCounts)
{
    // xdg-open exits 0 and xdg-email exits 1, so the exit status decides success.
    stubs_.Add("xdg-open", 0);
    stubs_.Add("xdg-email", 1);
    std::string error;
    const std::string url = "https://example.org/a b\"c'd?x=1&y=$HOME";
    EXPECT_TRUE(OpenWithDesktop(url, error)) << error;
    EXPECT_TRUE(OpenWithDesktop("-rf", error));  // a name that looks like an option stays a path
    // The URL reaches the helper as one unchanged argument, and a leading dash gets a "./" prefix.
    EXPECT_EQ(stubs_.Calls("xdg-open"), (std::vector<qbtest::TCall>{{url}, {"./-rf"}}));

    EXPECT_FALSE(ComposeMailWithDesktop("mailto:a@b.example", error));
    EXPECT_NE(error.find("status 1"), std::string::npos);
    EXPECT_EQ(stubs_.Calls("xdg-email"), (std::vector<qbtest::TCall>{{"mailto:a@b.example"}}));
}

TEST_F(ShellProcessTest, HelperStillRunningAfterTheWaitCountsAsStarted)
{
    stubs_.Add("xdg-open", 1, true);
    std::string error;
    // With a wait of 0 the blocked helper is still running when the wait ends, and that still
    // counts as success. WaitForCalls then waits for the released stub to record its call.
    EXPECT_TRUE(OpenWithDesktop("https://example.org/", error, 0));
    stubs_.Release("xdg-open");
    EXPECT_EQ(stubs_.WaitForCalls("xdg-open", 1), (std::vector<qbtest::TCall>{{"https://example.org/"}}));
}

TEST_F(ShellProcessTest, MissingHelperFails)
{
    // PATH holds only the stub folder, where no xdg-open was added, so the lookup fails.
    qbtest::ScopedEnv path("PATH", stubs_.Folder());
    std::string error;
    EXPECT_FALSE(OpenWithDesktop("https://example.org/", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
