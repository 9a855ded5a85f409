/*
 * Runs a download that first asks query servers by HTTP POST what is newer, loads their tagged
 * answer into ReplyFiler, and only then fetches the update files that answer lists and applies
 * them in Finish. QuerySizes walks the usable servers in order. When none of them answers, it
 * refreshes the server list once from the default servers and the current ones, then tries again.
 * ReplyFiler's TimeStamp is saved before the run and before each query, and is put back whenever
 * no data arrived, so the next run asks again. The default server list is built once from encoded
 * entries and kept for the rest of the process.
 */
#include "ui/XCgiDownloadDialog.h"

#include <cmath>
#include <vector>

#include "foundation/XDigitCodec.h"
#include "foundation/XErrors.h"
#include "foundation/XTagCgi.h"
#include "foundation/XTagDates.h"
#include "foundation/XTagFiler.h"
#include "foundation/XTagHelpers.h"
#include "platform/HttpClient.h"

QB_IMPLEMENT_CLASS(TXCgiDownloadDialog, TXCustomDownloadDialog)

namespace {

// The default servers' domains and the server-list path, kept encoded.
constexpr const char* kDefaultServers[] = {
    "016100610056015301570162016601410156014500560145017001410155016001540145",
    "016100620056015301570162016601410156014500560145017001410155016001540145",
    "016100630056015301570162016601410156014500560145017001410155016001540145",
    "016100640056015301570162016601410156014500560145017001410155016001540145",
};
constexpr const char* kServerListPath = "00570143014701510055014201510156005701630145016201660145016201630056014301470151";

// Two dates equal within a millisecond are the same.
constexpr double kOneMillisecond = 1.0 / 86400000.0;

// Copies the fields into the vector form that the HTTP client's Post takes.
std::vector<std::string> Lines(const TStringList& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
    return lines;
}

// The addresses of the servers whose domain is a host name, the first MaxServerCount of them
// (a list kept in the settings is asked only as far as a fresh one would be).
std::vector<std::string> UsableServerURLs(const TXServerCollection& servers)
{
    std::vector<std::string> urls;
    // Servers that fail IsServerDomain are skipped and do not count toward the limit: if the
    // second entry is not a host name, the first, third and fourth make up the first three taken.
    for (int i = 0; i < servers.Count() && urls.size() < static_cast<size_t>(TXServerCollection::MaxServerCount); ++i)
        if (IsServerDomain(servers.GetItem(i)->Domain)) urls.push_back(servers.GetItem(i)->URL());
    return urls;
}

}  // namespace

bool ReadServerDate(const std::string& answer, TDateTime& date)
{
    // Only a CGI answer code of 1 counts. A missing or unreadable date or time part counts as 0,
    // so a date alone gives midnight of that day.
    date = 0;
    TXTagCgi cgi;
    cgi.Parse(answer);
    if (cgi.Code != 1) return false;
    TDateTime day = 0, time = 0;
    if (!TagStrToDate(ReadTagRaw("date", cgi.Data, 1), day)) day = 0;
    if (!TagStrToTime(ReadTagRaw("time", cgi.Data, 1), time)) time = 0;
    date = day + time;
    return true;
}

TXServerCollection& DefaultServers()
{
    // As a static local, the list is built only once, on the first call.
    static TXServerCollection* servers = [] {
        auto* s = new TXServerCollection;  // lives as long as the process
        for (const char* encoded : kDefaultServers) s->AddServer(encoded);
        return s;
    }();
    return *servers;
}

std::string ServerListPath() { return OctDecode(kServerListPath); }

TXCgiDownloadDialog::TXCgiDownloadDialog(TComponent* owner) : TXCustomDownloadDialog(owner)
{
    ToMemory = true;
    // One item's file that cannot be fetched leaves that item as it was; the others go on.
    SkipFailedFiles = true;
    AskFileName = false;
    OverwritePrompt = false;
    CanOpen = false;
    CloseWhenDone = true;
}

void TXCgiDownloadDialog::Download(const std::string& fileNames, const std::string& urls,
                                   const std::string& counterName)
{
    // The stamp is saved because QueryServer overwrites it with the server's date. An
    // xeServerError ending, such as "nothing newer" or "nothing to download", keeps the new date.
    runStamp_ = ReplyFiler != nullptr ? ReplyFiler->TimeStamp : 0;
    TXCustomDownloadDialog::Download(fileNames, urls, counterName);
    // A run that failed, or left files behind, keeps the date of the data the program really
    // has, so the next run asks again.
    if (ReplyFiler != nullptr && ((DownloadResult != 0 && DownloadResult != xeServerError) || FailedFiles > 0))
        ReplyFiler->TimeStamp = runStamp_;
}

void TXCgiDownloadDialog::PrepareClients()
{
    TXCustomDownloadDialog::PrepareClients();
    // The flag is cleared here so that it reports only a server-list refresh made during this run.
    ServersChanged = false;
}

bool TXCgiDownloadDialog::PostFields(platform::THttpClient& client, const std::string& url, const TStringList& fields,
                                     std::string& reply)
{
    // The cap of MaxAnswerBytes applies only to this POST; the value goes back to 0 afterwards for
    // later transfers on the same client.
    client.MaxBytes = MaxAnswerBytes;
    const platform::THttpResult r = client.Post(url, Lines(fields), reply);
    client.MaxBytes = 0;
    if (!r.Ok()) TransferFailed(r, false, false);
    return r.Ok();
}

