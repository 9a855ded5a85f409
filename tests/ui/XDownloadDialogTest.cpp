// The download engine against python's http.server (and tinyproxy) on 127.0.0.1, without a
// window (or with a recording stand-in for one).
#include "ui/XDownloadDialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/XDigitCodec.h"
#include "foundation/XErrors.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XSysUtils.h"
#include "platform/HttpClient.h"
#include "platform/Registry.h"
#include "support/ScriptedServer.h"
#include "support/TempRoot.h"
#include "support/TestServers.h"
#include "ui/XProxySettings.h"

namespace fs = std::filesystem;

namespace {

// Fills deterministic content where each byte is a letter picked from its index; the i / 97 term
// shifts the cycle, so a shifted or truncated copy compares unequal. For example, i = 0 gives 'A',
// i = 1 gives 'N' (13) and i = 2 wraps back to 'A' (26 % 26).
std::string Pattern(size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('A' + (i * 13 + i / 97) % 26);
    return s;
}

// Returns sorted bare names; a missing folder gives an empty list because the error_code overload
// reports the failure instead of throwing.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A window stand-in: records what it is told; its event delivery runs a test's action (a
// click on Cancel, for instance).
class TRecordingWindow : public TXDownloadWindow {
public:
    // Not owned; each test points it at a local vector before the dialog calls any method.
    std::vector<std::string>* log = nullptr;
    // Called on every ProcessMessages, so a test can act in the middle of a transfer.
    std::function<void()> onMessages;
    void StartProgress(bool closeWhenDone, bool canOpen) override
    {
        // The two flags are logged as 0 or 1, giving entries such as "start 00".
        log->push_back("start " + std::to_string(closeWhenDone) + std::to_string(canOpen));
    }
    void FinishProgress(bool success) override { log->push_back("finish " + std::to_string(success)); }
    void SetFileName(const std::string& name) override { log->push_back("file " + fs::path(name).filename().string()); }
    void SetStatusText(const std::string& text) override { status = text; }
    void SetSpeedText(const std::string& text) override { speed = text; }
    void SetProgressPosition(int32_t p) override { position = p; }
    void SetMarquee(bool on) override { marquee = on; }
    void SetCaption(const std::string& c) override { caption = c; }
    // Runs the work at once on the caller's stack and always answers mrOk, so a test reads the
    // run's outcome from the dialog, not from this value.
    int32_t ExecuteWith(std::function<void()> work) override
    {
        log->push_back("execute");
        work();
        return mrOk;
    }
    void ProcessMessages() override
    {
        // Counted so a test can check that the dialog pumped events at least once.
        ++messages;
        if (onMessages) onMessages();
    }
    void Close() override { log->push_back("close"); }

    std::string status, speed, caption;
    int32_t position = 0;
    bool marquee = false;
    int messages = 0;
};

// One HTTP server serves fixed files for the whole suite; if it fails to start, every test is
// skipped and reports its error.
class DownloadDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server_ = new qbtest::THttpTestServer;
        // The files are 11 bytes, 700 KB of Pattern and 11 bytes; the size tests below depend on
        // these lengths.
        server_->AddFile("small.txt", "hello world");
        server_->AddFile("big.bin", Pattern(700 * 1024));
        server_->AddFile("two.txt", "second file");
        if (!server_->Start()) startError_ = server_->Error();
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    // Each test starts with the proxy settings reloaded, XError cleared, a fresh download folder,
    // no window and no warning boxes.
    void SetUp() override
    {
        if (!startError_.empty()) GTEST_SKIP() << startError_;
        CardModeActive = false;
        ReloadProxySettings();
        XError.Clear();
        folder_ = root_.Path() + "downloads/";
        fs::create_directories(folder_);
        dialog_.ShowDialog = false;
        dialog_.SilentError = true;
    }
    void TearDown() override
    {
        DownloadWindowFactory = nullptr;
        DownloadSaveFileProc = nullptr;
    }
    // The server base is prefixed as is, so each path passed in starts with "/".
    std::string Url(const std::string& path) const { return server_->Base() + path; }
    std::string Target(const std::string& name) const { return folder_ + name; }

    static qbtest::THttpTestServer* server_;
    static std::string startError_;
    qbtest::TempRoot root_;
    std::string folder_;
    // One dialog serves a whole test, so a field set for one Download call carries into the next
    // call in the same test.
    TXCustomDownloadDialog dialog_;
};

qbtest::THttpTestServer* DownloadDialogTest::server_ = nullptr;
std::string DownloadDialogTest::startError_;

// An empty address list leaves DownloadResult at -1, apart from 0 for success and the positive
// codes of failures.
TEST_F(DownloadDialogTest, NothingStartsWithoutAddresses)
{
    dialog_.Download(Target("x"), "", "");
    EXPECT_EQ(dialog_.DownloadResult, -1);
}

