#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <optional>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/IdleHook.h"

namespace platform {

namespace {

constexpr int kWaitSliceMs = 50;

enum TMethod { kHead, kGet, kPost };

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != 0; ++i) {
        if (i >= s.size()) return false;
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool Is2xx(long code) { return code >= 200 && code <= 299; }

std::string TrimBlanks(std::string value)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!value.empty() && blank(value.back())) value.pop_back();
    size_t start = 0;
    while (start < value.size() && blank(value[start])) ++start;
    return value.substr(start);
}

// True when every Content-Length value (a header may hold a comma list) is a decimal number
// of digits only and all of them are the same number. The library reads "12abc" as 12 and
// "0x3e8" as 0, so the check is ours. No value at all is fine.
bool LengthsAgree(const std::vector<std::string>& values)
{
    int64_t first = -1;
    for (const std::string& value : values) {
        size_t start = 0;
        for (;;) {
            const size_t comma = value.find(',', start);
            const std::string part = TrimBlanks(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (part.empty() || part.size() > 18) return false;
            int64_t n = 0;
            for (char c : part) {
                if (c < '0' || c > '9') return false;
                n = n * 10 + (c - '0');
            }
            if (first >= 0 && n != first) return false;
            first = n;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    return true;
}
bool IsRedirectCode(long code) { return code == 301 || code == 302 || code == 303 || code == 307 || code == 308; }

// Removes every occurrence of secret from text.
std::string Scrub(std::string text, const std::string& secret)
{
    if (secret.empty()) return text;
    for (size_t p = text.find(secret); p != std::string::npos; p = text.find(secret, p))
        text.replace(p, secret.size(), "***");
    return text;
}

struct TEasy {
    CURL* handle = curl_easy_init();
    curl_slist* resolve = nullptr;
    ~TEasy()
    {
        if (handle != nullptr) curl_easy_cleanup(handle);
        curl_slist_free_all(resolve);
    }
};

}  // namespace

struct THttpClient::TTransfer {
    THttpClient* client = nullptr;
    std::string url;
    int method = kGet;
    std::string form;
    const THttpSink* sink = nullptr;
    CURL* easy = nullptr;
    // What the callbacks found.
    bool began = false;
    bool statusFail = false;
    bool tooLarge = false;
    bool sinkFail = false;
    bool aborted = false;
    std::string callbackError;
    int64_t received = 0;
    int64_t announced = -1;
    long code = 0;
    std::string location;  // of the last answer's header
    // The Content-Length values of the answer being read, as they came.
    std::vector<std::string> lengths;
    bool badLength = false;
};

namespace {

size_t WriteCallback(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<THttpClient::TTransfer*>(user);
    const size_t bytes = size * count;
    try {
        if (!t.began) {
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.code);
            if (!Is2xx(t.code)) {
                t.statusFail = true;
                return 0;
            }
            if (!LengthsAgree(t.lengths)) {
                t.badLength = true;
                return 0;
            }
            curl_off_t length = -1;
            curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            t.announced = length;
            if (t.client->MaxBytes > 0 && length > t.client->MaxBytes) {
                t.tooLarge = true;
                return 0;
            }
            t.began = true;
            if (t.client->OnWorkBegin) t.client->OnWorkBegin(t.announced);
        }
        if (t.client->MaxBytes > 0 && static_cast<int64_t>(bytes) > t.client->MaxBytes - t.received) {
            t.tooLarge = true;
            return 0;
        }
        if (t.sink != nullptr && *t.sink && !(*t.sink)(data, bytes)) {
            t.sinkFail = true;
            return 0;
        }
        t.received += static_cast<int64_t>(bytes);
        if (t.client->OnWork) t.client->OnWork(t.received);
    } catch (const std::exception& e) {
        t.sinkFail = true;
        t.callbackError = e.what();
        return 0;
    } catch (...) {
        t.sinkFail = true;
        t.callbackError = "unknown exception in a work event";
        return 0;
    }
    if (t.client->AbortRequested()) {
        t.aborted = true;
        return 0;
    }
    return bytes;
}

// Keeps the Location header of the answer being read (a new status line starts afresh).
size_t HeaderCallback(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<THttpClient::TTransfer*>(user);
    const size_t bytes = size * count;
    std::string line(data, bytes);
    if (line.rfind("HTTP/", 0) == 0) {
        t.location.clear();
        t.lengths.clear();
    }
    if (StartsWithNoCase(line, "content-length:")) t.lengths.push_back(TrimBlanks(line.substr(15)));
    if (line.size() > 9 && StartsWithNoCase(line, "location:")) {
        std::string value = line.substr(9);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.pop_back();
        t.location = value;
    }
    return bytes;
}

// location taken relative to base; empty when it does not make an address.
std::string ResolveLocation(const std::string& base, const std::string& location)
{
    if (location.empty()) return std::string();
    CURLU* u = curl_url();
    std::string result;
    if (u != nullptr && curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) {
        char* full = nullptr;
        if (curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK && full != nullptr) result = full;
        curl_free(full);
    }
    curl_url_cleanup(u);
    return result;
}

// Whether url (an address ResolveLocation made) carries user information ("user:password@"
// before the host); when it does, shown is url without it.
bool CarriesUserInfo(const std::string& url, std::string& shown)
{
    CURLU* u = curl_url();
    bool carries = false;
    if (u != nullptr && curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS}) {
            char* value = nullptr;
            if (curl_url_get(u, part, &value, 0) == CURLUE_OK) carries = true;
            curl_free(value);
        }
        if (carries) {
            curl_url_set(u, CURLUPART_USER, nullptr, 0);
            curl_url_set(u, CURLUPART_PASSWORD, nullptr, 0);
            curl_url_set(u, CURLUPART_OPTIONS, nullptr, 0);
            char* full = nullptr;
            shown = curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK && full != nullptr ? full : "";
            curl_free(full);
        }
    }
    curl_url_cleanup(u);
    return carries;
}

}  // namespace

