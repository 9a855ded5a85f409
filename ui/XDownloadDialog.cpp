/*
 * Runs one download on the GUI thread. Download resets the state, makes the progress window
 * through DownloadWindowFactory and calls Run, either inside the window's modal ExecuteWith or
 * directly. Run passes through virtual steps in a fixed order, each leaving its findings in shared
 * members: Files gets the entries, QuerySizes their sizes and SizeMode, DownloadFiles the bytes.
 * Meanwhile the list client's work callbacks keep DoneBytes, TotalBytes and the texts in step with
 * each transfer. Failures go through XError and raise; Run catches them, and Download reads the
 * outcome from succeeded_ or the recorded code.
 */
#include "ui/XDownloadDialog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/XDigitCodec.h"
#include "foundation/XErrors.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XSafeSave.h"
#include "foundation/XShellUtils.h"
#include "foundation/XStrUtils.h"
#include "foundation/XSysUtils.h"
#include "foundation/XTagHelpers.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"
#include "platform/SpecialFolders.h"
#include "ui/XProxySettings.h"

namespace fs = std::filesystem;

QB_IMPLEMENT_CLASS(TXCustomDownloadDialog, TComponent)

TXDownloadWindowFactory DownloadWindowFactory;
// Asked by AskForFileName when AskFileName is set; left empty, every asked name counts as refused
// and cancels the run.
TXSaveFileProc DownloadSaveFileProc;