// SizeMode is 1 when every size query reports a length, 2 for a single entry whose length comes
// from the transfer, and 3 for several entries with one length unknown; in each case TotalBytes
// and DoneBytes end at the bytes received.
TEST_F(DownloadDialogTest, SizeModesAndTheirTotals)
{
    struct TCase {
        const char* name;
        std::vector<std::string> paths;
        uint8_t sizeMode;
        int64_t total;
    };
    const std::vector<TCase> cases = {
        {"all sizes known", {"/small.txt", "/big.bin"}, 1, 11 + 700 * 1024},
        {"one entry, size learned from the transfer", {"/headnolength/big.bin"}, 2, 700 * 1024},
        {"several entries, one size unknown", {"/small.txt", "/headnolength/two.txt"}, 3, 11 + 11},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string urls, names;
        for (size_t i = 0; i < c.paths.size(); ++i) {
            // Lists are joined with CRLF here; other tests use bare LF, and both are accepted.
            urls += Url(c.paths[i]) + "\r\n";
            names += Target(std::to_string(i) + ".out") + "\r\n";
        }
        dialog_.Download(names, urls, "");
        ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
        EXPECT_EQ(dialog_.SizeMode, c.sizeMode);
        EXPECT_EQ(dialog_.TotalBytes, c.total);
        EXPECT_EQ(dialog_.DoneBytes, c.total);
        EXPECT_TRUE(dialog_.Finished);
        for (size_t i = 0; i < c.paths.size(); ++i) {
            // The server-side name is the last path segment: "/headnolength/two.txt" gives
            // "two.txt".
            const std::string name = c.paths[i].substr(c.paths[i].rfind('/') + 1);
            EXPECT_EQ(qbtest::ReadFile(Target(std::to_string(i) + ".out")), qbtest::ReadFile(server_->FilesDir() + "/" + name));
            EXPECT_TRUE(dialog_.Files.GetItem(static_cast<int>(i))->Done);
        }
    }
}

// A redirect during the size query drops only its own entry: the other file still arrives, the run
// reports 0 and XError holds 1010.
TEST_F(DownloadDialogTest, ARedirectedSizeQueryDropsItsEntry)
{
    dialog_.Download(Target("a.txt") + "\n" + Target("b.txt"), Url("/redirect/small.txt") + "\n" + Url("/two.txt"), "");
    EXPECT_EQ(dialog_.DownloadResult, 0);
    EXPECT_EQ(XError.GetCode(), 1010);
    EXPECT_FALSE(fs::exists(Target("a.txt")));
    EXPECT_EQ(qbtest::ReadFile(Target("b.txt")), "second file");

    // The only entry redirected: the run fails with the first error, 1010.
    dialog_.Download(Target("a.txt"), Url("/redirect/small.txt"), "");
    // With no entry left, the run itself fails with that code and counts as canceled.
    EXPECT_EQ(dialog_.DownloadResult, 1010);
    EXPECT_TRUE(dialog_.Canceled());
}

// Refusing the save dialog for the first entry cancels the whole run with result 1: the second
// name is never asked for, nothing is written, and the overwrite flag reaches the callback as
// true.
TEST_F(DownloadDialogTest, CancelInTheSaveDialogCancelsAll)
{
    std::vector<std::string> asked;
    DownloadSaveFileProc = [&](std::string& name, bool overwrite) {
        asked.push_back(fs::path(name).filename().string() + (overwrite ? " ask" : ""));
        return false;
    };
    dialog_.AskFileName = true;
    dialog_.OverwritePrompt = true;
    dialog_.Download(Target("a.txt") + "\n" + Target("b.txt"), Url("/small.txt") + "\n" + Url("/two.txt"), "");
    EXPECT_EQ(dialog_.DownloadResult, 1);
    EXPECT_EQ(asked, std::vector<std::string>{"a.txt ask"});
    EXPECT_TRUE(FolderEntries(folder_).empty());
    EXPECT_FALSE(dialog_.Finished);

    // A name chosen in the dialog is where the file goes.
    DownloadSaveFileProc = [&](std::string& name, bool) {
        name = fs::path(name).parent_path().string() + "/chosen.txt";
        return true;
    };
    dialog_.Download(Target("a.txt"), Url("/small.txt"), "");
    EXPECT_EQ(dialog_.DownloadResult, 0);
    EXPECT_EQ(qbtest::ReadFile(Target("chosen.txt")), "hello world");
}