THttpClient::THttpClient()
{
    GlobalInit();
    multi_ = curl_multi_init();
}

THttpClient::~THttpClient()
{
    if (multi_ != nullptr) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

bool THttpClient::IsHttpUrl(const std::string& url)
{
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

std::string THttpClient::Escape(const std::string& s)
{
    GlobalInit();
    char* e = curl_easy_escape(nullptr, s.data(), static_cast<int>(s.size()));
    std::string r = e != nullptr ? e : "";
    curl_free(e);
    return r;
}

std::string THttpClient::EncodeForm(const std::vector<std::string>& fields)
{
    std::string out;
    auto escape = [](const std::string& s) { return Escape(s); };
    for (const std::string& line : fields) {
        const size_t eq = line.find('=');
        const std::string name = eq == std::string::npos ? line : line.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (!out.empty()) out += '&';
        out += escape(name) + "=" + escape(value);
    }
    return out;
}

void THttpClient::Abort() { abort_ = true; }

THttpResult THttpClient::Head(const std::string& url) { return Perform(url, kHead, std::string(), THttpSink()); }

THttpResult THttpClient::Get(const std::string& url, const THttpSink& sink) { return Perform(url, kGet, std::string(), sink); }

THttpResult THttpClient::GetString(const std::string& url, std::string& body)
{
    body.clear();
    return Get(url, [&body](const char* data, size_t size) {
        body.append(data, size);
        return true;
    });
}

THttpResult THttpClient::Post(const std::string& url, const std::vector<std::string>& fields, std::string& body)
{
    body.clear();
    return Perform(url, kPost, EncodeForm(fields), [&body](const char* data, size_t size) {
        body.append(data, size);
        return true;
    });
}

THttpResult THttpClient::Perform(const std::string& url, int method, const std::string& form, const THttpSink& sink)
{
    THttpResult result;
    result.Url = url;
    if (busy_) {
        result.Status = THttpStatus::hsNetwork;
        result.Error = "another request of this client is in progress";
        return result;
    }
    busy_ = true;
    abort_ = false;
    TTransfer t;
    t.client = this;
    t.url = url;
    t.method = method;
    t.form = form;
    t.sink = &sink;
    for (int hops = 0;; ++hops) {
        result = PerformOnce(t);
        if (result.Status != THttpStatus::hsRedirect || result.Location.empty()) break;
        // A target with a user name or password would hand those to the new host as its
        // login: never followed, never offered, and not repeated in the result.
        std::string shown;
        if (CarriesUserInfo(result.Location, shown)) {
            result.Status = THttpStatus::hsBadUrl;
            result.Location = shown;
            result.Error = "a redirect to an address with a user name or password: " + shown;
            break;
        }
        bool follow = HandleRedirects;
        try {
            if (OnRedirect) follow = OnRedirect(result.Location, result.Code);
        } catch (...) {
            follow = false;
        }
        if (!follow) break;
        if (hops >= MaxRedirects) {
            result.Error = "too many redirects";
            break;
        }
        // A form sent with 301, 302 or 303 is followed by a plain GET, as browsers do.
        if (t.method == kPost && result.Code != 307 && result.Code != 308) t.method = kGet;
        t.url = result.Location;
    }
    busy_ = false;
    return result;
}

THttpResult THttpClient::PerformOnce(TTransfer& t)
{
    THttpResult result;
    result.Url = t.url;
    t.began = t.statusFail = t.tooLarge = t.sinkFail = t.aborted = t.badLength = false;
    t.lengths.clear();
    t.callbackError.clear();
    t.received = 0;
    t.announced = -1;
    t.code = 0;
    if (!IsHttpUrl(t.url)) {
        result.Status = THttpStatus::hsBadUrl;
        result.Error = "not an http or https address: " + t.url;
        return result;
    }
    if (abort_) {
        result.Status = THttpStatus::hsAborted;
        result.Error = "aborted";
        return result;
    }
    TEasy easy;
    if (easy.handle == nullptr || multi_ == nullptr) {
        result.Status = THttpStatus::hsNetwork;
        result.Error = "the HTTP library could not be initialised";
        return result;
    }
    CURL* h = easy.handle;
    t.easy = h;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, UserAgent.c_str());
    if (!Referer.empty()) curl_easy_setopt(h, CURLOPT_REFERER, Referer.c_str());
    // An empty proxy text switches off every proxy, the environment's too.
    curl_easy_setopt(h, CURLOPT_PROXY, Proxy.Host.c_str());
    if (!Proxy.Host.empty()) {
        curl_easy_setopt(h, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        if (Proxy.Port > 0) curl_easy_setopt(h, CURLOPT_PROXYPORT, static_cast<long>(Proxy.Port));
        if (!Proxy.User.empty() || !Proxy.Password.empty()) {
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, Proxy.User.c_str());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, Proxy.Password.c_str());
        }
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeoutMs));
    if (StallTimeoutMs > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>((StallTimeoutMs + 999) / 1000));
    }
    if (TotalTimeoutMs > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(TotalTimeoutMs));
    for (const std::string& entry : ConnectTo) easy.resolve = curl_slist_append(easy.resolve, entry.c_str());
    if (easy.resolve != nullptr) curl_easy_setopt(h, CURLOPT_CONNECT_TO, easy.resolve);
    if (t.method == kHead) {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (t.method == kPost) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.form.size()));
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, t.form.c_str());
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    t.location.clear();

    CURLM* multi = static_cast<CURLM*>(multi_);
    curl_multi_add_handle(multi, h);
    CURLcode done = CURLE_OK;
    bool finished = false;
    bool answerLate = false;
    std::optional<std::chrono::steady_clock::time_point> sent;
    for (;;) {
        int running = 0;
        const CURLMcode mc = curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
                done = msg->data.result;
                finished = true;
            }
        }
        if (finished || mc != CURLM_OK) {
            if (mc != CURLM_OK && !finished) done = CURLE_RECV_ERROR;
            break;
        }
        if (abort_ || t.aborted) break;
        if (AnswerTimeoutMs > 0) {
            // The library counts the bytes of the request it has written to the connection.
            long requestBytes = 0;
            if (!sent && curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &requestBytes) == CURLE_OK && requestBytes > 0)
                sent = std::chrono::steady_clock::now();
            if (sent && std::chrono::steady_clock::now() - *sent >= std::chrono::milliseconds(AnswerTimeoutMs)) {
                answerLate = true;
                break;
            }
        }
        curl_multi_poll(multi, nullptr, 0, kWaitSliceMs, nullptr);
        CallIdleHook();
        if (abort_) break;
    }
    curl_multi_remove_handle(multi, h);

    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &t.code);
    result.Code = t.code;
    curl_off_t length = -1;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    result.ContentLength = length;
    result.Received = t.received;

    if (answerLate && !abort_ && !t.aborted) {
        result.Status = THttpStatus::hsNetwork;
        result.CurlCode = static_cast<int>(CURLE_OPERATION_TIMEDOUT);
        result.Error = "no answer within " + std::to_string(AnswerTimeoutMs) + " ms of the request";
        return result;
    }
    if (!finished || abort_ || t.aborted) {
        result.Status = THttpStatus::hsAborted;
        result.Error = "aborted";
        return result;
    }
    if (t.tooLarge) {
        result.Status = THttpStatus::hsTooLarge;
        result.Error = "the answer exceeds " + std::to_string(MaxBytes) + " bytes";
        return result;
    }
    if (t.sinkFail) {
        result.Status = THttpStatus::hsSink;
        result.Error = t.callbackError.empty() ? "the data could not be stored" : t.callbackError;
        return result;
    }
    // A 2xx answer whose length does not read as one number is not taken, whatever the
    // library made of it: nothing of its body counts.
    if (Is2xx(t.code) && (t.badLength || !LengthsAgree(t.lengths))) {
        result.Status = THttpStatus::hsNetwork;
        result.ContentLength = -1;
        result.Error = "the answer's length is malformed";
        return result;
    }
    if (done == CURLE_OK || t.statusFail) {
        const std::string target = IsRedirectCode(t.code) ? ResolveLocation(t.url, t.location) : std::string();
        if (!target.empty()) {
            result.Status = THttpStatus::hsRedirect;
            result.Location = target;
            result.Error = "redirected to " + result.Location;
            return result;
        }
        if (!Is2xx(t.code)) {
            result.Status = THttpStatus::hsStatus;
            result.Error = "the server answered " + std::to_string(t.code);
            return result;
        }
    }
    if (done != CURLE_OK) {
        result.Status = THttpStatus::hsNetwork;
        result.CurlCode = static_cast<int>(done);
        std::string text = errorBuffer[0] != 0 ? errorBuffer : curl_easy_strerror(done);
        result.Error = Scrub(std::move(text), Proxy.Password);
        return result;
    }
    if (t.method != kHead && length >= 0 && t.received != length) {
        result.Status = THttpStatus::hsNetwork;
        result.Error = "the answer was cut short";
        return result;
    }
    if (t.method != kHead) {
        try {
            if (!t.began && OnWorkBegin) OnWorkBegin(length);
            if (OnWorkEnd) OnWorkEnd();
        } catch (...) {
            result.Status = THttpStatus::hsSink;
            result.Error = "a work event failed";
        }
    }
    return result;
}

}  // namespace platform
