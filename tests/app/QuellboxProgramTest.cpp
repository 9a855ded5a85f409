// The real quellbox program under a virtual X server of the test's own (Xvfb), driven by
// xdotool: a fresh start shows the main window with the help and the accounts window, Esc
// closes them and, with no notification area here, keeps the main window on its task-bar
// button; a second start ends at once and brings the first one's window forward, File > Exit by keys ends it, and the
// installer's close request ends it the same way. Every wait has a time-out.
#include "tests/app/ProgramUnderX.h"

#include <sys/stat.h>

#include <random>

#include "app/qbIni.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

class QuellboxProgramTest : public qbtest::ProgramUnderX {};

}  // namespace

TEST_F(QuellboxProgramTest, StartTraySecondStartAndExit)
{
    auto first = Start();
    ASSERT_TRUE(first->Started());
    std::string window;
    ASSERT_TRUE(WaitFor([&] { return !(window = MainWindowId()).empty(); })) << "no main window";
    // The first start shows the help once.
    std::string help;
    ASSERT_TRUE(WaitFor([&] { return !(help = WindowId("^Help$")).empty(); })) << "no help window";

    // Esc closes the help and, released, sends the main window to the tray (there is none
    // here: the window stays on its task-bar button). The help shown is saved.
    ASSERT_TRUE(KeysWhenReady(help, "^Help$", {"Escape"}));
    ASSERT_TRUE(WaitFor([&] { return WindowId("^Help$").empty(); }, 20000)) << "Esc left the help";
    // No account yet: the accounts window follows; Esc closes it the same way.
    std::string accounts;
    ASSERT_TRUE(WaitFor([&] { return !(accounts = WindowId("^Configure E-Mail Accounts$")).empty(); }))
        << "no accounts window";
    ASSERT_TRUE(KeysWhenReady(accounts, "^Configure E-Mail Accounts$", {"Escape"}));
    ASSERT_TRUE(WaitFor([&] { return WindowId("^Configure E-Mail Accounts$").empty(); }, 20000))
        << "Esc left the accounts window";
    // Esc in the main window sends it to the tray, which saves the settings. There is no
    // notification area here, so the window goes to its task-bar button instead and stays
    // within reach (without a window manager it simply stays on the screen).
    ASSERT_TRUE(WaitFor([&] { return fs::exists(DataFolder() + "quellbox.ini"); })) << "no settings saved";
    const auto settingsInode = [this] {
        struct stat st {};
        return ::stat((DataFolder() + "quellbox.ini").c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t savedInode = settingsInode();
    ASSERT_FALSE((window = MainWindowId()).empty());
    ASSERT_TRUE(KeysWhenReady(window, MainWindowTitle, {"Escape"}));
    ASSERT_TRUE(WaitFor([&] { return settingsInode() != savedInode; }, 30000))
        << "Esc in the main window saved no settings";
    EXPECT_FALSE(MainWindowId().empty()) << "Esc took the main window out of reach";

    // A second copy ends at once, touches nothing, and the first one's window comes back.
    const auto before = Files();
    {
        auto second = Start();
        int code = -2;
        ASSERT_TRUE(second->WaitExit(60000, code)) << "the second copy did not end";
        EXPECT_EQ(code, 0);
    }
    ASSERT_TRUE(WaitFor([&] { return !(window = MainWindowId()).empty(); }, 20000)) << "not brought back";
    EXPECT_EQ(Files(), before);

    // File > Exit by keys.
    int code = -2;
    ASSERT_TRUE(ExitByKeys(*first, window, code)) << "Exit did not end the program";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(fs::exists(DataFolder() + "quellbox.ini"));
    EXPECT_FALSE(fs::exists(DataFolder() + "Filters.ini"));
    EXPECT_FALSE(fs::exists(DataFolder() + "Accounts.ini"));
    platform::TRegistry reg(platform::HKEY_CURRENT_USER);
    std::string stored;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Korvane\\Quellbox"));
    ASSERT_TRUE(reg.ReadString("DataFolder", stored));
    EXPECT_EQ(stored, DataFolder());
}

TEST_F(QuellboxProgramTest, InstallerCloseRequestEndsIt)
{
    auto running = Start();
    ASSERT_TRUE(running->Started());
    ASSERT_TRUE(WaitFor([&] { return !MainWindowId().empty(); })) << "no main window";
    ASSERT_TRUE(WaitFor([&] { return !WindowId("^Help$").empty(); })) << "no help window";
    const platform::TWindowRef target = platform::FindWindow("TPUtilWindow", "Quellbox");
    ASSERT_TRUE(target.Valid());
    int64_t result = 0;
    ASSERT_EQ(platform::SendWindowMessage(target, platform::RegisterWindowMessage("KvMActivateApplication"), 2, 0,
                                          10000, result),
              platform::TSendStatus::ssOk);
    EXPECT_EQ(result, 1);
    int code = -2;
    ASSERT_TRUE(running->WaitExit(60000, code)) << "the close request did not end the program";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(fs::exists(DataFolder() + "quellbox.ini"));
}

// Under a file-size limit (as "ulimit -f" sets it, SIGXFSZ at its default action) the settings
// cannot be saved: a stop signal ends the program as File > Exit does, and it says why on its
// error output ("File too large") instead of being ended by the signal with a temporary file
// left.
TEST_F(QuellboxProgramTest, UnderAFileSizeLimitItSaysWhyTheSettingsWereNotSaved)
{
    // Settings that are certainly larger than the limit once compressed, whatever the build
    // and the zlib: a mail program's parameters of letters in no order, which do not compress.
    constexpr uintmax_t limitBytes = 512;
    const std::string settings = DataFolder() + "quellbox.ini";
    ASSERT_TRUE(fs::create_directories(DataFolder()));
    {
        TQuellboxIni ini;
        ini.Reset();
        std::mt19937 letters(78);
        for (int i = 0; i < 4096; ++i) ini.DefaultMailParam += static_cast<char>('a' + letters() % 26);
        ASSERT_TRUE(ini.SaveToFile(settings, true));
    }
    ASSERT_GT(fs::file_size(settings), 2 * limitBytes);
    const std::string quellbox = program_;
    program_ = "/bin/sh";
    // One block of 512 bytes: room for the description of its message window, not for the
    // settings.
    args_ = {"-c", "ulimit -f " + std::to_string(limitBytes / 512) + " && exec \"$0\"", quellbox};
    auto running = Start();
    ASSERT_TRUE(running->Started());
    ASSERT_TRUE(WaitFor([&] { return !MainWindowId().empty(); })) << "no main window";
    ASSERT_GT(running->Pid(), 0) << "it ended before the stop signal";
    ASSERT_EQ(::kill(running->Pid(), SIGTERM), 0);
    int code = -2;
    ASSERT_TRUE(running->WaitExit(60000, code)) << "the stop signal did not end the program";
    EXPECT_NE(code, -1) << "ended by a signal";
    const std::string said = "quellbox: Unable to save " + DataFolder() +
                             "quellbox.ini. The disk may be full or write protected. The system says: File too large.";
    EXPECT_NE(running->ErrorText().find(said), std::string::npos) << running->ErrorText();
    for (const auto& [path, bytes] : Files()) EXPECT_EQ(path.find(".~save-"), std::string::npos) << path;
}

// A start that ends at once because the program could not connect to the display is tried
// again, three starts in all; a start that ends for any other reason is not.
TEST_F(QuellboxProgramTest, AStartThatCannotReachTheDisplayIsTriedAgain)
{
    struct Row {
        int failures;         // how many starts fail before one ends with status 7
        const char* message;  // what a failing start writes before it ends with status 1
        int starts;
        int code;
    };
    const std::string noDisplay = "qt.qpa.xcb: could not connect to display :99";
    const Row rows[] = {
        {1, noDisplay.c_str(), 2, 7},
        {2, noDisplay.c_str(), 3, 7},
        {5, noDisplay.c_str(), 3, 1},
        {5, "QFont: cannot load the default font", 1, 1},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(i);
        const std::string stub = root_.Path() + "stub-program-" + std::to_string(i);
        {
            std::ofstream script(stub);
            script << "#!/bin/sh\n"
                   << "n=$(( $(cat \"$0.count\" 2>/dev/null || echo 0) + 1 ))\n"
                   << "echo \"$n\" > \"$0.count\"\n"
                   << "if [ \"$n\" -le " << r.failures << " ]; then echo '" << r.message << "' >&2; exit 1; fi\n"
                   << "exit 7\n";
        }
        fs::permissions(stub, fs::perms::owner_all);
        program_ = stub;
        restarts_ = 0;
        auto program = Start();
        ASSERT_TRUE(program->Started());
        int code = -2;
        ASSERT_TRUE(program->WaitExit(20000, code));
        EXPECT_EQ(code, r.code);
        std::ifstream count(stub + ".count");
        int starts = 0;
        count >> starts;
        EXPECT_EQ(starts, r.starts);
        EXPECT_EQ(restarts_, r.starts - 1);
        if (r.code == 1) { EXPECT_NE(program->ErrorText().find(r.message), std::string::npos); }
    }
}