// The old target keeps its bytes until a complete transfer replaces it, and no temporary file is
// left in the folder.
TEST_F(DownloadDialogTest, CancelOrACutBodyLeavesTheOldTargetAndNoTemporary)
{
    qbtest::WriteFile(Target("keep.bin"), "the old content");
    ::chmod(Target("keep.bin").c_str(), 0755);

    // Cancel clicked in the window while the transfer runs.
    std::vector<std::string> log;
    TRecordingWindow* window = nullptr;
    DownloadWindowFactory = [&](TXCustomDownloadDialog& d) {
        auto w = std::make_unique<TRecordingWindow>();
        w->log = &log;
        w->onMessages = [&d] { d.CancelByUser(); };
        window = w.get();
        return w;
    };
    dialog_.ShowDialog = true;
    dialog_.Download(Target("keep.bin"), Url("/big.bin"), "");
    EXPECT_EQ(dialog_.DownloadResult, 1);
    EXPECT_TRUE(dialog_.Canceled());
    EXPECT_FALSE(dialog_.Finished);
    EXPECT_EQ(qbtest::ReadFile(Target("keep.bin")), "the old content");
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"keep.bin"});
    ASSERT_NE(window, nullptr);
    EXPECT_GE(window->messages, 1);
    // Progress starts with both flags off and ends with a failed finish, never a successful one.
    EXPECT_EQ(log.front(), "start 00");
    EXPECT_NE(std::find(log.begin(), log.end(), "finish 0"), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "finish 1"), log.end());
    window->onMessages = nullptr;

    // A body cut short.
    dialog_.Download(Target("keep.bin"), Url("/cut/big.bin"), "");
    // A body shorter than announced fails with 1000 and leaves the old file in place.
    EXPECT_EQ(dialog_.DownloadResult, 1000);
    EXPECT_EQ(qbtest::ReadFile(Target("keep.bin")), "the old content");
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"keep.bin"});

    // A complete transfer replaces it, without execute permission.
    DownloadWindowFactory = nullptr;
    dialog_.Download(Target("keep.bin"), Url("/big.bin"), "");
    ASSERT_EQ(dialog_.DownloadResult, 0);
    EXPECT_EQ(qbtest::ReadFile(Target("keep.bin")), Pattern(700 * 1024));
    struct stat st {};
    ASSERT_EQ(::stat(Target("keep.bin").c_str(), &st), 0);
    // 0111 masks the three execute bits; the 0755 mode of the old file did not carry over to the
    // replacement.
    EXPECT_EQ(st.st_mode & 0111, 0u);
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"keep.bin"});
}

// A link planted under the name the temporary used to take is not written through; the
// user's ".tmp" files beside the target stay; a target named "*.tmp" is kept.
TEST_F(DownloadDialogTest, ADownloadFollowsNoLinkAndKeepsTheFilesBesideIt)
{
    const std::string outside = root_.Path() + "O/";
    fs::create_directories(outside);
    // A symlink pointing outside sits at "one.tmp"; the download must neither write through it nor
    // remove it.
    fs::create_symlink(outside + "esc.bin", Target("one.tmp"));
    qbtest::WriteFile(Target("one.bin"), "old");
    dialog_.Download(Target("one.bin"), Url("/small.txt"), "");
    ASSERT_EQ(dialog_.DownloadResult, 0);
    EXPECT_FALSE(fs::is_symlink(Target("one.bin")));
    EXPECT_EQ(qbtest::ReadFile(Target("one.bin")), "hello world");
    EXPECT_TRUE(fs::is_symlink(Target("one.tmp")));
    EXPECT_TRUE(FolderEntries(outside).empty());

    // Files whose names look like temporaries beside a target must survive its download.
    for (const char* name : {"report.tmp", "report7.tmp"}) qbtest::WriteFile(Target(name), "the user's");
    dialog_.Download(Target("report.pdf"), Url("/two.txt"), "");
    ASSERT_EQ(dialog_.DownloadResult, 0);
    for (const char* name : {"report.tmp", "report7.tmp"}) EXPECT_EQ(qbtest::ReadFile(Target(name)), "the user's");

    // A target that itself ends in ".tmp" receives the content.
    dialog_.Download(Target("data.tmp"), Url("/small.txt"), "");
    ASSERT_EQ(dialog_.DownloadResult, 0);
    EXPECT_EQ(qbtest::ReadFile(Target("data.tmp")), "hello world");
    // The final listing shows that none of the three downloads left an extra file.
    EXPECT_EQ(FolderEntries(folder_),
              (std::vector<std::string>{"data.tmp", "one.bin", "one.tmp", "report.pdf", "report.tmp", "report7.tmp"}));
}

