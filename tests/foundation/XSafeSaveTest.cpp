// Saving through a temporary file, for every routine that saves that way (the safe save, the
// atomic write and the replacing copy): a link is never followed, nothing in the folder that
// the save did not make is touched, a crash leaves the old file whole and at most one
// leftover that the next save removes, and two processes saving the same file at once both
// end with a whole file.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "foundation/XErrors.h"
#include "foundation/XIni.h"
#include "foundation/XSafeSave.h"
#include "platform/PlatformFiles.h"
#include "platform/SaveTemp.h"
#include "support/FileSystemLimits.h"
#include "support/TempRoot.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

Strings Names(const std::string& folder)
{
    Strings out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

int TempsOf(const std::string& folder, const std::string& target)
{
    const Strings names = Names(folder);
    return static_cast<int>(
        std::count_if(names.begin(), names.end(), [&](const std::string& n) { return platform::IsSaveTempOf(n, target); }));
}

bool IsRegular(const std::string& path) { return fs::is_regular_file(fs::symlink_status(path)); }

// The routines that write a file through a temporary beside it.
struct Saver {
    const char* name;
    std::function<bool(const std::string& target, const std::string& bytes)> save;
};

const std::vector<Saver>& Savers()
{
    static const std::vector<Saver> savers = {
        {"safe save",
         [](const std::string& target, const std::string& bytes) {
             return SaveFileThroughTemp(target, 0644, [&](TStream& s) {
                 s.WriteString(bytes);
                 return true;
             });
         }},
        {"atomic write",
         [](const std::string& target, const std::string& bytes) {
             std::string error;
             return platform::WriteFileAtomic(target, bytes, 0644, error);
         }},
        {"replacing copy",
         [](const std::string& target, const std::string& bytes) {
             // The source lies beside the folder of the target.
             const std::string from = (fs::path(target).parent_path().parent_path() / "copy-source").string();
             WriteAll(from, bytes);
             int err = 0;
             std::string error;
             return platform::CopyFileReplacing(from, target, err, error);
         }},
    };
    return savers;
}

// The report: a link planted under a name the temporary may take, and one at the
// target, lead outside the folder.
class XSafeSaveTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(B());
        fs::create_directory(O());
    }
    std::string B() const { return root_.Path() + "B/"; }
    std::string O() const { return root_.Path() + "O/"; }
    qbtest::TempRoot root_;
};

TEST_F(XSafeSaveTest, PlantedLinksAreNeverFollowed)
{
    // Every name the temporary of "one.bin" had before, each a link out of the folder:
    // dangling ones and one to an existing file.
    const struct {
        const char* link;
        const char* to;
    } plants[] = {
        {"one.tmp", "esc.bin"},        {"one1.tmp", "esc1.bin"},    {"one2.tmp", "theirs.bin"},
        {"one.bin.tmp", "esc3.bin"},   {"one.bin.tmp1", "esc4.bin"}, {".one.bin.tmp", "esc5.bin"},
    };
    for (const Saver& saver : Savers()) {
        SCOPED_TRACE(saver.name);
        fs::remove_all(B());
        fs::remove_all(O());
        fs::create_directory(B());
        fs::create_directory(O());
        WriteAll(O() + "theirs.bin", "theirs");
        WriteAll(B() + "one.bin", "old");
        for (const auto& p : plants) fs::create_symlink(O() + p.to, B() + p.link);
        // The old scheme's name for the atomic write and the copy: "<target>.tmp<pid>".
        fs::create_symlink(O() + "esc6.bin", B() + "one.bin.tmp" + std::to_string(::getpid()));

        ASSERT_TRUE(saver.save(B() + "one.bin", "new bytes"));
        EXPECT_TRUE(IsRegular(B() + "one.bin"));
        EXPECT_EQ(ReadAll(B() + "one.bin"), "new bytes");
        for (const auto& p : plants) {
            EXPECT_TRUE(fs::is_symlink(B() + p.link)) << p.link;
            EXPECT_EQ(fs::read_symlink(B() + p.link).string(), O() + p.to) << p.link;
        }
        EXPECT_EQ(Names(O()), Strings{"theirs.bin"}) << "nothing written through a link";
        EXPECT_EQ(ReadAll(O() + "theirs.bin"), "theirs");
        EXPECT_EQ(Names(B()).size(), 1u + std::size(plants) + 1u) << "no temporary left";
    }
}

