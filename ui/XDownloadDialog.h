// TXCustomDownloadDialog: the download engine of the online services. It takes a list of
// addresses and target files (or asks a server for that list), asks the server for each
// file's size, downloads each into a file or into memory, reports progress, speed and time
// left, and ends with a summary; with ShowDialog it runs inside its progress window
// (XDownloadWindow.h), otherwise directly.
//
// A file is written beside its target under a temporary name and renamed over the target
// only when the transfer completed (2xx, the whole announced length): a cut or cancelled
// transfer leaves the old file as it was; so does one longer than MaxFileBytes. Downloaded
// files get no execute permission. A list document may only name targets inside the folder
// the caller gives; each of its lines is trimmed, and a line that is no address or names a
// folder is refused alone (FailedFiles) while the other entries are fetched. The progress
// and the summary count what arrived, whatever the size queries announced.
//
// Steps of Run (each virtual; the server queries override some): PrepareClients,
// PingDownloadCounter, QueryDownloadList or BuildDownloadList, QuerySizes, DownloadFiles,
// Finish. DownloadResult is 0 only when every step and Finish succeeded; otherwise the error
// object's code (2 when none was recorded): 1 cancelled by the user, 23 a target that cannot
// be written or lies outside its folder, 1000 a failed transfer, 1010 a redirected size query.
//
// Ownership: the dialog owns its clients, files, progress and window. GUI thread; failures
// through XError; no exception leaves Download.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/XComponent.h"
#include "foundation/XDownloadFiles.h"
#include "foundation/XProgress.h"
#include "ui/XDownloadWindow.h"

namespace platform {
class THttpClient;
struct THttpResult;
}

enum TXDownloadCount : uint8_t { cntNone, cntMonthly, cntDaily };

// Error codes of the online services.
enum : int32_t {
    dlCanceled = 1,
    dlFileError = 23,
    dlFailed = 1000,
    dlRedirected = 1010,
    dlMoved = 1011,
};

// Limits that callers may lower.
inline constexpr int64_t DefaultMaxAnswerBytes = 4 * 1024 * 1024;   // answers and list documents
inline constexpr int64_t DefaultMaxMemoryBytes = 64 * 1024 * 1024;  // one download into memory
inline constexpr int64_t DefaultMaxFileBytes = int64_t{1} << 30;    // one download into a file
// The download counter's answer is not read: it may take this long to accept the connection,
// and as long again to answer once the request went out.
inline constexpr int32_t DefaultCounterTimeoutMs = 5000;

// The identity every request of the program carries.
inline constexpr const char* HttpUserAgent = "Mozilla/3.0 (compatible; Indy Library; ROze)";
inline constexpr const char* HttpReferer = "ROze Client 1.0";

// The translation keys of the engine's texts.
namespace xkey {
inline constexpr const char* DownloadCaption = "ycdownloadxx";       // caption of the progress window
inline constexpr const char* DownloadStatusFormat = "yfdlstatusxx";  // time left, done, total, percent
inline constexpr const char* DownloadSpeedFormat = "yfdlspeedxxx";   // transfer rate in KB/s
inline constexpr const char* DownloadHourWord = "ywdlhourxxxx";
inline constexpr const char* DownloadMinuteWord = "ywdlminutexx";
inline constexpr const char* DownloadSecondWord = "ywdlsecondxx";
inline constexpr const char* DownloadSummary = "ytdlsummaryx";  // bytes downloaded, duration
inline constexpr const char* DownloadWorking = "ytdlworkingx";
inline constexpr const char* DownloadDone = "ytdldonexxxx";
inline constexpr const char* DownloadFileError = "ymdlfileerrx";  // %s: the file
inline constexpr const char* DownloadRedirected = "ymdlredirect";
inline constexpr const char* DownloadMoved = "ymdlmovedxxx";
inline constexpr const char* DownloadFailed = "ymdlfailedxx";
}  // namespace xkey

// The figures of one work event (pure; see WorkFigures).
struct TXWorkFigures {
    double Speed = 0;              // KB/s on a base of 1000
    int64_t RemainingSeconds = 0;  // exact mode only
    int32_t Percent = 0;
};

// A list document's addresses and target names: the lines of its "urls" and "files"
// elements (tag text read without entity decoding), each line trimmed; a missing element
// gives none.
struct TXDownloadList {
    std::string URLsText;
    std::vector<std::string> URLs;
    std::vector<std::string> FileNames;
};
TXDownloadList ParseDownloadList(const std::string& text);
// True for an http or https address without blanks or control bytes in it.
bool IsDownloadAddress(const std::string& url);

class TXCustomDownloadDialog : public TComponent {
    QB_DECLARE_CLASS(TXCustomDownloadDialog)
public:
    explicit TXCustomDownloadDialog(TComponent* owner = nullptr);
    ~TXCustomDownloadDialog() override;