TEST_F(DownloadDialogTest, FailuresAndLimits)
{
    // A missing file: its size query fails, no entry is left.
    dialog_.Download(Target("x"), Url("/missing.txt"), "");
    // A failed size query gives 1000 and creates no file.
    EXPECT_EQ(dialog_.DownloadResult, 1000);
    EXPECT_FALSE(fs::exists(Target("x")));

    // Into memory, over the limit.
    dialog_.ToMemory = true;
    // A download into memory larger than MaxMemoryBytes fails with 1000; with the default limit,
    // both bodies land in the Data of the Files entries in list order.
    dialog_.MaxMemoryBytes = 1000;
    dialog_.Download("", Url("/big.bin"), "");
    EXPECT_EQ(dialog_.DownloadResult, 1000);
    dialog_.MaxMemoryBytes = DefaultMaxMemoryBytes;
    dialog_.Download("", Url("/big.bin") + "\n" + Url("/small.txt"), "");
    ASSERT_EQ(dialog_.DownloadResult, 0);
    EXPECT_EQ(dialog_.Files.GetItem(0)->Data.DataString(), Pattern(700 * 1024));
    EXPECT_EQ(dialog_.Files.GetItem(1)->Data.DataString(), "hello world");

    // A failed run shows one warning unless silent.
    int warnings = 0;
    TXMessageDialogScope scope([&](const std::string&, const std::string&, int32_t icon, int32_t,
                                   const TXMsgBoxButtons&) {
        EXPECT_EQ(icon, miWarning);
        ++warnings;
        return mrOk;
    });
    dialog_.SilentError = false;
    // A failed run shows exactly one box when not silent, and the hook checks that it is a
    // warning.
    dialog_.Download("", Url("/missing.txt"), "");
    EXPECT_EQ(warnings, 1);
}

TEST_F(DownloadDialogTest, IdentityHeadersOnEveryRequestAndTheCounterPing)
{
    // Counting from the requests already logged keeps earlier tests' traffic out of the check.
    const size_t before = server_->Requests().size();
    dialog_.Count = cntDaily;
    dialog_.CounterBase = server_->Base();
    dialog_.Download(Target("s.txt"), Url("/small.txt"), "setup file");
    ASSERT_EQ(dialog_.DownloadResult, 0);
    const auto requests = server_->Requests();
    // With a daily count, the counter is requested first, then HEAD and GET on the file; the name
    // goes into the counter path URL-encoded, the space becoming %20, and every request carries
    // the same two identity headers.
    ASSERT_EQ(requests.size(), before + 3);
    EXPECT_EQ(requests[before].Path, "/cgi-bin/dlday.cgi?dl=setup%20file");
    EXPECT_EQ(requests[before + 1].Method, "HEAD");
    EXPECT_EQ(requests[before + 2].Method, "GET");
    for (size_t i = before; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].Headers.at("user-agent"), "Mozilla/3.0 (compatible; Indy Library; ROze)");
        EXPECT_EQ(requests[i].Headers.at("referer"), "ROze Client 1.0");
    }
}

TEST_F(DownloadDialogTest, AListDocumentNamesTargetsOnlyInsideItsFolder)
{
    const std::string outside = root_.Path() + "outside/";
    fs::create_directories(outside);
    fs::create_symlink(outside, folder_ + "link");
    // The list pairs URLs and targets by position; with a folder given, only "sub\a.txt" is kept,
    // with its backslash turned into "/", while the ".." name, the absolute path, the path through
    // the symlink leading out, and the macro entry are refused; the first refused name goes to
    // XError with code 23 while the run still reports 0.
    server_->SetAnswer("list", "<urls>\r\n" + Url("/small.txt") + "\r\n" + Url("/two.txt") + "\r\n" + Url("/small.txt") +
                                   "\r\n" + Url("/small.txt") + "\r\n" + Url("/two.txt") +
                                   "\r\n</urls>\r\n<files>\r\nsub\\a.txt\r\n../evil.txt\r\n/etc/evil.txt\r\n"
                                   "link/evil.txt\r\n<tmp>b.txt\r\n</files>\r\n");
    dialog_.QueryList = true;
    dialog_.Download(folder_, Url("/cgi/list"), "");
    ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
    EXPECT_EQ(XError.GetCode(), 23);
    EXPECT_EQ(XError.GetMessage(), "../evil.txt");
    EXPECT_EQ(qbtest::ReadFile(folder_ + "sub/a.txt"), "hello world");
    EXPECT_TRUE(FolderEntries(outside).empty());
    EXPECT_FALSE(fs::exists(root_.Path() + "evil.txt"));
    EXPECT_EQ(dialog_.Files.Count(), 1);

    // With no folder given, the temporary folder; its macro names a place inside it.
    dialog_.Download("", Url("/cgi/list"), "");
    ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
    EXPECT_EQ(qbtest::ReadFile(TempDir() + "b.txt"), "second file");
}

