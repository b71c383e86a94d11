/*
 * Answers TLS requests on loopback from a table of scripted routes. The constructor makes the keys
 * and certificates, opens the listening socket and starts the acceptor thread, which hands each
 * connection to a Serve thread of its own. Routes, recorded requests, open sockets and the stop
 * flag are shared under _mutex; _changed wakes both tests waiting for a request and answers
 * waiting out a pause. Serve copies its route under the lock and writes without it, so a slow
 * answer holds up no other. StepUntilAnswered belongs to the client's side and alternates frames
 * with short waits.
 */
#include "support/https_test_server.h"

#include "engine/http/http_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace qs::test {
namespace {

// Reports the oldest entry in the calling thread's OpenSSL error queue and takes it off the queue.
[[noreturn]] void Fail(const std::string& what) {
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    throw std::runtime_error("HttpsTestServer: " + what + ": " + text);
}

// The context names issuer and subject because values such as "hash" and "keyid:always" are
// computed from those certificates. X509_add_ext stores a copy, so the extension made here is
// still ours to free.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext || !X509_add_ext(cert, ext, -1)) Fail(std::string("extension ") + value);
    X509_EXTENSION_free(ext);
}

// A certificate for `key`, signed by `issuerKey` (itself when `issuer` is null).
X509* MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool ca, long serial) {
    X509* cert = X509_new();
    // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Both times are offsets in seconds from now: valid since an hour ago, and for 2 * 24 * 3600 =
    // 172800 seconds to come.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 2 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quarrystead tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A self-signed certificate is its own signer, so its subject name must be complete before it
    // is copied as the issuer name.
    X509* signer = issuer ? issuer : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    // The hash is taken over the public key, which therefore has to be set already.
    AddExtension(cert, signer, NID_subject_key_identifier, "hash");
    if (ca) {
        AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // Copies the signer's subject key identifier, so the CA certificate must already carry
        // one.
        AddExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
        AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert, signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        // Clients match an address in a URL against IP entries and a host name against DNS
        // entries, so each form needs its own.
        AddExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    // Signing comes last because the signature covers every field and extension set above; a
    // change after it would break verification.
    if (!X509_sign(cert, issuerKey, EVP_sha256())) Fail("signing a certificate");
    return cert;
}

// Statuses not listed still get a phrase, so a route may use any number.
const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// The cast matters: std::tolower is undefined for negative char values other than EOF.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Owns the OpenSSL objects. The free functions accept null, so a set that was only partly made
// when the constructor threw is released too. The context holds its own references to the
// certificate and key.
struct HttpsTestServer::Tls {
    EVP_PKEY* caKey = nullptr;
    X509* caCert = nullptr;
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    SSL_CTX* ctx = nullptr;
    ~Tls() {
        SSL_CTX_free(ctx);
        X509_free(cert);
        EVP_PKEY_free(key);
        X509_free(caCert);
        EVP_PKEY_free(caKey);
    }
};

HttpsTestServer::HttpsTestServer() : _tls(std::make_unique<Tls>()) {
    // A client that gives up mid-answer must not end the test process through SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    auto& t = *_tls;
    t.caKey = EVP_EC_gen("P-256");
    t.key = EVP_EC_gen("P-256");
    if (!t.caKey || !t.key) Fail("making keys");
    t.caCert = MakeCertificate(t.caKey, "Quarrystead test CA", nullptr, t.caKey, true, 1);
    // The CA comes first because its name, key identifier and key go into this one. Serials 1 and
    // 2 differ since one issuer may not use a serial twice.
    t.cert = MakeCertificate(t.key, "127.0.0.1", t.caCert, t.caKey, false, 2);

    _caFile = (_dir.path() / "test-ca.pem").string();
    FILE* f = std::fopen(_caFile.c_str(), "w");
    if (!f) throw std::runtime_error("HttpsTestServer: cannot write " + _caFile);
    PEM_write_X509(f, t.caCert);
    std::fclose(f);

    t.ctx = SSL_CTX_new(TLS_server_method());
    // Loading the key after the certificate also makes OpenSSL check that the two belong together.
    if (!t.ctx || SSL_CTX_use_certificate(t.ctx, t.cert) != 1 || SSL_CTX_use_PrivateKey(t.ctx, t.key) != 1)
        Fail("setting up TLS");

    _listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname below reads the choice back into addr.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (_listen < 0 || ::bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(_listen, 64) != 0 ||
        ::getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || ::pipe2(_wake, O_CLOEXEC) != 0)
        throw std::runtime_error("HttpsTestServer: cannot listen on 127.0.0.1");
    _port = ntohs(addr.sin_port);
    // Started last: the loop uses the sockets, the wake pipe and the TLS context, and a throw
    // further up leaves no thread to join.
    _acceptor = std::thread([this] { AcceptLoop(); });
}

HttpsTestServer::~HttpsTestServer() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        // Makes blocked reads and writes in Serve return. The descriptors are only shut down here;
        // each Serve thread closes its own.
        for (int fd : _connections) ::shutdown(fd, SHUT_RDWR);
    }
    _changed.notify_all();
    const char byte = 0;
    [[maybe_unused]] auto written = ::write(_wake[1], &byte, 1);
    // The acceptor is the only thread that adds to _servers, so once it is joined the list can be
    // walked without the lock.
    _acceptor.join();
    for (auto& t : _servers) t.join();
    ::close(_listen);
    ::close(_wake[0]);
    ::close(_wake[1]);
}