// A link at the target itself is replaced by the new file; the file it pointed to (if any)
// keeps its bytes, and no file appears where a dangling link pointed.
TEST_F(XSafeSaveTest, ALinkAtTheTargetIsReplacedAndWhatItPointsToKeepsItsBytes)
{
    const struct {
        const char* name;
        bool pointsToAFile;
    } rows[] = {{"a link to a file", true}, {"a dangling link", false}};
    for (const Saver& saver : Savers()) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(saver.name) + ", " + row.name);
            fs::remove(B() + "one.bin");
            fs::remove(O() + "real.bin");
            if (row.pointsToAFile) WriteAll(O() + "real.bin", "theirs");
            fs::create_symlink(O() + "real.bin", B() + "one.bin");

            ASSERT_TRUE(saver.save(B() + "one.bin", "new bytes"));
            EXPECT_TRUE(IsRegular(B() + "one.bin"));
            EXPECT_EQ(ReadAll(B() + "one.bin"), "new bytes");
            EXPECT_EQ(fs::exists(O() + "real.bin"), row.pointsToAFile);
            if (row.pointsToAFile) {
                EXPECT_EQ(ReadAll(O() + "real.bin"), "theirs");
            }
            EXPECT_EQ(Names(B()), Strings{"one.bin"});
        }
    }
}

// Files of the user beside the target survive a save, whatever their names, as do folders
// and links that have the temporary pattern.
TEST_F(XSafeSaveTest, NothingBesideTheTargetIsTouched)
{
    const std::string target = B() + "report.pdf";
    const std::string patterned = fs::path(SafeSaveTempName(target)).filename().string();
    const std::string files[] = {
        "report.tmp",
        "report7.tmp",
        "report.TMP",
        "report1.tmp",
        "report.pdf.tmp",
        ".report.pdf.tmp",
        ".report.pdf.~save-.tmp",
        ".report.pdf.~save-ABCDEFGHIJKL.tmp",  // not the pattern's characters
        ".report.pdf.~save-abcdefghijk.tmp",   // one short
        patterned + ".keep",
        patterned.substr(1),  // without the leading dot
    };
    for (const Saver& saver : Savers()) {
        SCOPED_TRACE(saver.name);
        fs::remove_all(B());
        fs::create_directory(B());
        WriteAll(target, "old");
        for (const std::string& f : files) WriteAll(B() + f, "the user's " + f);
        fs::create_directory(SafeSaveTempName(target));
        const std::string link = SafeSaveTempName(target);
        WriteAll(O() + "theirs.bin", "theirs");
        fs::create_symlink(O() + "theirs.bin", link);

        ASSERT_TRUE(saver.save(target, "new"));
        EXPECT_EQ(ReadAll(target), "new");
        for (const std::string& f : files) EXPECT_EQ(ReadAll(B() + f), "the user's " + f) << f;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ReadAll(O() + "theirs.bin"), "theirs");
        EXPECT_EQ(Names(B()).size(), 1u + std::size(files) + 2u);
    }
}

// A target whose own name ends in ".tmp" is saved and stays.
TEST_F(XSafeSaveTest, ATargetNamedTmpIsSavedAndKept)
{
    for (const Saver& saver : Savers()) {
        for (const char* name : {"x.tmp", "data.tmp", "X.TMP", ".tmp", "x1.tmp"}) {
            SCOPED_TRACE(std::string(saver.name) + ", " + name);
            fs::remove_all(B());
            fs::create_directory(B());
            WriteAll(B() + "x.tmp.user", "the user's");
            ASSERT_TRUE(saver.save(B() + name, "first"));
            EXPECT_EQ(ReadAll(B() + name), "first");
            ASSERT_TRUE(saver.save(B() + name, "second"));
            EXPECT_EQ(ReadAll(B() + name), "second");
            Strings expected{name, "x.tmp.user"};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Names(B()), expected);
        }
    }
}