TEST_F(DownloadDialogTest, AMalformedLengthFailsTheDownloadAndKeepsTheOldTarget)
{
    server_->AddFile("thousand.bin", std::string(1000, 'n'));
    // "|" separates two headers; /length/ sends the values to HEAD too, /getlength/ only to GET.
    for (const char* values : {"12abc", "0x3e8", "1000%7C12", "12%7C1000", "1000,12", "%2B1000"}) {
        for (const char* kind : {"/length/", "/getlength/"}) {
            SCOPED_TRACE(std::string(kind) + values);
            qbtest::WriteFile(Target("keep.bin"), "the old content");
            dialog_.Download(Target("keep.bin"), Url(std::string(kind) + values + "/thousand.bin"), "");
            EXPECT_EQ(dialog_.DownloadResult, 1000);
            EXPECT_EQ(XError.GetCode(), 1000);
            EXPECT_EQ(qbtest::ReadFile(Target("keep.bin")), "the old content");
            EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"keep.bin"});

            // Into memory: nothing is kept either.
            dialog_.ToMemory = true;
            dialog_.Download("", Url(std::string(kind) + values + "/thousand.bin"), "");
            dialog_.ToMemory = false;
            EXPECT_EQ(dialog_.DownloadResult, 1000);
            // Into memory, the entry stays in Files but its Data stays empty.
            ASSERT_EQ(dialog_.Files.Count(), 1);
            EXPECT_EQ(dialog_.Files.GetItem(0)->Data.Size(), 0);
        }
    }
    // The same length twice is one length.
    dialog_.Download(Target("keep.bin"), Url("/getlength/1000%7C1000/thousand.bin"), "");
    ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
    EXPECT_EQ(qbtest::ReadFile(Target("keep.bin")), std::string(1000, 'n'));
}

TEST_F(DownloadDialogTest, ListLinesAreTrimmedAndABadOneFailsAlone)
{
    struct TCase {
        const char* name;
        std::string urls;   // "@" stands for the server's address
        std::string files;
        std::vector<std::string> fetched;  // "target: content", or a folder's name
        int failed;
        int32_t code;       // in XError
        std::string message;
    };
    // Replaces every "@" with the server's address before the list text is served.
    auto fill = [this](std::string text) {
        for (size_t p = text.find('@'); p != std::string::npos; p = text.find('@', p)) {
            text.replace(p, 1, server_->Base());
        }
        return text;
    };
    // First case: blanks, tabs and stray CRs are trimmed from URLs and names. Second: a URL with a
    // space in its host and one with another scheme each fail alone, so FailedFiles is 2 and
    // XError keeps the first bad line. Third: names ending in a separator or naming an existing
    // folder fail, so FailedFiles is 3 with code 23.
    const std::vector<TCase> cases = {
        {"blanks and CRs around the lines", "  @/small.txt  \r\n\t@/two.txt\r\r\n@/small.txt \r\n",
         " one.txt\r\ntwo.txt \t\r\r\n  three.txt\r\n",
         {"existing", "one.txt: hello world", "three.txt: hello world", "two.txt: second file"}, 0, 0, ""},
        {"a line still bad after trimming", "@/small.txt\r\nhttp://bad address/x\r\nftp://127.0.0.1/x\r\n@/two.txt\r\n",
         "a.txt\r\nb.txt\r\nc.txt\r\nd.txt\r\n", {"a.txt: hello world", "d.txt: second file", "existing"}, 2, 1000,
         "http://bad address/x"},
        {"a folder-named entry", "@/small.txt\r\n@/two.txt\r\n@/small.txt\r\n@/two.txt\r\n",
         "dir/\r\nsub\\\r\nexisting\r\nok.txt\r\n", {"existing", "ok.txt: second file"}, 3, 23, "dir/"},
    };
    dialog_.QueryList = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_);
        // The folder is rebuilt for each case with an "existing" subfolder, which is why
        // "existing" appears in every expected listing.
        fs::create_directories(folder_ + "existing");
        server_->SetAnswer("lines", "<urls>\r\n" + fill(c.urls) + "</urls>\r\n<files>\r\n" + c.files + "</files>\r\n");
        dialog_.Download(folder_, Url("/cgi/lines"), "");
        ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
        EXPECT_EQ(dialog_.FailedFiles, c.failed);
        EXPECT_EQ(XError.GetCode(), c.code);
        EXPECT_EQ(XError.GetMessage(), c.message);
        std::vector<std::string> fetched;
        for (const std::string& name : FolderEntries(folder_)) {
            // Folders are listed by name and files as "name: content", in sorted order.
            fetched.push_back(fs::is_directory(folder_ + name) ? name : name + ": " + qbtest::ReadFile(folder_ + name));
        }
        EXPECT_EQ(fetched, c.fetched);
    }
}

// Whether the size query announces too little or the transfer announces no length, done and total
// bytes end at what actually arrived, 700 KB.
TEST_F(DownloadDialogTest, ProgressCountsWhatWasReceived)
{
    std::vector<std::string> log;
    TRecordingWindow* window = nullptr;
    DownloadWindowFactory = [&](TXCustomDownloadDialog&) {
        auto w = std::make_unique<TRecordingWindow>();
        w->log = &log;
        window = w.get();
        return w;
    };
    dialog_.ShowDialog = true;
    for (const char* path : {"/headshort/big.bin", "/nolength/big.bin"}) {
        SCOPED_TRACE(path);
        dialog_.Download(Target("p.bin"), Url(path), "");
        ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
        EXPECT_EQ(dialog_.DoneBytes, 700 * 1024);
        EXPECT_EQ(dialog_.TotalBytes, 700 * 1024);
        ASSERT_NE(window, nullptr);
        // The summary names what arrived, not what the size query said.
        EXPECT_EQ(window->status.rfind(SafeFormat(Lg.Txt(xkey::DownloadSummary), "700.00 KB", ""), 0), 0u)
            << window->status;
    }
}