// Replaces an earlier route for the same path. A request already being answered keeps the copy it
// took.
void HttpsTestServer::Route(const std::string& path, TestRoute route) {
    std::lock_guard lock(_mutex);
    _routes[path] = std::move(route);
}

std::string HttpsTestServer::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(_port) + path;
}

std::vector<ReceivedRequest> HttpsTestServer::Requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

int HttpsTestServer::Count(const std::string& path) const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(std::count_if(_requests.begin(), _requests.end(), [&](auto& r) { return r.path == path; }));
}

// Counts from the server's start, not from this call. Serve records a request before answering it,
// so true does not mean that the answer has gone out.
bool HttpsTestServer::WaitForRequests(const std::string& path, int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, timeout, [&] {
        return std::count_if(_requests.begin(), _requests.end(), [&](auto& r) { return r.path == path; }) >= count;
    });
}

// True when the whole interval passed, false as soon as the server stops. Notifications for new
// requests wake it, but the predicate sends it back to wait.
bool HttpsTestServer::WaitUnlessStopped(std::chrono::milliseconds interval) {
    std::unique_lock lock(_mutex);
    return !_changed.wait_for(lock, interval, [this] { return _stopping; });
}

void HttpsTestServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{_listen, POLLIN, 0}, {_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        // Checked before the listening socket, so stopping wins over a connection that arrives at
        // the same time.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(_mutex);
        // The destructor may have swept _connections between accept4 and this lock, and would then
        // never shut this socket down. Otherwise the socket is listed before the sweep can run.
        if (_stopping) {
            ::close(fd);
            return;
        }
        _connections.push_back(fd);
        _servers.emplace_back([this, fd] { Serve(fd); });
    }
}

