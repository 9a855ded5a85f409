/*
 * Tests run installer program objects against real processes, files and a child window. The
 * execute object starts a shell script and must wait for it to finish, the profile object edits
 * INI files, and the message object has to reach a window in a child process. Each test builds an
 * object, sets its public fields and calls Execute with an empty undo pointer. It then checks the
 * files, the output lines or the undo pointer that Execute leaves behind. The fixture calls
 * InitKvSysUtils first and gives every test its own temporary root, and all paths are built from
 * that root.
 */
#include "installer/KvXInstProgramObjects.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/IdleHook.h"
#include "platform/ProfileFile.h"
#include "platform/SpecialFolders.h"
#include "platform/WindowMessages.h"
#include "shared/KvMessages.h"
#include "shared/KvSysUtils.h"
#include "support/ChildProcess.h"
#include "support/TempRoot.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes so that CR LF pairs survive an exact comparison. A missing
// file yields an empty string, which the profile rows rely on for files not yet written.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the parent folders first, then writes the script. Mode 0755 makes the file executable,
// so the execute object can start it by its path.
void WriteScript(const std::string& path, const std::string& body)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
}

class KvXInstProgramObjectsTest : public testing::Test {
protected:
    // InitKvSysUtils runs in the constructor, before any object under test is built.
    KvXInstProgramObjectsTest() { InitKvSysUtils(); }
    qbtest::TempRoot root;
};

TEST_F(KvXInstProgramObjectsTest, ProgramGetsItsArgumentsExactlyInItsFolderAndIsWaitedFor)
{
    // A folder whose name would change a command line: blanks, quotes and ";".
    const std::string folder = root.Path() + "my \"progs\"; x/";
    // The program name itself contains a blank, so the whole path has to be taken as one name.
    const std::string program = folder + "show args";
    // The program waits until the installer's idle hook has run, then writes where it ran
    // and its arguments.
    WriteScript(program, "while [ ! -e \"$GO\" ]; do sleep 0.01; done\n"
                         "{ pwd; for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done; } > \"$OUT\"\n");
    // The hook creates the GO file. OUT receives the working folder from pwd and one bracketed
    // line per argument.
    const std::string go = root.Path() + "go", out = root.Path() + "out.txt";
    ::setenv("GO", go.c_str(), 1);
    ::setenv("OUT", out.c_str(), 1);
    int idle = 0;
    // The hook creates the GO file on its first call only. The script cannot finish until that
    // file exists, so a complete OUT file together with idle > 0 shows that Execute kept running
    // the idle hook while it waited.
    platform::TIdleHookScope hook([&] {
        if (idle++ == 0) std::ofstream(go) << "go";
    });

    TKvXInstExecuteObject e;
    e.FileName = program;
    // The expected lines show the splitting rules: double quotes group "two three", a backslash
    // keeps a quote inside a quoted part, ";" stays literal, and single quotes pass through as
    // ordinary characters.
    e.Parameters = "one \"two three\" a;b \"q\\\"uote\" 'single'";
    e.Minimized = true;
    std::unique_ptr<TKvXInstCustomObject> undo;
    ASSERT_TRUE(e.Execute(undo));
    EXPECT_GT(idle, 0);
    // pwd prints the folder without its trailing slash, so the expected first line drops the last
    // character of folder.
    EXPECT_EQ(ReadFile(out), folder.substr(0, folder.size() - 1) + "\n<one>\n<two three>\n<a;b>\n<q\"uote>\n<'single'>\n");
    // Starting a program records no undo.
    EXPECT_EQ(undo, nullptr);

    // A quoted program name and a working folder of its own.
    fs::remove(out);
    // The GO file is still there from the first run, so this run needs no hook call. The
    // surrounding quotes must resolve to the same script.
    e.FileName = "\"" + program + "\"";
    e.Parameters.clear();
    e.WorkDir = root.Path();
    ASSERT_TRUE(e.Execute(undo));
    EXPECT_EQ(ReadFile(out), root.Path().substr(0, root.Path().size() - 1) + "\n");
    ::unsetenv("GO");
    ::unsetenv("OUT");
}