// MaxFileBytes bounds each file: whether the length is announced, unannounced or only learned from
// the transfer, a 700 KB body against a 100 KB bound fails with 1000, leaving the old file and no
// temporary.
TEST_F(DownloadDialogTest, AFileDownloadStopsAtItsBound)
{
    qbtest::WriteFile(Target("keep.bin"), "the old content");
    dialog_.MaxFileBytes = 100 * 1024;
    for (const char* path : {"/big.bin", "/nolength/big.bin", "/headnolength/big.bin"}) {
        SCOPED_TRACE(path);
        dialog_.Download(Target("keep.bin"), Url(path), "");
        EXPECT_EQ(dialog_.DownloadResult, 1000);
        EXPECT_EQ(qbtest::ReadFile(Target("keep.bin")), "the old content");
        EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"keep.bin"});
    }
    // A bound equal to the file's size is enough, even when no length is announced.
    dialog_.MaxFileBytes = 700 * 1024;
    dialog_.Download(Target("keep.bin"), Url("/nolength/big.bin"), "");
    ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
    EXPECT_EQ(qbtest::ReadFile(Target("keep.bin")), Pattern(700 * 1024));
}

// The counter takes the request and never answers: the download goes on once the counter's
// allowance, counted from the request's sending, has passed. However slow this side is to
// connect and send, the counter is asked first.
TEST_F(DownloadDialogTest, AStalledCounterDoesNotHoldTheDownloadUp)
{
    qbtest::TScriptedServer counter;
    // The scripted counter accepts one connection and never answers.
    counter.Expect(1).Stall();
    counter.Start();
    dialog_.Count = cntMonthly;
    dialog_.CounterBase = "http://127.0.0.1:" + std::to_string(counter.Port());
    // The connect allowance is large and the answer allowance is 200 ms, so the download goes on
    // once those 200 ms have passed.
    dialog_.CounterConnectTimeoutMs = 60000;
    dialog_.CounterTimeoutMs = 200;
    dialog_.Download(Target("s.txt"), Url("/small.txt"), "");
    ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
    EXPECT_EQ(qbtest::ReadFile(Target("s.txt")), "hello world");
    // The counter read the request before the dialog left it.
    ASSERT_TRUE(counter.WaitForEnd(60000)) << "the dialog still holds the counter's connection";
    const std::vector<std::string> received = counter.Received();
    ASSERT_FALSE(received.empty());
    // The first received line must begin with the monthly counter's request line.
    EXPECT_EQ(received[0].rfind("GET /cgi-bin/dlmonth.cgi?dl=", 0), 0u) << received[0];
}

// Writes the proxy settings as an older version left them in the registry.
void WriteProxySettings(bool enabled, uint16_t port, const std::string& user, const std::string& password)
{
    platform::TRegistry reg(platform::HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(ProxySettingsKey(), true));
    // Every value is stored as a string, the port as decimal text, and the credentials joined by
    // "|" and passed through PermuteText.
    ASSERT_TRUE(reg.WriteString("ProxyEnabled", enabled ? "True" : "False"));
    ASSERT_TRUE(reg.WriteString("ProxyServer", "127.0.0.1"));
    ASSERT_TRUE(reg.WriteString("ProxyPort", std::to_string(port)));
    ASSERT_TRUE(reg.WriteString("ProxyData", PermuteText(user + "|" + password)));
}