void HttpsTestServer::Serve(int fd) {
    SSL* ssl = SSL_new(_tls->ctx);
    SSL_set_fd(ssl, fd);
    // Erasing and closing happen under one lock: a closed number can be reused by the next accept,
    // and the destructor must not shut down a stranger's socket. SSL_free does not close a
    // descriptor given through SSL_set_fd.
    auto finish = [&] {
        SSL_free(ssl);
        std::lock_guard lock(_mutex);
        std::erase(_connections, fd);
        ::close(fd);
    };
    if (SSL_accept(ssl) != 1) {  // a client that does not trust us hangs up here
        finish();
        return;
    }
    std::string in;
    char buf[4096];
    std::size_t headerEnd;
    // Searches the whole buffer after each read, so a blank line split over two reads is found.
    // The last read may already bring part of the body.
    while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos) {
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0 || in.size() > 64 * 1024) {
            finish();
            return;
        }
        in.append(buf, static_cast<std::size_t>(n));
    }
    ReceivedRequest request;
    {
        const std::string head = in.substr(0, headerEnd);
        const auto lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from 4.
        // A query string stays part of the path and must match the route exactly.
        const auto s1 = first.find(' '), s2 = first.find(' ', s1 + 1);
        request.method = first.substr(0, s1);
        request.path = first.substr(s1 + 1, s2 - s1 - 1);
        std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            auto end = head.find("\r\n", pos);
            // The last header has no line break of its own, because head was cut just before the
            // blank line.
            if (end == std::string::npos) end = head.size();
            const std::string line = head.substr(pos, end - pos);
            const auto colon = line.find(':');
            if (colon != std::string::npos) {
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                // A repeated header keeps its last value.
                request.headers[Lower(line.substr(0, colon))] = value;
            }
            pos = end + 2;
        }
    }
    request.body = in.substr(headerEnd + 4);
    if (auto it = request.headers.find("content-length"); it != request.headers.end()) {
        const std::size_t want = std::stoul(it->second);
        while (request.body.size() < want) {
            const int n = SSL_read(ssl, buf, sizeof buf);
            // A client that hangs up early is still recorded, with the shorter body.
            if (n <= 0) break;
            request.body.append(buf, static_cast<std::size_t>(n));
        }
    }
    TestRoute route{.status = 404, .body = "not found", .contentType = "text/plain"};
    {
        std::lock_guard lock(_mutex);
        if (auto it = _routes.find(request.path); it != _routes.end()) route = it->second;
        _requests.push_back(request);
    }
    // Sent before any answer, so a test can also wait for a request to a route that hangs.
    _changed.notify_all();

    if (route.behaviour == TestRoute::Hang) {
        while (WaitUnlessStopped(std::chrono::milliseconds(1000))) {
        }
        finish();
        return;
    }
    // A huge size overrides both the body and trickling.
    const std::size_t size = route.hugeBytes > 0 ? route.hugeBytes : route.body.size();
    const std::string length = route.announceLength ? "\r\nContent-Length: " + std::to_string(size) : "";
    const std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + Reason(route.status) +
                             "\r\nContent-Type: " + route.contentType + length + "\r\nConnection: close\r\n\r\n";
    bool ok = SSL_write(ssl, head.data(), static_cast<int>(head.size())) > 0;
    if (route.hugeBytes > 0) {
        const std::string filler(64 * 1024, 'x');
        // One 64 KiB block is reused, so the full size is never held in memory: 100000 bytes go
        // out as 65536 and then 34464.
        for (std::size_t sent = 0; ok && sent < size; sent += filler.size()) {
            const std::size_t n = std::min(filler.size(), size - sent);
            ok = SSL_write(ssl, filler.data(), static_cast<int>(n)) > 0;
        }
    } else if (route.behaviour == TestRoute::Trickle) {
        // With 20 bytes and trickleBytes 8 the writes are 8, 8 and 4, with a pause after the first
        // two only. A stop during a pause clears ok and ends the answer.
        for (std::size_t sent = 0; ok && sent < size; sent += route.trickleBytes) {
            const std::size_t n = std::min(route.trickleBytes, size - sent);
            ok = SSL_write(ssl, route.body.data() + sent, static_cast<int>(n)) > 0 &&
                 (sent + n >= size || WaitUnlessStopped(route.trickleInterval));
        }
    } else if (size > 0) {
        ok = SSL_write(ssl, route.body.data(), static_cast<int>(size)) > 0;
    }
    // Sends the TLS close notice, which tells a client without a Content-Length that the body is
    // complete. It is skipped after a failed write, when OpenSSL does not allow it.
    if (ok) SSL_shutdown(ssl);
    finish();
}

bool StepUntilAnswered(Runtime& runtime, const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto& client = http::HttpClient::Of(runtime);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        runtime.Step(FRAME);
        // Tested after each frame and before the deadline, so even a zero timeout gets one frame
        // and one check.
        if (done()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        client.WaitForResult(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                                      std::chrono::milliseconds(50)));
    }
}

}  // namespace qs::test
