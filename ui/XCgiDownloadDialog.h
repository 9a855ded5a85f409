// TXCgiDownloadDialog: asks the query servers for new data. It posts form fields to a CGI
// path on one server after the other until one answers; optionally it first asks the
// server's data date and stops when that is not newer than what the program has; a tag
// filer merges the answer into the caller's objects; with DownloadUpdates the files the
// merged items need are downloaded into memory and the filer applies them at the end. When
// no server answers, the built-in default servers are asked for a fresh server list (the
// Servers collection is then marked changed, also when the run fails) and the servers are
// tried once more. Only servers whose domain is a host name are asked (IsServerDomain), at
// most MaxServerCount of them; a server list answer keeps its usable names only, and one
// that names none is refused (Servers stays as it was).
//
// DownloadResult: 0 new data downloaded and applied; -1 nothing newer, a server's error
// answer or nothing to download (XError holds -1); other values are failures (1000: no
// server answered). The filer's time stamp moves to the server's date only with data that
// arrived: a failed query puts the previous stamp back, and so does a failed run.
//
// Ownership: owns its field lists and Servers; ReplyFiler belongs to the caller. GUI thread.
#pragma once

#include <string>

#include "foundation/XServerList.h"
#include "foundation/XStringList.h"
#include "ui/XDownloadDialog.h"

class TXTagFiler;

class TXCgiDownloadDialog : public TXCustomDownloadDialog {
    QB_DECLARE_CLASS(TXCgiDownloadDialog)
public:
    explicit TXCgiDownloadDialog(TComponent* owner = nullptr);

    std::string CurrentServer;
    bool PingFirst = false;
    bool DownloadUpdates = false;
    TStringList ServerListFields;
    TXServerCollection Servers;
    // Set when a refresh replaced Servers (the caller copies the list back then).
    bool ServersChanged = false;
    std::string QueryPath;
    TStringList QueryFields;
    TStringList PingFields;
    TXTagFiler* ReplyFiler = nullptr;

    void Download(const std::string& fileNames, const std::string& urls, const std::string& counterName) override;
    void PrepareClients() override;
    void QuerySizes() override;
    void Finish(TXProgressItem* progress) override;

    // Asks CurrentServer (date first with PingFirst, then the data). True when its answer
    // was loaded (and, with DownloadUpdates, named files to download).
    virtual bool QueryServer();
    // Asks the default servers, then those in Servers, for a server list; true when one
    // answered (Servers then holds it and is marked changed).
    virtual bool RefreshServerList();

private:
    // POSTs fields to url through client with the answer limit; the answer in reply.
    bool PostFields(platform::THttpClient& client, const std::string& url, const TStringList& fields,
                    std::string& reply);
    TDateTime runStamp_ = 0;
};

// The date of a server's data from its answer to the date query: true for an answer with
// code 1; its "date" and "time" (dd.mm.yyyy and hh:nn) added, each 0 when it does not read.
bool ReadServerDate(const std::string& answer, TDateTime& date);

// The built-in default servers (made on first use); tests may replace their entries.
TXServerCollection& DefaultServers();
// The path of the server-list query on a server.
std::string ServerListPath();
