// The HTTP client of the online services, on libcurl's multi interface: HEAD, GET (into a
// sink or into memory) and POST of "name=value" lines as a url-encoded form.
//
// - Every request carries UserAgent and Referer. Only "http" and "https" addresses are
//   fetched, also after a redirect.
// - Redirects: a 3xx answer with a Location is offered to OnRedirect (when set); it says
//   whether to follow. Without a handler HandleRedirects decides. A redirect not followed
//   fails with hsRedirect and the target in Location; its body is never delivered. A
//   target that carries user information ("http://user:password@host/") is refused before
//   it is offered: hsBadUrl, with the target less that information in Location and Error.
// - Proxy: Proxy.Host empty means no proxy at all; the environment's http_proxy and its
//   relatives never apply. No error text holds the proxy password.
// - A body is delivered only for a 2xx answer; any other status fails with hsStatus. A
//   transfer is complete only when the whole announced length arrived (else hsNetwork). A
//   Content-Length that is not all digits, or two that differ, fails it too (hsNetwork).
//   MaxBytes (0: none) bounds what a transfer may deliver; beyond it: hsTooLarge.
// - Waiting: at most 50 ms at a time, the idle hook (IdleHook.h) between the waits and the
//   work events. Abort(), from the hook or a work event, ends the transfer (hsAborted).
// - ConnectTo: "host:port:address:port" entries that send the connections for a host and
//   port elsewhere (tests point the query servers' names at 127.0.0.1).
//
// GUI thread; one request at a time per client. Failures: the result's Status and Error;
// nothing throws out of a request (exceptions of the callbacks are caught and end it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct THttpProxy {
    std::string Host;  // empty: no proxy
    int Port = 0;
    std::string User;
    std::string Password;
};

enum class THttpStatus {
    hsOk,
    hsAborted,   // Abort() was called
    hsBadUrl,    // not an http or https address
    hsRedirect,  // a redirect that was not followed (or too many of them)
    hsStatus,    // the server answered outside 2xx
    hsTooLarge,  // more than MaxBytes
    hsSink,      // the sink refused the data
    hsNetwork,   // connection, time-out, a cut body, a protocol failure
};

struct THttpResult {
    THttpStatus Status = THttpStatus::hsOk;
    long Code = 0;               // the last HTTP status (0 when none arrived)
    int64_t ContentLength = -1;  // as the last answer announced it; -1 when it did not
    int64_t Received = 0;        // body bytes delivered
    std::string Location;        // target of a redirect not followed
    std::string Url;             // the address finally asked
    int CurlCode = 0;            // the library's code for hsNetwork
    std::string Error;           // what went wrong, for messages and logs

    bool Ok() const { return Status == THttpStatus::hsOk; }
};

// Receives the body in pieces; false stops the transfer (hsSink).
using THttpSink = std::function<bool(const char* data, size_t size)>;

class THttpClient {
public:
    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    std::string UserAgent;
    std::string Referer;
    THttpProxy Proxy;
    bool HandleRedirects = false;
    int MaxRedirects = 10;
    // Offered every redirect (location, status); true follows it.
    std::function<bool(const std::string& location, long status)> OnRedirect;
    int ConnectTimeoutMs = 30000;
    // A transfer that receives nothing for this long fails (0: no limit).
    int StallTimeoutMs = 60000;
    // A request that takes longer than this in all fails (0: no limit).
    int TotalTimeoutMs = 0;
    // A request whose answer is not complete this long after the request went out fails
    // (0: no limit). Unlike TotalTimeoutMs it does not count the time until the request is
    // sent (a loaded machine, a slow connection): the server had the whole time to answer.
    int AnswerTimeoutMs = 0;
    int64_t MaxBytes = 0;
    std::vector<std::string> ConnectTo;

    // Work events of the body of a 2xx answer: begin with the announced length (-1 when
    // none), each piece with the bytes so far, end after the last piece (not after a failure).
    std::function<void(int64_t announced)> OnWorkBegin;
    std::function<void(int64_t position)> OnWork;
    std::function<void()> OnWorkEnd;

    THttpResult Head(const std::string& url);
    THttpResult Get(const std::string& url, const THttpSink& sink);
    THttpResult GetString(const std::string& url, std::string& body);
    // fields: "name=value" lines (a line without "=" is a name with an empty value).
    THttpResult Post(const std::string& url, const std::vector<std::string>& fields, std::string& body);

    // Ends the request in progress; the next request starts afresh.
    void Abort();
    bool Busy() const { return busy_; }
    bool AbortRequested() const { return abort_; }

    // The url-encoded form of "name=value" lines.
    static std::string EncodeForm(const std::vector<std::string>& fields);
    // s with every byte but letters, digits and "-._~" %-encoded.
    static std::string Escape(const std::string& s);
    // True for an address that begins with "http://" or "https://", ignoring case.
    static bool IsHttpUrl(const std::string& url);

    // The state of one request, shared with the library's callbacks.
    struct TTransfer;

private:
    THttpResult Perform(const std::string& url, int method, const std::string& form, const THttpSink& sink);
    THttpResult PerformOnce(TTransfer& t);

    void* multi_ = nullptr;
    bool busy_ = false;
    bool abort_ = false;
};

}  // namespace platform
