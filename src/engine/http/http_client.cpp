#include "engine/http/http_client.h"

#include "engine/app_info.h"
#include "engine/runtime.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>

namespace qs::http {

const char* ToString(HttpOutcome outcome) {
    switch (outcome) {
        case HttpOutcome::Completed: return "completed";
        case HttpOutcome::NetworkError: return "network error";
        case HttpOutcome::Timeout: return "timeout";
        case HttpOutcome::TooLarge: return "too large";
        case HttpOutcome::Refused: return "refused";
    }
    return "unknown";
}

struct Inbox;

// What the worker and the main thread share about one request. The worker alone touches the curl
// parts; the main thread alone touches `done` and `delivered`; `cancelled` is the one crossing.
struct HttpRequestState {
    HttpRequest request;
    std::function<void(const HttpResult&)> done;
    HttpResult result;
    std::atomic<bool> cancelled{false};
    bool delivered = false;
    std::weak_ptr<Inbox> inbox;  // to wake the worker on cancel

    // The client's settings as they were at Send, so the worker never reads them while changed.
    bool allowPlainHttp = false;
    int maxRedirects = 0;
    std::string caFile;

    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string statusLine;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

// Requests handed to the worker. Outlives the worker only as long as a handle still points at it.
struct Inbox {
    std::mutex mutex;
    std::vector<std::shared_ptr<HttpRequestState>> incoming;
    bool closed = false;
    CURLM* multi = nullptr;  // guarded by mutex for wake-ups from other threads

    void Wake() {
        // Holding the lock through the wake-up keeps the worker's destructor from closing the
        // inbox and freeing multi in between.
        std::lock_guard lock(mutex);
        if (!closed && multi) curl_multi_wakeup(multi);
    }
};

namespace {

std::once_flag curlInit;

// "http://127.0.0.1:PORT" and nothing before the path that could name another host (a user
// part, a backslash), so the request cannot leave the machine.
bool IsLoopbackHttpUrl(const std::string& url) {
    constexpr std::string_view prefix = "http://127.0.0.1:";
    if (url.compare(0, prefix.size(), prefix) != 0) return false;
    std::size_t i = prefix.size(), digits = 0;
    while (i < url.size() && url[i] >= '0' && url[i] <= '9' && digits < 6) ++i, ++digits;
    if (digits == 0 || digits > 5 || (i < url.size() && url[i] != '/')) return false;
    return url.find_first_of("@\\ ") == std::string::npos;
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& s = *static_cast<HttpRequestState*>(user);
    const std::size_t n = size * count;
    // Checked before appending, so the body never grows past the cap: with a cap of 1000 and 900
    // bytes held, a chunk of 100 fits and one of 101 stops the transfer.
    if (s.result.body.size() + n > s.request.maxBodyBytes) {
        s.tooLarge = true;
        return 0;  // aborts the transfer with CURLE_WRITE_ERROR
    }
    s.result.body.append(data, n);
    return n;
}

// Keeps the last status line seen, so an error answer can be named by its reason phrase.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& s = *static_cast<HttpRequestState*>(user);
    const std::size_t n = size * count;
    std::string line(data, n);
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        s.statusLine = line;
    }
    return n;
}

// Adds the extra CA file to the store curl already filled from the system's, so both are trusted.
CURLcode AddExtraCa(CURL*, void* sslContext, void* user) {
    const auto& path = *static_cast<const std::string*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store || X509_STORE_load_file(store, path.c_str()) != 1) return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

// "HTTP/1.1 404 Not Found" -> "HTTP 404 Not Found".
std::string StatusError(long status, const std::string& statusLine) {
    std::string text = "HTTP " + std::to_string(status);
    const auto firstSpace = statusLine.find(' ');
    if (firstSpace != std::string::npos) {
        const auto secondSpace = statusLine.find(' ', firstSpace + 1);
        // In "HTTP/1.1 404 Not Found" the spaces found are at 8 and 12, so the phrase starts at
        // 13. An HTTP/2 line such as "HTTP/2 404 " has nothing after its second space and gives
        // just "HTTP 404".
        if (secondSpace != std::string::npos && secondSpace + 1 < statusLine.size())
            text += " " + statusLine.substr(secondSpace + 1);
    }
    return text;
}

}  // namespace