TEST_F(DownloadDialogTest, ThroughTheProxyOfTheSettings)
{
    qbtest::TTinyProxy proxy;
    proxy.User = "dl";
    proxy.Password = "dl-s3cret";
    // The proxy demands these credentials; without a proxy the test is skipped.
    if (!proxy.Start()) GTEST_SKIP() << proxy.Error();

    WriteProxySettings(true, proxy.Port(), "dl", "dl-s3cret");
    ReloadProxySettings();
    EXPECT_EQ(ProxySettings().UserName, "dl");
    EXPECT_EQ(ProxySettings().Password, "dl-s3cret");
    dialog_.Download(Target("p.txt"), Url("/small.txt"), "");
    ASSERT_EQ(dialog_.DownloadResult, 0) << XError.GetMessage();
    const auto requests = server_->Requests();
    ASSERT_GE(requests.size(), 2u);
    // The last two requests, the size query and the transfer, went through the proxy, which added
    // a Via header.
    for (size_t i = requests.size() - 2; i < requests.size(); ++i) {
        ASSERT_TRUE(requests[i].Headers.count("via"));
        EXPECT_NE(requests[i].Headers.at("via").find("tinyproxy"), std::string::npos);
        EXPECT_EQ(requests[i].Headers.at("user-agent"), "Mozilla/3.0 (compatible; Indy Library; ROze)");
    }

    // Without credentials the proxy refuses, and the run fails.
    WriteProxySettings(true, proxy.Port(), "", "");
    ReloadProxySettings();
    dialog_.Download(Target("q.txt"), Url("/small.txt"), "");
    EXPECT_EQ(dialog_.DownloadResult, 1000);
    // The error message must not contain the password.
    EXPECT_EQ(XError.GetMessage().find("s3cret"), std::string::npos);

    // Portable mode reads no settings: no proxy.
    CardModeActive = true;
    ReloadProxySettings();
    EXPECT_FALSE(ProxySettings().ProxyEnabled);
    CardModeActive = false;

    // Proxy off: the environment's proxy does not apply either.
    WriteProxySettings(false, proxy.Port(), "dl", "dl-s3cret");
    ReloadProxySettings();
    // A held port with nothing answering: had http_proxy been used, the download would have
    // failed.
    const qbtest::THeldPort deadPort;
    const std::string dead = "http://127.0.0.1:" + std::to_string(deadPort.Port());
    ::setenv("http_proxy", dead.c_str(), 1);
    dialog_.Download(Target("r.txt"), Url("/small.txt"), "");
    ::unsetenv("http_proxy");
    EXPECT_EQ(dialog_.DownloadResult, 0);
    // The last request reached the server directly, without a Via header.
    EXPECT_FALSE(server_->Requests().back().Headers.count("via"));
}

// ProxyData joins user and password with "|" before permuting; splitting happens at the first bar,
// so bars in the password survive, and data without a bar is all user name.
TEST(ProxySettingsTest, ProxyDataJoinsAndSplitsAtTheFirstBar)
{
    TXProxySettings s;
    s.UserName = "user";
    s.Password = "pa|ss";
    const std::string data = s.ProxyData();
    EXPECT_EQ(data, PermuteText("user|pa|ss"));
    EXPECT_EQ(data.find("pa|ss"), std::string::npos);
    TXProxySettings t;
    t.SetProxyData(data);
    EXPECT_EQ(t.UserName, "user");
    EXPECT_EQ(t.Password, "pa|ss");
    t.SetProxyData(PermuteText("nobar"));
    EXPECT_EQ(t.UserName, "nobar");
    EXPECT_EQ(t.Password, "");

    platform::THttpClient client;
    t.ProxyEnabled = true;
    t.ProxyServer = "proxy.local";
    t.ProxyPort = 3128;
    // ApplyTo copies host, port and user when the proxy is enabled and clears them when it is
    // disabled.
    t.ApplyTo(client);
    EXPECT_EQ(client.Proxy.Host, "proxy.local");
    EXPECT_EQ(client.Proxy.Port, 3128);
    EXPECT_EQ(client.Proxy.User, "nobar");
    t.ProxyEnabled = false;
    t.ApplyTo(client);
    EXPECT_EQ(client.Proxy.Host, "");
    EXPECT_EQ(client.Proxy.User, "");
}

// ListedTarget accepts relative names and absolute names already inside the folder, turns
// backslashes into "/" and drops "./"; it refuses any "..", even "sub/../y.txt", which would end
// inside, as well as absolute paths elsewhere, macros, empty names and "."; on refusal the target
// stays empty.
TEST_F(DownloadDialogTest, ListedTargetsTable)
{
    struct TCase {
        std::string listed;
        bool ok;
        std::string target;
    };
    const std::string f = folder_;
    const std::vector<TCase> cases = {
        {"a.txt", true, f + "a.txt"},
        {"sub/b.txt", true, f + "sub/b.txt"},
        {"sub\\c.txt", true, f + "sub/c.txt"},
        {f + "d.txt", true, f + "d.txt"},
        {"./e.txt", true, f + "e.txt"},
        {"../x.txt", false, ""},
        {"sub/../../x.txt", false, ""},
        {"sub/../y.txt", false, ""},
        {"/etc/passwd", false, ""},
        {"<exe>quellbox", false, ""},
        {"", false, ""},
        {".", false, ""},
    };
    for (const TCase& c : cases) {
        std::string target;
        EXPECT_EQ(TXCustomDownloadDialog::ListedTarget(f, c.listed, target), c.ok) << c.listed;
        EXPECT_EQ(target, c.target) << c.listed;
    }
}