// Leftovers of interrupted saves of the target (regular files of the pattern) go with the
// next successful save; those of other targets in the folder stay.
TEST_F(XSafeSaveTest, LeftoversOfTheTargetAreCleanedThoseOfOtherTargetsKept)
{
    // A neighbour whose name shares all the target's name that fits in a temporary.
    const struct {
        const char* name;
        std::string target;
        std::string neighbour;
    } rows[] = {
        {"plain name", "report.pdf", "report.pdf.bak"},
        {"a name too long to be whole in its temporary", std::string(250, 'r') + ".pdf", std::string(250, 'r') + ".pdX"},
        {"the longest name", std::string(255, 'r'), std::string(254, 'r') + "s"},
    };
    for (const Saver& saver : Savers()) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(saver.name) + ", " + row.name);
            fs::remove_all(B());
            fs::create_directory(B());
            const std::string target = B() + row.target;
            const std::string left[] = {SafeSaveTempName(target), SafeSaveTempName(target)};
            for (const std::string& l : left) WriteAll(l, "left");
            const std::string others[] = {SafeSaveTempName(B() + "report"), SafeSaveTempName(B() + "report.pd"),
                                          SafeSaveTempName(B() + "report.pdf.bak"),
                                          SafeSaveTempName(B() + "Report.pdf"), SafeSaveTempName(B() + row.neighbour),
                                          SafeSaveTempName(B() + row.target.substr(0, row.target.size() - 1))};
            for (const std::string& o : others) {
                EXPECT_LE(fs::path(o).filename().string().size(), 255u);
                EXPECT_FALSE(platform::IsSaveTempOf(fs::path(o).filename().string(), row.target)) << o;
                WriteAll(o, "another file's");
            }

            ASSERT_TRUE(saver.save(target, "new"));
            EXPECT_EQ(ReadAll(target), "new");
            for (const std::string& l : left) EXPECT_FALSE(fs::exists(fs::symlink_status(l))) << l;
            for (const std::string& o : others) EXPECT_EQ(ReadAll(o), "another file's") << o;
            EXPECT_EQ(Names(B()).size(), 1u + std::size(others));
        }
    }
}

// A save in a second process, stopped while it writes: the pipe tells when it writes, and
// closing the other pipe (or a kill) lets it go on (or ends it).
class SaveInChild {
public:
    SaveInChild(const std::string& target, const std::string& bytes)
    {
        int writing[2], goOn[2];
        if (::pipe(writing) != 0 || ::pipe(goOn) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::close(writing[0]);
            ::close(goOn[1]);
            const bool ok = SaveFileThroughTemp(target, 0644, [&](TStream& s) {
                s.WriteString(bytes.substr(0, bytes.size() / 2));
                char c = 'w';
                if (::write(writing[1], &c, 1) != 1) return false;
                (void)::read(goOn[0], &c, 1);  // returns when the parent closes its end
                s.WriteString(bytes.substr(bytes.size() / 2));
                return true;
            });
            ::_exit(ok ? 0 : 1);
        }
        ::close(writing[1]);
        ::close(goOn[0]);
        writing_ = writing[0];
        goOn_ = goOn[1];
    }
    ~SaveInChild()
    {
        if (pid_ > 0) Kill();
        if (writing_ >= 0) ::close(writing_);
        if (goOn_ >= 0) ::close(goOn_);
    }