// ---- handle ----

HttpRequestHandle::HttpRequestHandle(std::shared_ptr<HttpRequestState> state) : _state(std::move(state)) {}

HttpRequestHandle& HttpRequestHandle::operator=(HttpRequestHandle&& other) noexcept {
    if (this != &other) {
        Cancel();
        _state = std::move(other._state);
    }
    return *this;
}

HttpRequestHandle::~HttpRequestHandle() { Cancel(); }

void HttpRequestHandle::Cancel() {
    if (!_state) return;
    // The flag is set before the wake-up so the worker finds it in DropCancelled. After delivery
    // there is nothing to stop, which lets a callback drop its own handle.
    if (!_state->delivered) {
        _state->cancelled = true;
        _state->done = nullptr;  // let go of whatever the callback holds at once
        if (auto inbox = _state->inbox.lock()) inbox->Wake();
    }
    _state.reset();
}

bool HttpRequestHandle::IsDone() const { return _state && _state->delivered; }

const HttpResult& HttpRequestHandle::Result() const {
    static const HttpResult none{HttpOutcome::Refused, 0, {}, "no request"};
    return _state ? _state->result : none;
}

// ---- worker ----

struct HttpClient::Worker {
    explicit Worker(HttpClient& owner) : owner(owner), inbox(std::make_shared<Inbox>()) {
        multi = curl_multi_init();
        inbox->multi = multi;
        thread = std::thread([this] { Run(); });
    }
    // Closing under the lock stops further wake-ups from handles, and the wake-up here ends a poll
    // in progress. The multi handle is freed only after the join, since Run still removes its
    // transfers from it on the way out.
    ~Worker() {
        {
            std::lock_guard lock(inbox->mutex);
            inbox->closed = true;
            curl_multi_wakeup(multi);
        }
        thread.join();
        {
            std::lock_guard lock(inbox->mutex);
            inbox->multi = nullptr;
        }
        curl_multi_cleanup(multi);
    }

    void Run() {
        std::vector<std::shared_ptr<HttpRequestState>> adds;
        for (;;) {
            bool stopping = false;
            {
                std::lock_guard lock(inbox->mutex);
                // Swapping empties the inbox in one step, so the lock is not held while curl sets
                // up the transfers.
                adds.swap(inbox->incoming);
                stopping = inbox->closed;
            }
            for (auto& s : adds) {
                // Begin fails for a request cancelled while queued or when curl gives no handle;
                // both still go through Finish, so the in-flight count comes down.
                if (!Begin(*s)) {
                    Finish(s);
                    continue;
                }
                active.push_back(std::move(s));
            }
            adds.clear();
            // Leaving only after the batch is begun puts every request with curl parts into
            // active, where the loop below can release them.
            if (stopping) break;
            DropCancelled();
            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
                if (m->msg != CURLMSG_DONE) continue;
                auto it = std::find_if(active.begin(), active.end(), [&](auto& s) { return s->easy == m->easy_handle; });
                if (it == active.end()) continue;
                auto s = *it;
                active.erase(it);
                // Complete reads the status from the easy handle, so it must come before End frees
                // it; the message m is no longer valid after End.
                Complete(*s, m->data.result);
                End(*s);
                Finish(s);
            }
            // Sleeps up to one second, less when a socket or curl's own timer needs attention. A
            // wake-up sent while the loop was busy makes this call return at once, so new or
            // cancelled requests are not left waiting.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& s : active) End(*s);  // the client is going away: nobody is left to tell
        active.clear();
    }