TEST_F(KvXInstProgramObjectsTest, MissingProgramFailsWithoutCode)
{
    TKvXInstExecuteObject e;
    e.FileName = root.Path() + "none/prog";
    std::unique_ptr<TKvXInstCustomObject> undo;
    // A missing program fails but leaves ErrorObject.Code at 0. An empty name fails as well.
    EXPECT_FALSE(e.Execute(undo));
    EXPECT_EQ(ErrorObject.Code, 0);
    e.FileName = "";
    EXPECT_FALSE(e.Execute(undo));
}

TEST_F(KvXInstProgramObjectsTest, SystemParametersOnlySucceed)
{
    TKvXInstSysParametersObject p;
    p.Mode = 2;
    p.Action = 0x14;
    std::unique_ptr<TKvXInstCustomObject> undo;
    EXPECT_TRUE(p.Execute(undo));
    EXPECT_EQ(p.GetDisplayText(), "");
}

TEST_F(KvXInstProgramObjectsTest, ProfileKinds)
{
    // win.ini lies in the Windows folder, which must exist before the first row writes to it.
    fs::create_directories(platform::WindowsFolder());
    const std::string ini = root.Path() + "app.ini";
    struct Row {
        const char* Name;
        uint8_t Kind;
        const char* Section;
        const char* Key;
        const char* Value;
        std::string File;
        bool Result;
        // WinIni and AppIni hold each file's whole content after the row has run. An empty string
        // also stands for a file that does not exist yet.
        std::string WinIni;  // afterwards
        std::string AppIni;
    };
    // The rows run in order on the same two files, so each expected content includes what earlier
    // rows left. Kinds 0 and 1 act on win.ini and kinds 2 and 3 on ProfileFile. Kinds 0 and 2
    // replace a whole section with Value, while 1 and 3 set one key. A failing row changes neither
    // file.
    const Row rows[] = {
        {"1 sets a key of win.ini", 1, "Windows", "Load", "x", "", true, "[Windows]\r\nLoad=x\r\n", ""},
        {"0 replaces a section of win.ini", 0, "Windows", "", "A=1\r\nB=2", "", true, "[Windows]\r\nA=1\r\nB=2\r\n", ""},
        {"0 needs a value", 0, "Windows", "", "", "", false, "[Windows]\r\nA=1\r\nB=2\r\n", ""},
        {"1 with an empty value deletes the key", 1, "Windows", "A", "", "", true, "[Windows]\r\nB=2\r\n", ""},
        {"3 sets a key of the file", 3, "S", "K", "V", ini, true, "[Windows]\r\nB=2\r\n", "[S]\r\nK=V\r\n"},
        {"2 replaces a section of the file", 2, "T", "", "P=1", ini, true, "[Windows]\r\nB=2\r\n",
         "[S]\r\nK=V\r\n\r\n[T]\r\nP=1\r\n"},
        {"3 with an empty key deletes the section", 3, "S", "", "", ini, true, "[Windows]\r\nB=2\r\n", "[T]\r\nP=1\r\n"},
        {"3 needs a file", 3, "T", "P", "2", "", false, "[Windows]\r\nB=2\r\n", "[T]\r\nP=1\r\n"},
        {"a file without folder lies in the Windows folder", 3, "W", "K", "1", "system.ini", true,
         "[Windows]\r\nB=2\r\n", "[T]\r\nP=1\r\n"},
        {"1 with an empty key deletes the section", 1, "Windows", "", "", "", true, "", "[T]\r\nP=1\r\n"},
        {"another kind", 4, "Windows", "K", "V", "", false, "", "[T]\r\nP=1\r\n"},
        {"no section", 1, "", "K", "V", "", false, "", "[T]\r\nP=1\r\n"},
    };
    for (const Row& r : rows) {
        TKvXInstSysProfilesObject p;
        p.Kind = r.Kind;
        p.Section = r.Section;
        p.Key = r.Key;
        p.Value = r.Value;
        p.ProfileFile = r.File;
        std::unique_ptr<TKvXInstCustomObject> undo;
        EXPECT_EQ(p.Execute(undo), r.Result) << r.Name;
        EXPECT_EQ(ReadFile(platform::WinIniFileName()), r.WinIni) << r.Name;
        EXPECT_EQ(ReadFile(ini), r.AppIni) << r.Name;
    }
    // The bare name "system.ini" from an earlier row was written in the Windows folder.
    EXPECT_EQ(ReadFile(platform::WindowsFolder() + "system.ini"), "[W]\r\nK=1\r\n");
    // A default profile object sets a key of win.ini.
    EXPECT_EQ(TKvXInstSysProfilesObject().Kind, 1);
}