    // True once the child has written half of its file (bounded: a hung child fails the test).
    bool WaitUntilWriting()
    {
        pollfd p{writing_, POLLIN, 0};
        char c;
        return ::poll(&p, 1, 60000) == 1 && ::read(writing_, &c, 1) == 1;
    }
    // Lets the child finish its save; its exit code (0: the save succeeded).
    int Finish()
    {
        ::close(goOn_);
        goOn_ = -1;
        return Reap();
    }
    // Ends the child at once, as a crash would.
    void Kill()
    {
        ::kill(pid_, SIGKILL);
        Reap();
    }

private:
    int Reap()
    {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t pid_ = -1;
    int writing_ = -1;
    int goOn_ = -1;
};

std::string Pattern(char c, size_t n)
{
    std::string s(n, c);
    for (size_t i = 0; i < n; i += 97) s[i] = static_cast<char>('0' + i % 10);
    return s;
}

// kill -9 in the middle of a save: the old file is whole, one leftover of the pattern is
// there, and the next save of that file (by any routine) removes it.
TEST_F(XSafeSaveTest, AKilledSaveLeavesTheOldFileAndOneLeftoverForTheNextSave)
{
    const std::string target = B() + "Filters.ini";
    const std::string old = Pattern('o', 300000);
    for (const Saver& saver : Savers()) {
        SCOPED_TRACE(saver.name);
        WriteAll(target, old);
        {
            SaveInChild child(target, Pattern('n', 300000));
            ASSERT_TRUE(child.WaitUntilWriting());
            child.Kill();
        }
        EXPECT_TRUE(ReadAll(target) == old) << "the old file, whole";
        ASSERT_EQ(Names(B()).size(), 2u);
        EXPECT_EQ(TempsOf(B(), "Filters.ini"), 1);

        ASSERT_TRUE(saver.save(target, "next"));
        EXPECT_EQ(ReadAll(target), "next");
        EXPECT_EQ(Names(B()), Strings{"Filters.ini"});
    }
}

// Another process saves the same file while one save is half written: the clean-up of the
// finished save leaves the running save's temporary alone, and both saves succeed; the file
// is whole, the later save's bytes.
TEST_F(XSafeSaveTest, TwoProcessesSavingAtOnceBothEndWithAWholeFile)
{
    const std::string target = B() + "Accounts.dat";
    const std::string theirs = Pattern('c', 300000);
    for (const Saver& saver : Savers()) {
        SCOPED_TRACE(saver.name);
        WriteAll(target, "old");
        SaveInChild child(target, theirs);
        ASSERT_TRUE(child.WaitUntilWriting());
        ASSERT_TRUE(saver.save(target, Pattern('p', 200000)));
        EXPECT_TRUE(ReadAll(target) == Pattern('p', 200000)) << "this process's save, whole";
        EXPECT_EQ(TempsOf(B(), "Accounts.dat"), 1) << "the running save's temporary stays";
        EXPECT_EQ(child.Finish(), 0);
        EXPECT_TRUE(ReadAll(target) == theirs) << "the other process's save, whole";
        EXPECT_EQ(Names(B()), Strings{"Accounts.dat"});
    }
}

// Two processes saving the same file over and over, while this one reads it: every save
// succeeds and every read finds one of the whole contents.
TEST_F(XSafeSaveTest, TwoProcessesSavingInALoopNeverLeaveAPartFile)
{
    const std::string target = B() + "quellbox.ini";
    const std::string contents[] = {Pattern('a', 100000), Pattern('b', 150000)};
    WriteAll(target, contents[0]);
    pid_t pids[2];
    for (int i = 0; i < 2; ++i) {
        pids[i] = ::fork();
        ASSERT_GE(pids[i], 0);
        if (pids[i] == 0) {
            const Saver& saver = Savers()[static_cast<size_t>(i)];
            for (int n = 0; n < 40; ++n)
                if (!saver.save(target, contents[i])) ::_exit(1);
            ::_exit(0);
        }
    }
    int running = 2, reads = 0, bad = 0;
    int codes[2] = {-1, -1};
    while (running > 0) {
        const std::string now = ReadAll(target);
        ++reads;
        bad += now != contents[0] && now != contents[1];
        for (int i = 0; i < 2; ++i) {
            int status = 0;
            if (pids[i] > 0 && ::waitpid(pids[i], &status, WNOHANG) == pids[i]) {
                codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                pids[i] = -1;
                --running;
            }
        }
    }
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 0);
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    EXPECT_EQ(Names(B()), Strings{"quellbox.ini"});
}

}  // namespace