// Only a regular, non-executable document may be opened; an owner execute bit, an upper-case
// ".EXE" name, a ".desktop" file, a symlink even to a plain document, a folder and a missing path
// are all refused.
TEST_F(DownloadDialogTest, OpenIsOfferedOnlyForPlainDocuments)
{
    qbtest::WriteFile(Target("doc.txt"), "x");
    qbtest::WriteFile(Target("run.sh"), "x");
    ::chmod(Target("run.sh").c_str(), 0744);
    qbtest::WriteFile(Target("setup.EXE"), "x");
    qbtest::WriteFile(Target("app.desktop"), "x");
    fs::create_symlink(Target("doc.txt"), Target("link.txt"));
    EXPECT_TRUE(MayOpenDownloadedFile(Target("doc.txt")));
    EXPECT_FALSE(MayOpenDownloadedFile(Target("run.sh")));
    EXPECT_FALSE(MayOpenDownloadedFile(Target("setup.EXE")));
    EXPECT_FALSE(MayOpenDownloadedFile(Target("app.desktop")));
    EXPECT_FALSE(MayOpenDownloadedFile(Target("link.txt")));
    EXPECT_FALSE(MayOpenDownloadedFile(folder_));
    EXPECT_FALSE(MayOpenDownloadedFile(Target("missing.txt")));
}

TEST_F(DownloadDialogTest, StatusAndSpeedTextsTable)
{
    struct TCase {
        int64_t position, lastPosition, elapsedMs;
        bool exact;
        int64_t total, done, fileSize;
        double speed;
        int64_t remaining;
        int32_t percent;
    };
    const std::vector<TCase> cases = {
        // 100,000 bytes in 1 s: 100 KB/s; 1,000,000 - 200,000 - 100,000 left / 1024 / 100.
        {100000, 0, 1000, true, 1000000, 200000, 0, 100.0, 7, 30},
        // Nothing new since the last event: the speed counts as 7.
        {5000, 5000, 10, true, 10000, 0, 0, 7.0, 1, 50},
        {0, 0, 10, true, 0, 0, 0, 7.0, 0, 0},
        // Without exact progress: the percentage of the file.
        {2500, 0, 500, false, 0, 0, 10000, 5.0, 0, 25},
        {2500, 0, 500, false, 0, 0, 0, 5.0, 0, 0},
        // More arrived than was announced: never over 100%.
        {4000, 0, 1000, true, 1000, 0, 0, 4.0, 0, 100},
        {4000, 0, 1000, false, 0, 0, 1000, 4.0, 0, 100},
        // Time stood still: nothing is computed.
        {2500, 0, 0, true, 10000, 0, 0, 0.0, 0, 0},
    };
    for (const TCase& c : cases) {
        // Worked through the first case: 100000 bytes in 1000 ms give 100; (200000 + 100000) /
        // 1000000 gives 30%; 700000 / 1024 / 100 is about 6.8, reported as 7. In the second case,
        // 5000 / 1024 / 7 is about 0.7, reported as 1.
        const TXWorkFigures f = TXCustomDownloadDialog::WorkFigures(c.position, c.lastPosition, c.elapsedMs, c.exact,
                                                                    c.total, c.done, c.fileSize);
        EXPECT_DOUBLE_EQ(f.Speed, c.speed) << c.position << "/" << c.elapsedMs;
        EXPECT_EQ(f.RemainingSeconds, c.remaining) << c.position << "/" << c.elapsedMs;
        EXPECT_EQ(f.Percent, c.percent) << c.position << "/" << c.elapsedMs;
    }

    dialog_.StatusFormat = "%s left (%s of %s, %s)";
    dialog_.SpeedFormat = "Rate: %s KB/s";
    dialog_.HourWord = "h";
    dialog_.MinuteWord = "min";
    dialog_.SecondWord = "sec";
    // 512 bytes give 0.50 KB; up to 900 KB stays in KB, and one byte more switches to MB, 921601 /
    // 1048576 being about 0.88.
    EXPECT_EQ(TXCustomDownloadDialog::SizeText(512), "0.50 KB");
    EXPECT_EQ(TXCustomDownloadDialog::SizeText(900 * 1024), "900.00 KB");
    EXPECT_EQ(TXCustomDownloadDialog::SizeText(900 * 1024 + 1), "0.88 MB");
    // 75 seconds become "1 min 15 sec", 1536 bytes become 1.50 KB and 3 MiB become 3.00 MB, filled
    // into StatusFormat in that order.
    EXPECT_EQ(dialog_.StatusText(75, 1536, 3 * 1048576, 42), "1 min 15 sec left (1.50 KB of 3.00 MB, 42%)");
    EXPECT_EQ(dialog_.SpeedText(123.456), "Rate: 123.46 KB/s");
    EXPECT_EQ(dialog_.SpeedText(7.0), "Rate: 7.00 KB/s");
    // A run under a second reports over one second.
    dialog_.SpeedFormat = Lg.Fmt(xkey::DownloadSpeedFormat);
    // Both sides build the duration with DurationText, so the check ties the summary to the size
    // text and to that duration.
    EXPECT_EQ(dialog_.SummaryText(2048, 1), SafeFormat(Lg.Txt(xkey::DownloadSummary), "2.00 KB", dialog_.DurationText(1)));
}

}  // namespace