// Each test starts a child that opens a window with the given class and title, prints "ready", and
// then prints every message it receives as "number wParam lParam".
class MessageObjectTest : public KvXInstProgramObjectsTest {
protected:
    // Waiting for "ready" ensures the window exists before anything is sent.
    void SetUp() override { ASSERT_EQ(child.ReadLine(), "ready"); }
    // A plain message that marks a place in the child's output.
    void Mark(uint32_t n)
    {
        TKvXInstMessageObject m;
        m.ClassName = "TPUtilWindow";
        m.WindowTitle = "Quellbox Test";
        m.Msg = n;
        m.Mode = 0;
        std::unique_ptr<TKvXInstCustomObject> undo;
        ASSERT_TRUE(m.Execute(undo));
        // ReadLine returns the next line, so any message that reached the window earlier would
        // appear here instead and fail the check.
        ASSERT_EQ(child.ReadLine(), std::to_string(n) + " 0 0");
    }
    // Members are built before SetUp runs, so the child is already running when SetUp reads from
    // it.
    qbtest::ChildProcess child{{"--child", "window", "TPUtilWindow", "Quellbox Test"}};
};

TEST_F(MessageObjectTest, CloseRequestReachesTheWindow)
{
    TKvXInstMessageObject m;
    // The defaults are Mode 2 and no broadcast.
    EXPECT_EQ(m.Mode, 2);
    EXPECT_FALSE(m.Broadcast);
    m.ClassName = "TPUtilWindow";
    m.WindowTitle = "Quellbox Test";
    // MessageName is looked up as a registered message, so the child sees the number that
    // KvMActivateApplication returns.
    m.MessageName = "KvMActivateApplication";
    m.WParam = 2;
    m.Mode = 0;
    std::unique_ptr<TKvXInstCustomObject> undo;
    ASSERT_TRUE(m.Execute(undo));
    const uint32_t id = KvMActivateApplication();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(child.ReadLine(), std::to_string(id) + " 2 0");

    // Posted, with a time-out, and broadcast to every window.
    m.Mode = 2;
    // lParam -5 must arrive as a signed value. Every mode below delivers the same message.
    m.LParam = -5;
    ASSERT_TRUE(m.Execute(undo));
    EXPECT_EQ(child.ReadLine(), std::to_string(id) + " 2 -5");
    m.Mode = 1;
    m.Timeout = 5000;
    ASSERT_TRUE(m.Execute(undo));
    EXPECT_EQ(child.ReadLine(), std::to_string(id) + " 2 -5");
    m.Mode = 0;
    m.Broadcast = true;
    // With Broadcast set, the class name "Nothing" does not stop delivery.
    m.ClassName = "Nothing";
    ASSERT_TRUE(m.Execute(undo));
    EXPECT_EQ(child.ReadLine(), std::to_string(id) + " 2 -5");
}

TEST_F(MessageObjectTest, NothingIsSentWithoutANumberOrToOtherWindows)
{
    TKvXInstMessageObject m;
    m.ClassName = "TPUtilWindow";
    m.WindowTitle = "Quellbox Test";
    m.Mode = 0;
    std::unique_ptr<TKvXInstCustomObject> undo;
    EXPECT_FALSE(m.Execute(undo)) << "neither a name nor a number";
    // Another title, an unknown mode: sent nowhere, but the object succeeds.
    m.Msg = platform::WM_USER + 7;
    m.WindowTitle = "Other";
    // No window matches this title, yet Execute returns true.
    EXPECT_TRUE(m.Execute(undo));
    m.WindowTitle = "Quellbox Test";
    m.Mode = 3;
    EXPECT_TRUE(m.Execute(undo));
    // The next line the window printed is the marker: nothing came before it.
    Mark(platform::WM_USER + 9);
}

}  // namespace