    bool Begin(HttpRequestState& s) {
        if (s.cancelled) return false;
        CURL* e = curl_easy_init();
        if (!e) {
            s.result = {HttpOutcome::NetworkError, 0, {}, "could not start a transfer"};
            return false;
        }
        s.easy = e;
        const char* protocols = s.allowPlainHttp ? "http,https" : "https";
        const auto ms = [](double seconds) { return static_cast<long>(std::max(1.0, seconds * 1000.0)); };
        curl_easy_setopt(e, CURLOPT_URL, s.request.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, s.maxRedirects > 0 ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(s.maxRedirects));
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms(s.request.timeout));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms(std::min(s.request.timeout, 10.0)));
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.request.maxBodyBytes));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_USERAGENT, ("Quarrystead/" + AppInfo::Version()).c_str());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s.errorText);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &s);
        if (!s.caFile.empty()) {
            curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
            curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &AddExtraCa);
            curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &s.caFile);
        }
        for (const auto& h : s.request.headers) s.headers = curl_slist_append(s.headers, h.c_str());
        if (s.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, s.headers);
        if (s.request.method == "POST" || s.request.method == "PUT") {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s.request.body.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, s.request.body.c_str());
            if (s.request.method == "PUT") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
        }
        curl_multi_add_handle(multi, e);
        return true;
    }

    void Complete(HttpRequestState& s, CURLcode code) {
        auto& r = s.result;
        if (code == CURLE_OK) {
            r.outcome = HttpOutcome::Completed;
            curl_easy_getinfo(s.easy, CURLINFO_RESPONSE_CODE, &r.status);
            // An answer such as 404 still counts as Completed; the status and this error text tell
            // it from a 2xx.
            if (r.status < 200 || r.status >= 300) r.error = StatusError(r.status, s.statusLine);
            return;
        }
        curl_easy_getinfo(s.easy, CURLINFO_RESPONSE_CODE, &r.status);
        const std::string detail = s.errorText[0] ? s.errorText : curl_easy_strerror(code);
        // Tested first because OnBody's abort comes back from curl as a plain write error, which
        // would otherwise be reported as a network error.
        if (s.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r.outcome = HttpOutcome::TooLarge;
            r.error = "body larger than " + std::to_string(s.request.maxBodyBytes) + " bytes";
            r.body.clear();
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            r.outcome = HttpOutcome::Timeout;
            r.error = detail;
        } else {
            r.outcome = HttpOutcome::NetworkError;
            r.error = detail;
        }
    }

    void DropCancelled() {
        for (std::size_t i = 0; i < active.size();) {
            if (!active[i]->cancelled) {
                ++i;
                continue;
            }
            auto s = active[i];
            active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
            End(*s);
            Finish(s);
        }
    }

    // Does nothing the second time, as both pointers are nulled. The easy handle leaves the multi
    // handle before it is cleaned up, and the header list goes last because curl does not copy it.
    void End(HttpRequestState& s) {
        if (s.easy) {
            curl_multi_remove_handle(multi, s.easy);
            curl_easy_cleanup(s.easy);
            s.easy = nullptr;
        }
        if (s.headers) {
            curl_slist_free_all(s.headers);
            s.headers = nullptr;
        }
    }

    void Finish(const std::shared_ptr<HttpRequestState>& s) { owner.Deliver(s); }

    HttpClient& owner;
    std::shared_ptr<Inbox> inbox;
    CURLM* multi = nullptr;
    std::vector<std::shared_ptr<HttpRequestState>> active;  // worker thread only
    std::thread thread;
};

// ---- client ----

HttpClient& HttpClient::Of(Runtime& runtime) {
    auto& client = runtime.Static<HttpClient>();
    client.Bind(runtime);
    return client;
}