bool TXCgiDownloadDialog::QueryServer()
{
    if (ReplyFiler == nullptr) return false;
    bool result = false;
    const TDateTime previousStamp = ReplyFiler->TimeStamp;
    // Any exception raised inside the query ends it with a false result, and the old stamp is put
    // back.
    try {
        ReplyFiler->BaseURL = CurrentServer;
        platform::THttpClient& client = ListClient();
        client.HandleRedirects = false;
        if (PingFirst) {
            std::string reply;
            if (!PostFields(client, CurrentServer + QueryPath, PingFields, reply)) return false;
            TDateTime serverDate = 0;
            if (!ReadServerDate(reply, serverDate)) XError.SetError(dlFailed, 0, "no date answer", InnerRaise);
            const TDateTime stamp = ReplyFiler->TimeStamp;
            // With a stored stamp of 10:00:00.000 and a server date half a millisecond later, the
            // dates count as equal, so the run is cancelled as nothing newer. Both dates must be
            // nonzero for this test to apply.
            if (stamp != 0 && serverDate != 0 && serverDate <= stamp + kOneMillisecond) {
                SetCanceled(true);
                XError.SetError(xeServerError, 0, "nothing newer", InnerRaise);
            }
            // The stamp takes the server's date before the main query, so loaded data carries that
            // date.
            ReplyFiler->TimeStamp = serverDate;
        }
        if (!Canceled()) {
            std::string reply;
            if (!PostFields(client, CurrentServer + QueryPath, QueryFields, reply)) {
                ReplyFiler->TimeStamp = previousStamp;
                return false;
            }
            if (LoadCgiAnswer(*ReplyFiler, reply, ReplyFiler->Mode)) {
                Files.Clear();
                // An answer can load yet carry the server's error code; that cancels the run and
                // raises the error.
                if (XError.GetCode() == xeServerError) {
                    SetCanceled(true);
                    XError.RaiseError();
                }
                if (DownloadUpdates) {
                    result = ReplyFiler->CollectUpdateFiles(Files, InnerRaise);
                    // An update answer that lists no files cancels with xeServerError, and
                    // Download keeps the new stamp for that error.
                    if (Files.Count() == 0) {
                        SetCanceled(true);
                        XError.SetError(xeServerError, 0, "nothing to download", InnerRaise);
                    }
                } else {
                    // The answer is loaded: this server answered.
                    result = true;
                }
            }
        }
    } catch (const std::exception&) {
    }
    // The date belongs to data that arrived: a failed query keeps the old one.
    if (!result) ReplyFiler->TimeStamp = previousStamp;
    return result;
}

bool TXCgiDownloadDialog::RefreshServerList()
{
    // An answer is read aside and takes the place of Servers only when it names at least one
    // usable server.
    TXServerCollection fresh;
    TXServerTagFiler filer;
    filer.Attach(&fresh);
    auto client = MakeClient();
    client->HandleRedirects = false;
    // The default servers come first, then the usable entries of the current list.
    std::vector<std::string> urls = UsableServerURLs(DefaultServers());
    for (const std::string& url : UsableServerURLs(Servers)) urls.push_back(url);
    const std::string path = ServerListPath();
    for (size_t i = 0; i < urls.size(); ++i) {
        if (Canceled()) return false;
        std::string reply;
        try {
            if (!PostFields(*client, urls[i] + path, ServerListFields, reply)) continue;
            // A server's error answer (-1) lists no servers.
            if (LoadCgiAnswer(filer, reply, flmReplace) && XError.GetCode() != xeServerError) {
                // When the list loads but keeps no usable server, the error is recorded and the
                // next server is asked.
                if (fresh.KeepUsable() == 0) {
                    XError.SetFirstError(dlFailed, 0, "the server list names no usable server", false);
                    continue;
                }
                // Servers takes the fresh list, and ServersChanged tells the caller that the list
                // was replaced.
                Servers.Assign(&fresh);
                ServersChanged = true;
                return true;
            }
        } catch (const std::exception&) {
        }
    }
    return false;
}

void TXCgiDownloadDialog::QuerySizes()
{
    bool answered = false;
    // Pass 0 tries the current list. Pass 1 runs only when pass 0 found no answer: it first
    // replaces the list from the servers' own list and stops if that fails.
    for (int pass = 0; pass < 2 && !answered; ++pass) {
        if (pass == 1) {
            if (Canceled()) return;
            if (!RefreshServerList()) break;
        }
        std::vector<std::string> urls = UsableServerURLs(Servers);
        for (const std::string& url : urls) {
            if (Canceled()) return;
            CurrentServer = url;
            if (QueryServer()) {
                answered = true;
                break;
            }
        }
        if (Canceled()) return;
    }
    if (Canceled()) return;
    if (!answered) XError.SetError(dlFailed, 0, "no query server answered", InnerRaise);
    // Only update downloads go on to the base query for file sizes; a plain query is finished once
    // its answer is loaded.
    if (DownloadUpdates)
        TXCustomDownloadDialog::QuerySizes();
    else
        Finished = true;
}

void TXCgiDownloadDialog::Finish(TXProgressItem* progress)
{
    // A cancelled run applies nothing. Otherwise the downloaded files are applied to ReplyFiler's
    // data before the base Finish runs, a failed apply raises its error, and Files is emptied.
    if (Canceled()) return;
    if (ReplyFiler != nullptr && !ReplyFiler->ApplyUpdateFiles(Files, InnerRaise)) XError.RaiseError();
    Files.Clear();
    TXCustomDownloadDialog::Finish(progress);
}