namespace {

// The download counter's paths (monthly, daily), kept encoded.
constexpr const char* kCounterPaths[] = {
    "00570143014701510055014201510156005701440154015501570156016401500056014301470151",
    "005701430147015100550142015101560057014401540144014101710056014301470151",
};

// Monotonic milliseconds, used only for differences between work events.
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Splits at LF and drops one CR before it. No entry follows a final LF, so "a\r\nb\n" gives
// "a","b", an empty text gives none, and "a\n\nb" keeps its empty middle line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Only the characters of s are lowered, so suffix must be given in lower case; "SETUP.EXE" ends
// with ".exe".
bool EndsWithNoCase(const std::string& s, const std::string& suffix)
{
    if (s.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = s[s.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

// The lines of text, each trimmed (blanks and a CR of a CR LF line end go).
std::vector<std::string> TrimmedLines(const std::string& text)
{
    std::vector<std::string> lines = SplitLines(text);
    for (std::string& line : lines) line = Trim(line);
    return lines;
}

}  // namespace

TXDownloadList ParseDownloadList(const std::string& text)
{
    TXDownloadList list;
    // URLsText keeps the whole trimmed element; URLs and FileNames are its lines, paired by index.
    list.URLsText = Trim(ReadTagRaw("urls", text, 1));
    list.URLs = TrimmedLines(list.URLsText);
    list.FileNames = TrimmedLines(Trim(ReadTagRaw("files", text, 1)));
    return list;
}

bool IsDownloadAddress(const std::string& url)
{
    if (!platform::THttpClient::IsHttpUrl(url)) return false;
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return false;
    return true;
}

bool MayOpenDownloadedFile(const std::string& fileName)
{
    // Names ending in .exe or .desktop, in any case, are refused. So is anything that its link
    // status does not show as a regular, non-executable file.
    if (fileName.empty() || EndsWithNoCase(fileName, ".exe") || EndsWithNoCase(fileName, ".desktop")) return false;
    platform::TFileStatus st;
    if (!platform::LinkStatus(fileName, st) || !st.Regular()) return false;
    return !st.Executable();
}

TXCustomDownloadDialog::TXCustomDownloadDialog(TComponent* owner)
    : TComponent(owner), listClient_(std::make_unique<platform::THttpClient>()),
      pingClient_(std::make_unique<platform::THttpClient>())
{
    // The progress object drives the window when there is one: style 1 is shown as a marquee, any
    // other style as a bar.
    Progress.OnPositionChanged = [this](TObject*, int32_t position) {
        if (form_) form_->SetProgressPosition(position);
    };
    Progress.OnStyleChanged = [this](TObject*, int32_t style) {
        if (form_) form_->SetMarquee(style == 1);
    };
    LanguageChanged();
}

TXCustomDownloadDialog::~TXCustomDownloadDialog()
{
    // Aborts the transfers only while a run is going on; the progress callbacks are cleared
    // because they capture this.
    if (Running) {
        listClient_->Abort();
        pingClient_->Abort();
    }
    Progress.OnPositionChanged = nullptr;
    Progress.OnStyleChanged = nullptr;
}

void TXCustomDownloadDialog::LanguageChanged()
{
    DefaultCaption = Lg.Cap(xkey::DownloadCaption);
    if (DefaultCaption.empty()) DefaultCaption = "Download";  // a language without the text
    StatusFormat = Lg.Fmt(xkey::DownloadStatusFormat);
    SpeedFormat = Lg.Fmt(xkey::DownloadSpeedFormat);
    HourWord = Lg.W(xkey::DownloadHourWord);
    MinuteWord = Lg.W(xkey::DownloadMinuteWord);
    SecondWord = Lg.W(xkey::DownloadSecondWord);
    // A caption set by the caller wins over the language's.
    if (form_) form_->SetCaption(Caption.empty() ? DefaultCaption : Caption);
}

void TXCustomDownloadDialog::SetCanceled(bool value)
{
    // Only the change to true acts: Cancel first, then OnCanceled.
    if (value == canceled_) return;
    canceled_ = value;
    if (!value) return;
    Cancel();
    if (OnCanceled) OnCanceled(this);
}

void TXCustomDownloadDialog::Cancel()
{
    if (form_) form_->Close();
    // Once Finished is set the transfers are over, and only the window closes.
    if (!Finished) {
        listClient_->Abort();
        pingClient_->Abort();
    }
}

void TXCustomDownloadDialog::CancelByUser()
{
    // Recorded with overwrite before cancelling, so the abort that follows finds a code and
    // TransferFailed keeps code 1.
    XError.SetError(dlCanceled, 0, std::string(), false);
    SetCanceled(true);
}

void TXCustomDownloadDialog::Download(const std::string& fileNames, const std::string& urls,
                                      const std::string& counterName)
{
    DownloadResult = -1;
    // A call during a run, or one without addresses, starts nothing and leaves -1.
    if (Running || urls.empty()) return;
    DownloadResult = 0;
    Running = true;
    canceled_ = false;
    Finished = false;
    succeeded_ = false;
    FailedFiles = 0;
    Files.Clear();
    CounterName = counterName;
    URLsText = urls;
    FileNamesText = fileNames;
    LanguageChanged();
    // The window is made once, by the factory, and reused by later downloads.
    if (!form_ && DownloadWindowFactory) form_ = DownloadWindowFactory(*this);
    if (form_) {
        form_->SetCaption(Caption.empty() ? DefaultCaption : Caption);
        form_->StartProgress(CloseWhenDone, CanOpen);
    }
    // With a window Run is the work of ExecuteWith, inside the modal loop; otherwise it runs here.
    if (ShowDialog && form_)
        form_->ExecuteWith([this] { Run(); });
    else
        Run();
    if (succeeded_) {
        DownloadResult = 0;
    } else {
        const int32_t code = XError.GetCode();
        // A failed run without a recorded code still gives a nonzero result.
        DownloadResult = code != 0 ? code : xeUnspecified;
    }
    Running = false;
}

void TXCustomDownloadDialog::Run()
{
    succeeded_ = false;
    try {
        PrepareClients();
        PingDownloadCounter();
        if (QueryList)
            QueryDownloadList();
        else
            BuildDownloadList();
        QuerySizes();
        TXProgressItem* root = Progress.RootItem();
        // 98 of the root's share go to the transfers, the last 2 to Finish.
        DownloadFiles(ProgressBeginRange(root, 98));
        // A cancelled run has nothing to finish: its files are not all there.
        if (!Canceled()) {
            Finish(ProgressBeginRange(root, 2));
            succeeded_ = !Canceled();
        }
    } catch (...) {
        // Each raised step ends here: the bar shows failure and the warning is skipped for a
        // cancel or under SilentError. SetCanceled then closes the window, ending the modal loop.
        if (form_) form_->FinishProgress(false);
        if (!Canceled() && !SilentError) ShowRunError();
        Progress.Finish();
        SetCanceled(true);
    }
}

void TXCustomDownloadDialog::ShowRunError()
{
    std::string text;
    // Code 1 and server errors get no warning; a file error names its file through the recorded
    // message.
    switch (XError.GetCode()) {
        case dlCanceled:
        case xeServerError:
            return;
        case dlFileError:
            text = SafeFormat(Lg.Msg(xkey::DownloadFileError), XError.GetMessage());
            break;
        case dlRedirected:
            text = Lg.Msg(xkey::DownloadRedirected);
            break;
        case dlMoved:
            text = Lg.Msg(xkey::DownloadMoved);
            break;
        default:
            text = Lg.Msg(xkey::DownloadFailed);
            break;
    }
    XMessageDialog(text, std::string(), miWarning, 0, MsgButtonsOK);
}

void TXCustomDownloadDialog::ConfigureClient(platform::THttpClient& client) const
{
    client.UserAgent = HttpUserAgent;
    client.Referer = HttpReferer;
    ProxySettings().ApplyTo(client);
    client.ConnectTo = ConnectTo;
    // The limit is reset; each step sets its own MaxBytes before its requests.
    client.MaxBytes = 0;
}

std::unique_ptr<platform::THttpClient> TXCustomDownloadDialog::MakeClient() const
{
    auto client = std::make_unique<platform::THttpClient>();
    ConfigureClient(*client);
    return client;
}

void TXCustomDownloadDialog::PrepareClients()
{
    LastPosition = DoneBytes = TotalBytes = FileBytes = FileSize = 0;
    received_ = 0;
    platform::THttpClient& list = *listClient_;
    // Size queries must not move the progress, so the work callbacks stay off until DownloadFiles.
    list.OnWorkBegin = nullptr;
    list.OnWork = nullptr;
    list.OnWorkEnd = nullptr;
    list.HandleRedirects = false;
    // A redirected size query drops its entry: the address is not the file's any more.
    list.OnRedirect = [this](const std::string& location, long) {
        // SetFirstError keeps an earlier error, so a later redirect's location does not replace
        // it; returning false refuses to follow.
        XError.SetFirstError(RedirectErrorCode, 0, location, false);
        return false;
    };
    ConfigureClient(list);
    ConfigureClient(*pingClient_);
    // The counter may be redirected; the list client follows redirects only during DownloadFiles.
    pingClient_->HandleRedirects = true;
    XError.Clear();
    // Marquee until QuerySizes knows whether the sizes allow a bar.
    Progress.SetStyle(1);
    Progress.Start(std::string());
}

bool TXCustomDownloadDialog::AskForFileName(std::string& fileName)
{
    if (!AskFileName) return true;
    // Asking without a procedure counts as refused.
    if (!DownloadSaveFileProc) return false;
    return DownloadSaveFileProc(fileName, OverwritePrompt);
}

void TXCustomDownloadDialog::PingDownloadCounter()
{
    // Nothing is counted unless a kind and a base address are set.
    if (Count == cntNone || CounterBase.empty()) return;
    // Without a counter name the address text itself is counted, escaped into the query.
    const std::string name = CounterName.empty() ? URLsText : CounterName;
    const std::string url =
        CounterBase + OctDecode(kCounterPaths[Count == cntMonthly ? 0 : 1]) + "?dl=" + platform::THttpClient::Escape(name);
    std::string reply;
    platform::THttpClient& ping = *pingClient_;
    ping.MaxBytes = MaxAnswerBytes;
    // Its answer is ignored, so a stalled counter must not hold the download up for long. The
    // answer's allowance starts when the request has gone out, so a slow start on this side
    // never uses it up before the counter is asked.
    ping.ConnectTimeoutMs = CounterConnectTimeoutMs;
    ping.StallTimeoutMs = ping.TotalTimeoutMs = 0;
    ping.AnswerTimeoutMs = CounterTimeoutMs;
    (void)ping.GetString(url, reply);
}

void TXCustomDownloadDialog::BuildDownloadList()
{
    const std::vector<std::string> urls = SplitLines(URLsText);
    const std::vector<std::string> names = SplitLines(FileNamesText);
    // Lines are not trimmed here. A missing name gives an empty one (download into memory), and
    // extra names are ignored.
    for (size_t i = 0; i < urls.size(); ++i) Files.Add(urls[i], i < names.size() ? names[i] : std::string());
}

bool TXCustomDownloadDialog::ListedTarget(const std::string& folder, const std::string& listed, std::string& target)
{
    target.clear();
    const std::string name = platform::MapWindowsPath(ExpandPathMacros(listed));
    // A name that ends in a separator names a folder, not a file.
    if (name.empty() || folder.empty() || name.back() == '/') return false;
    const fs::path relative(name);
    for (const fs::path& part : relative)
        if (part == "..") return false;
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(fs::path(folder), ec);
    if (ec) return false;
    // weakly_canonical resolves existing links, so a link pointing out of folder gives a path
    // outside base.
    const fs::path full = fs::weakly_canonical(relative.is_absolute() ? relative : fs::path(folder) / relative, ec);
    if (ec) return false;
    const fs::path inside = full.lexically_relative(base);
    // Relative to the folder: with folder "/tmp/dl", "sub/a.zip" gives "sub/a.zip" and passes,
    // while an absolute "/etc/x" gives "../../etc/x" and fails. "." is the folder itself.
    if (inside.empty() || inside == "." || *inside.begin() == "..") return false;
    if (fs::is_directory(full, ec)) return false;
    target = full.string();
    return true;
}

void TXCustomDownloadDialog::QueryDownloadList()
{
    if (Canceled()) return;
    platform::THttpClient& list = *listClient_;
    list.MaxBytes = MaxAnswerBytes;
    // The list's address is checked with HEAD and then fetched; either failure raises and ends the
    // run.
    const platform::THttpResult head = list.Head(URLsText);
    if (!head.Ok()) TransferFailed(head, false, true);
    std::string text;
    const platform::THttpResult get = list.GetString(URLsText, text);
    if (!get.Ok()) TransferFailed(get, false, true);
    list.MaxBytes = 0;
    const TXDownloadList parsed = ParseDownloadList(text);
    const std::vector<std::string>& urls = parsed.URLs;
    const std::vector<std::string>& names = parsed.FileNames;
    // In list mode FileNamesText names the target folder.
    std::string folder = FileNamesText.empty() ? TempDir() : FileNamesText;
    if (folder.back() != '/') folder += '/';
    // From here URLsText holds the parsed addresses instead of the list's address.
    URLsText = parsed.URLsText;
    for (size_t i = 0; i < urls.size(); ++i) {
        const std::string listed = i < names.size() ? names[i] : std::string();
        // A line that is no address even trimmed is that entry's failure; the others go on.
        if (!urls[i].empty() && !IsDownloadAddress(urls[i])) {
            XError.SetFirstError(dlFailed, 0, urls[i], false);
            ++FailedFiles;
            continue;
        }
        // An entry without a name is fetched into memory; an empty address line becomes an entry
        // that QuerySizes skips.
        if (listed.empty()) {
            Files.Add(urls[i], std::string());
            continue;
        }
        std::string target;
        if (ListedTarget(folder, listed, target)) {
            Files.Add(urls[i], target);
        } else {
            XError.SetFirstError(dlFileError, 0, listed, false);
            ++FailedFiles;
        }
    }
}

void TXCustomDownloadDialog::TransferFailed(const platform::THttpResult& result, bool overwrite, bool raise)
{
    // A cancel keeps a code recorded earlier, such as CancelByUser's code 1.
    if (result.Status == platform::THttpStatus::hsAborted) {
        if (XError.GetCode() == 0) XError.SetError(dlCanceled, 0, std::string(), false);
        if (raise) XError.RaiseError();
        return;
    }
    // The redirect refused in a size query already recorded its code and location.
    if (result.Status == platform::THttpStatus::hsRedirect && XError.GetCode() == RedirectErrorCode) {
        if (raise) XError.RaiseError();
        return;
    }
    // The HTTP status when there is one, else the library's code.
    const int32_t param = result.Code != 0 ? static_cast<int32_t>(result.Code) : result.CurlCode;
    if (overwrite)
        XError.SetError(dlFailed, param, result.Error, raise);
    else
        XError.SetFirstError(dlFailed, param, result.Error, raise);
}

void TXCustomDownloadDialog::QuerySizes()
{
    platform::THttpClient& list = *listClient_;
    for (int i = 0; i < Files.Count(); ++i) {
        if (Canceled()) return;
        TXDownloadFile* file = Files.GetItem(i);
        // Set again before each query, so every size query refuses redirects.
        list.HandleRedirects = false;
        if (file->URL.empty()) continue;
        const platform::THttpResult r = list.Head(file->URL);
        if (r.Ok()) {
            file->Size = r.ContentLength;
            // An unknown size (below 1) adds nothing to the total.
            if (file->Size >= 1) TotalBytes += file->Size;
            continue;
        }
        if (Canceled()) return;
        // A redirect already recorded its error through OnRedirect.
        if (r.Status != platform::THttpStatus::hsRedirect) TransferFailed(r, false, false);
        // A cleared address drops the entry, and DownloadFiles skips it.
        file->URL.clear();
        ++FailedFiles;
    }
    if (Canceled()) return;
    bool any = false;
    for (int i = 0; i < Files.Count(); ++i) any = any || !Files.GetItem(i)->URL.empty();
    if (!any) XError.SetFirstError(dlFailed, 0, "no file left to download", InnerRaise);
    // SizeMode 1 means all sizes are known and progress is exact over the total. Mode 2 is one
    // file of unknown size, measured by its announced length. Mode 3 is several files with an
    // unknown size, one progress step per file; three files, one without a size, give 3.
    SizeMode = Files.AllSizesKnown() ? 1 : (Files.Count() == 1 ? 2 : 3);
}

void TXCustomDownloadDialog::DownloadFiles(TXProgressItem* progress)
{
    if (Canceled() || Finished) return;
    ExactProgress = SizeMode == 1 || SizeMode == 2;
    if (SizeMode >= 1 && SizeMode <= 3) Progress.SetStyle(0);
    // In mode 3 the progress has one step per file, at least one.
    if (SizeMode == 3) ProgressSetTotal(progress, static_cast<uint32_t>(std::max(1, Files.Count())));
    const int64_t start = NowMs();
    lastTickMs_ = start;
    platform::THttpClient& list = *listClient_;
    list.OnWorkBegin = [this](int64_t announced) { WorkBegin(announced); };
    list.OnWork = [this](int64_t position) { Work(position); };
    list.OnWorkEnd = [this] { WorkEnd(); };
    list.HandleRedirects = true;
    list.OnRedirect = nullptr;
    // Clears the work callbacks, the limit and workItem_ when the loop ends, also when a step
    // raises.
    struct TReset {
        platform::THttpClient& c;
        TXProgressItem*& item;
        ~TReset()
        {
            c.OnWorkBegin = nullptr;
            c.OnWork = nullptr;
            c.OnWorkEnd = nullptr;
            c.MaxBytes = 0;
            item = nullptr;
        }
    } reset{list, workItem_};
    for (int i = 0; i < Files.Count(); ++i) {
        if (Canceled()) break;
        Files.Current = i;
        TXDownloadFile& file = *Files.GetItem(i);
        // In mode 3 each file reports into its own step; otherwise all report into progress.
        workItem_ = SizeMode == 3 ? ProgressBeginStep(progress) : progress;
        if (!file.URL.empty()) {
            if (ToMemory || file.FileName.empty())
                DownloadToMemory(file);
            else
                DownloadToFile(file);
        }
        if (Canceled()) break;
        if (SizeMode == 3) ProgressDone(workItem_);
    }
    if (Canceled()) return;
    // An empty list counts as done; otherwise at least one entry must have arrived.
    bool anyDone = Files.Count() == 0;
    for (int i = 0; i < Files.Count() && !anyDone; ++i) anyDone = Files.GetItem(i)->Done;
    if (!anyDone) XError.SetFirstError(dlFailed, 0, "no file could be downloaded", InnerRaise);
    Finished = true;
    ProgressDone(progress);
    // At least one second, so the rate never divides by zero; 5,000,000 bytes in 10 s read as
    // 500.00.
    const int64_t seconds = std::max<int64_t>(1, (NowMs() - start) / 1000);
    // The summary counts what was received, whatever the size queries announced.
    if (form_) {
        form_->SetStatusText(SummaryText(DoneBytes, seconds));
        form_->SetSpeedText(SpeedText(static_cast<double>(DoneBytes) / (static_cast<double>(seconds) * 1000.0)));
    }
}

void TXCustomDownloadDialog::DownloadToMemory(TXDownloadFile& file)
{
    platform::THttpClient& list = *listClient_;
    list.MaxBytes = MaxMemoryBytes;
    file.Data.Clear();
    const platform::THttpResult r = list.Get(file.URL, [&file](const char* data, size_t size) {
        file.Data.WriteBuffer(data, static_cast<int64_t>(size));
        return true;
    });
    if (!r.Ok()) {
        file.Data.Clear();
        // A failed entry may be its own failure alone; a cancel ends the run all the same.
        if (SkipFailedFiles && r.Status != platform::THttpStatus::hsAborted && !Canceled()) {
            TransferFailed(r, false, false);
            ++FailedFiles;
            return;
        }
        // Otherwise the run fails here, and this error overwrites an earlier one.
        TransferFailed(r, true, true);
    }
    file.Data.SetPosition(0);
    // A size the query did not give is taken from what arrived.
    if (file.Size < 0) file.Size = file.Data.Size();
    file.Done = true;
}

void TXCustomDownloadDialog::DownloadToFile(TXDownloadFile& file)
{
    std::string name = file.FileName;
    if (!AskForFileName(name)) {
        // A refused name cancels the whole run with code 1.
        CancelByUser();
        return;
    }
    file.FileName = name;
    std::error_code ec;
    // A failure to make the folders is not reported here; saving into them then fails as the
    // file's error.
    fs::create_directories(fs::path(name).parent_path(), ec);
    if (ShowFileName && form_) form_->SetFileName(name);
    platform::THttpClient& list = *listClient_;
    list.MaxBytes = MaxFileBytes;
    platform::THttpResult result;
    bool transferred = false;
    // The old file stays until the new one is complete; no execute permission.
    const bool saved = SaveFileThroughTemp(name, 0644, [&](TStream& stream) {
        result = list.Get(file.URL, [&stream](const char* data, size_t size) {
            stream.WriteBuffer(data, static_cast<int64_t>(size));
            return true;
        });
        transferred = true;
        return result.Ok();
    });
    if (!saved) {
        // A failed transfer is recorded as such and raises. A failed write (sink) or any other
        // failed save is recorded as the file's error.
        if (transferred && !result.Ok() && result.Status != platform::THttpStatus::hsSink)
            TransferFailed(result, true, true);
        XError.SetError(dlFileError, 0, name, InnerRaise);
    }
    file.Done = true;
}

void TXCustomDownloadDialog::Finish(TXProgressItem* progress)
{
    if (form_) form_->FinishProgress(true);
    ProgressDone(progress);
}

// --- work events ---

void TXCustomDownloadDialog::WorkBegin(int64_t announced)
{
    const TXDownloadFile* file = Files.Current < Files.Count() ? Files.GetItem(Files.Current) : nullptr;
    // The transfer's own length counts over what the size query said.
    if (file != nullptr && announced > 0) TotalBytes += announced - std::max<int64_t>(0, file->Size);
    FileSize = std::max<int64_t>(0, announced);
    FileBytes = 0;
    received_ = 0;
}

void TXCustomDownloadDialog::Work(int64_t position)
{
    received_ = position;
    // An answer longer than announced: the total grows with what arrives.
    TotalBytes = std::max(TotalBytes, DoneBytes + position);
    // The window's events (Cancel among them) are delivered at every piece.
    if (form_) form_->ProcessMessages();
    if (Canceled()) return;
    const int64_t now = NowMs();
    const int64_t elapsed = now - lastTickMs_;
    // Events within the same millisecond are skipped, keeping the rate's divisor positive.
    if (elapsed <= 0) return;
    const TXWorkFigures f =
        WorkFigures(position, LastPosition, elapsed, ExactProgress, TotalBytes, DoneBytes, FileSize);
    LastPosition = position;
    lastTickMs_ = now;
    if (ExactProgress) {
        if (form_) form_->SetStatusText(StatusText(f.RemainingSeconds, DoneBytes + position, TotalBytes, f.Percent));
    } else {
        // Without exact progress the status text is left alone and only the file's bytes are
        // noted.
        FileBytes = position;
    }
    ProgressSetPercent(workItem_, static_cast<uint8_t>(std::clamp(f.Percent, 0, 100)));
    if (form_) form_->SetSpeedText(SpeedText(f.Speed));
}

void TXCustomDownloadDialog::WorkEnd()
{
    LastPosition = 0;
    // The finished transfer's bytes join DoneBytes, so the next file's positions count on from
    // there.
    DoneBytes += received_;
    received_ = 0;
}

TXWorkFigures TXCustomDownloadDialog::WorkFigures(int64_t position, int64_t lastPosition, int64_t elapsedMs,
                                                  bool exact, int64_t totalBytes, int64_t doneBytes, int64_t fileSize)
{
    TXWorkFigures f;
    if (elapsedMs <= 0) return f;
    // Bytes per millisecond equal KB/s on a base of 1000.
    f.Speed = static_cast<double>(position - lastPosition) / static_cast<double>(elapsedMs);
    // A zero rate is replaced by 7, which keeps the division below finite.
    if (f.Speed == 0) f.Speed = 7.0;
    if (exact) {
        const double left = static_cast<double>(totalBytes - doneBytes - position);
        // Bytes left / 1024 / rate: 2,048,000 bytes left at a rate of 100 give 20 seconds.
        f.RemainingSeconds = std::max<int64_t>(0, std::llround(left / 1024.0 / f.Speed));
        // Percent of the whole: 500 done plus 250 now, of 1000, gives 75.
        f.Percent = totalBytes == 0 ? 0
                                    : static_cast<int32_t>(std::lround(static_cast<double>(doneBytes + position) /
                                                                       static_cast<double>(totalBytes) * 100.0));
    } else {
        // Percent of the current file only; 0 while its length is unknown.
        f.Percent = fileSize <= 0 ? 0
                                  : static_cast<int32_t>(std::lround(static_cast<double>(position) /
                                                                     static_cast<double>(fileSize) * 100.0));
    }
    f.Percent = std::clamp(f.Percent, 0, 100);
    return f;
}

// --- texts ---

std::string TXCustomDownloadDialog::SizeText(int64_t bytes) { return FormatKBOrMB(static_cast<double>(bytes), 900); }

std::string TXCustomDownloadDialog::DurationText(int64_t seconds) const
{
    return FormatDuration(seconds, HourWord, MinuteWord, SecondWord);
}

std::string TXCustomDownloadDialog::StatusText(int64_t remainingSeconds, int64_t doneBytes, int64_t totalBytes,
                                               int32_t percent) const
{
    // The language's format receives time left, done size, total size and percent, in that order.
    return SafeFormat(StatusFormat, DurationText(remainingSeconds), SizeText(doneBytes), SizeText(totalBytes),
                      std::to_string(percent) + "%");
}

std::string TXCustomDownloadDialog::SpeedText(double speed) const
{
    return SafeFormat(SpeedFormat, SafeFormat("%0.2f", speed));
}

std::string TXCustomDownloadDialog::SummaryText(int64_t totalBytes, int64_t seconds) const
{
    return SafeFormat(Lg.Txt(xkey::DownloadSummary), SizeText(totalBytes), DurationText(seconds));
}