HttpClient::HttpClient() {
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Members are destroyed in reverse order, which would take _mutex away while the worker could
// still call Deliver; resetting the worker first joins its thread while everything it uses exists.
HttpClient::~HttpClient() { _worker.reset(); }

void HttpClient::Bind(Runtime& runtime) { _runtime = &runtime; }

void HttpClient::Configure(HttpSettings settings) {
    _settings = std::move(settings);
    _caFileUsed.clear();
    if (_settings.caFile.empty()) return;
    if (std::ifstream(_settings.caFile).good()) {
        _caFileUsed = _settings.caFile;
    } else if (_runtime) {
        _runtime->log().Warning("HTTP: the CA file {} cannot be read; only the system's certificates are trusted",
                                _settings.caFile);
    }
}

HttpRequestHandle HttpClient::Get(const std::string& url, std::function<void(const HttpResult&)> done) {
    HttpRequest request;
    request.url = url;
    return Send(std::move(request), std::move(done));
}

HttpRequestHandle HttpClient::Send(HttpRequest request, std::function<void(const HttpResult&)> done) {
    auto s = std::make_shared<HttpRequestState>();
    s->request = std::move(request);
    s->done = std::move(done);
    s->allowPlainHttp = _settings.allowPlainHttp;
    s->maxRedirects = _settings.maxRedirects;
    s->caFile = _caFileUsed;
    {
        std::lock_guard lock(_mutex);
        ++_inFlight;
    }
    const bool https = StartsWithNoCase(s->request.url, "https://") && !s->request.loopbackHttp;
    const bool loopback = s->request.loopbackHttp && IsLoopbackHttpUrl(s->request.url);
    const bool http = (_settings.allowPlainHttp || loopback) && StartsWithNoCase(s->request.url, "http://");
    if (loopback) {
        s->allowPlainHttp = true;
        s->maxRedirects = 0;
    }
    const bool methodKnown = s->request.method == "GET" || s->request.method == "POST" || s->request.method == "PUT";
    if ((!https && !http) || !methodKnown) {
        s->result.outcome = HttpOutcome::Refused;
        s->result.error = !methodKnown ? "refused: method " + s->request.method + " is not supported"
                                       : s->request.loopbackHttp
                                             ? "refused: only http://127.0.0.1:PORT/... is asked, not '" + s->request.url + "'"
                                             : "refused: only https urls are fetched, not '" + s->request.url + "'";
        Deliver(s);
        return HttpRequestHandle(s);
    }
    if (!_worker) _worker = std::make_unique<Worker>(*this);
    s->inbox = _worker->inbox;
    {
        std::lock_guard lock(_worker->inbox->mutex);
        _worker->inbox->incoming.push_back(s);
        curl_multi_wakeup(_worker->multi);
    }
    return HttpRequestHandle(s);
}

// Any thread: hands the finished request to the main thread.
void HttpClient::Deliver(const std::shared_ptr<HttpRequestState>& state) {
    std::lock_guard lock(_mutex);  // counted and posted together, so a waiter that wakes finds it posted
    ++_waiting;
    _runtime->Post([this, state] {
        {
            // This lock ends before the callback runs, so the callback may call Send, which takes
            // the same mutex.
            std::lock_guard lock(_mutex);
            --_waiting;
            --_inFlight;
        }
        // Set before the callback, so a handle destroyed inside it sees a delivered request and
        // leaves it alone.
        state->delivered = true;
        if (state->cancelled) return;
        auto done = std::move(state->done);
        if (done) done(state->result);
    });
    _ready.notify_all();
}

std::size_t HttpClient::InFlight() const {
    std::lock_guard lock(_mutex);
    return _inFlight;
}

// Returns at once if a result is already posted, and the predicate absorbs spurious wake-ups. A
// cancelled request counts too, and nothing is delivered here: the posted action still has to run.
bool HttpClient::WaitForResult(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_mutex);
    return _ready.wait_for(lock, timeout, [this] { return _waiting > 0; });
}

}  // namespace qs::http