    // --- settings ---
    TXDownloadCount Count = cntNone;
    std::string CounterBase;
    bool ToMemory = false;
    bool QueryList = false;
    bool AskFileName = false;
    bool OverwritePrompt = false;
    bool ShowDialog = true;
    bool CloseWhenDone = false;
    bool ShowFileName = false;
    bool CanOpen = false;
    bool SilentError = false;
    bool FreeDlg = false;
    int32_t RedirectErrorCode = dlRedirected;
    int64_t MaxAnswerBytes = DefaultMaxAnswerBytes;
    int64_t MaxMemoryBytes = DefaultMaxMemoryBytes;
    // A file download longer than this fails (its old target stays); with an announced
    // length the transfer also ends there.
    int64_t MaxFileBytes = DefaultMaxFileBytes;
    // How long the counter may take to answer, from the moment its request went out.
    int32_t CounterTimeoutMs = DefaultCounterTimeoutMs;
    // How long the counter may take to accept the connection.
    int32_t CounterConnectTimeoutMs = DefaultCounterTimeoutMs;
    // A download into memory that fails is that entry's failure alone (not done, counted in
    // FailedFiles, the first error kept); the run fails only when no entry arrived.
    bool SkipFailedFiles = false;
    // Extra "host:port:address:port" routes for every client (tests).
    std::vector<std::string> ConnectTo;
    // Captions and formats, refilled from the language by LanguageChanged.
    std::string Caption;  // empty: DefaultCaption
    std::string DefaultCaption;
    std::string SpeedFormat;
    std::string StatusFormat;
    std::string HourWord, MinuteWord, SecondWord;
    TNotifyEvent OnCanceled;

    // --- state ---
    TXProgress Progress;
    TXDownloadFiles Files;
    std::string CounterName, URLsText, FileNamesText;
    int64_t LastPosition = 0;
    int64_t DoneBytes = 0;
    int64_t TotalBytes = 0;
    int64_t FileBytes = 0;
    int64_t FileSize = 0;
    uint8_t SizeMode = 0;
    bool ExactProgress = false;
    bool Running = false;
    bool Finished = false;
    int32_t DownloadResult = -1;
    // Entries of the last run that were refused (a bad address or target in a list
    // document) or dropped by their size query; each failure is in XError, the first kept.
    // The other entries are still fetched, and DownloadResult says how those went.
    int32_t FailedFiles = 0;

    platform::THttpClient& ListClient() { return *listClient_; }
    platform::THttpClient& PingClient() { return *pingClient_; }
    TXDownloadWindow* ProgressForm() const { return form_.get(); }

    bool Canceled() const { return canceled_; }
    // Setting it true calls Cancel and then OnCanceled.
    void SetCanceled(bool value);
    // Closes the window and, unless the files are done, ends the transfer in progress.
    virtual void Cancel();
    // What the window's Cancel button does while the run is not done: code 1 recorded, the
    // run cancelled.
    void CancelByUser();

    // The entry point. fileNames: one target per line of urls (empty line: memory); in list
    // mode, the folder the listed files go to (empty: the temporary folder). The outcome is in
    // DownloadResult (-1 when nothing was started).
    virtual void Download(const std::string& fileNames, const std::string& urls, const std::string& counterName);
    // The texts from the language.
    virtual void LanguageChanged();

    // --- steps (raise EXError on failure) ---
    virtual void Run();
    virtual void PrepareClients();
    virtual bool AskForFileName(std::string& fileName);
    virtual void PingDownloadCounter();
    virtual void BuildDownloadList();
    virtual void QueryDownloadList();
    virtual void QuerySizes();
    virtual void DownloadFiles(TXProgressItem* progress);
    virtual void Finish(TXProgressItem* progress);

    // --- texts ---
    // "%0.2f KB" up to 900 KB, else "%0.2f MB".
    static std::string SizeText(int64_t bytes);
    std::string DurationText(int64_t seconds) const;
    std::string StatusText(int64_t remainingSeconds, int64_t doneBytes, int64_t totalBytes, int32_t percent) const;
    std::string SpeedText(double speed) const;
    std::string SummaryText(int64_t totalBytes, int64_t seconds) const;
    // The figures of a work event at position after elapsedMs since the previous one.
    static TXWorkFigures WorkFigures(int64_t position, int64_t lastPosition, int64_t elapsedMs, bool exact,
                                     int64_t totalBytes, int64_t doneBytes, int64_t fileSize);

    // The target of a listed name in list mode: the name with its path macros expanded,
    // inside folder (a relative name is taken from it). False when it would lie outside (a
    // ".." part, a link leading out, another folder) or names a folder (it ends in a
    // separator, or a folder is there).
    static bool ListedTarget(const std::string& folder, const std::string& listed, std::string& target);

protected:
    // The work events of ListClient during DownloadFiles.
    void WorkBegin(int64_t announced);
    void Work(int64_t position);
    void WorkEnd();
    // A fresh client with the identity, the proxy settings and the routes.
    std::unique_ptr<platform::THttpClient> MakeClient() const;
    void ConfigureClient(platform::THttpClient& client) const;
    // Records a failed transfer as code 1000 (the HTTP status or the library's code as the
    // parameter; first error kept unless overwrite). An aborted transfer records the
    // cancel's code 1 unless a code is recorded. Raises when raise.
    void TransferFailed(const platform::THttpResult& result, bool overwrite, bool raise);
    // The warning of a failed run.
    void ShowRunError();

    std::unique_ptr<TXDownloadWindow> form_;
    std::unique_ptr<platform::THttpClient> listClient_;
    std::unique_ptr<platform::THttpClient> pingClient_;
    TXProgressItem* workItem_ = nullptr;
    int64_t lastTickMs_ = 0;
    int64_t received_ = 0;
    bool succeeded_ = false;

private:
    void DownloadToFile(TXDownloadFile& file);
    void DownloadToMemory(TXDownloadFile& file);
    bool canceled_ = false;
};