// A failed save keeps the system's reason in the error object, on every way it can fail, for
// the routines that report there; the old file stays whole and no temporary is left.
class SaveFailureTest : public XSafeSaveTest {
protected:
    struct Reporter {
        const char* name;
        std::function<bool(const std::string& target, const std::string& bytes)> save;
    };
    static const std::vector<Reporter>& Reporters()
    {
        static const std::vector<Reporter> reporters = {
            {"safe save", Savers()[0].save},
            // As the container writers do: the stream's exception is caught and a code of
            // their own recorded, without the system's reason.
            {"safe save whose writer records a code",
             [](const std::string& target, const std::string& bytes) {
                 return SaveFileThroughTemp(target, 0644, [&](TStream& s) {
                     try {
                         s.WriteString(bytes);
                     } catch (const EStreamError&) {
                         XError.SetFirstError(xeWrite, 0, "item data", false);
                         return false;
                     }
                     return true;
                 });
             }},
            {"safe write of a settings file",
             [](const std::string& target, const std::string& bytes) { return SafeWriteFile(target, bytes); }},
        };
        return reporters;
    }
    // Saves a large content over the target.
    void ExpectFailureWithReason(const Reporter& r, const std::string& target, const std::string& reason)
    {
        XError.Clear();
        EXPECT_FALSE(r.save(target, Pattern('n', 300000)));
        EXPECT_EQ(XErrorReason(), reason);
        EXPECT_TRUE(XError.GetCode() == xeWrite || XError.GetCode() == xeFileCopy) << XError.GetCode();
        EXPECT_FALSE(XError.GetMessage().empty());
    }
};

TEST_F(SaveFailureTest, AFolderThatIsNotThereGivesItsReason)
{
    for (const Reporter& r : Reporters()) {
        SCOPED_TRACE(r.name);
        ExpectFailureWithReason(r, "/proc/nonexistent/x.lg", "No such file or directory");
        EXPECT_EQ(XError.GetMessage(), "/proc/nonexistent/x.lg");
    }
    // The safe save keeps a failure recorded before it as the first one (a caller that saves
    // several files reports the first).
    XError.SetError(xeCrcMismatch, 0, "an earlier failure", false);
    EXPECT_FALSE(Reporters()[0].save("/proc/nonexistent/x.lg", "new"));
    EXPECT_EQ(XError.GetCode(), xeCrcMismatch);
    EXPECT_EQ(XError.GetMessage(), "an earlier failure");
}

TEST_F(SaveFailureTest, AWriteBeyondTheFileSizeLimitGivesItsReasonAndKeepsTheOldFile)
{
    const std::string target = B() + "quellbox.ini";
    for (const Reporter& r : Reporters()) {
        SCOPED_TRACE(r.name);
        WriteAll(target, "old");
        {
            const qbtest::FileSizeLimit limit(64 * 1024);
            ExpectFailureWithReason(r, target, "File too large");
        }
        EXPECT_EQ(ReadAll(target), "old");
        EXPECT_EQ(Names(B()), Strings{"quellbox.ini"});
    }
}

TEST_F(SaveFailureTest, AFullFileSystemGivesItsReasonAndKeepsTheOldFile)
{
    for (const Reporter& r : Reporters()) {
        SCOPED_TRACE(r.name);
        const std::optional<std::string> result = qbtest::OnAFullFileSystem(
            B() + "full", [](const std::string& folder) { WriteAll(folder + "/quellbox.ini", "old"); },
            [&](const std::string& folder) {
                XError.Clear();
                const bool ok = r.save(folder + "/quellbox.ini", Pattern('n', 300000));
                Strings names = Names(folder);
                return std::string(ok ? "saved" : "failed") + "|" + XErrorReason() + "|" +
                       ReadAll(folder + "/quellbox.ini") + "|" + std::to_string(names.size());
            });
        if (!result) GTEST_SKIP() << "no file system can be mounted here";
        EXPECT_EQ(*result, "failed|No space left on device|old|2") << "the old file and the filler, nothing else";
    }
}
