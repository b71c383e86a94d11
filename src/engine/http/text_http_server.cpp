#include "engine/http/text_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace qs::http {
namespace {

void WriteAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 2000) <= 0) return;  // a reader that stopped reading is let go
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

std::string Answer(int code, const char* reason, const std::string& type, const std::string& body, bool head) {
    std::string out = "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    if (!head) out += body;
    return out;
}

}  // namespace

TextHttpServer::~TextHttpServer() { Stop(); }

bool TextHttpServer::Start(const TextHttpServerSettings& settings, std::string& error) {
    Stop();
    _settings = settings;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(settings.port);
    if (::inet_pton(AF_INET, settings.address.c_str(), &a.sin_addr) != 1) {
        error = "'" + settings.address + "' is not an IPv4 address";
        return false;
    }
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    if (s >= 0) ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 16) != 0 ||
        ::pipe2(_wake, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        if (s >= 0) ::close(s);
        return false;
    }
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    _port = ntohs(a.sin_port);
    _listener = s;
    _thread = std::thread([this] { Run(); });
    return true;
}

void TextHttpServer::Stop() {
    if (_listener < 0) return;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(_wake[1], &byte, 1);
    if (_thread.joinable()) _thread.join();
    ::close(_listener);
    ::close(_wake[0]);
    ::close(_wake[1]);
    _listener = -1;
    _wake[0] = _wake[1] = -1;
}

void TextHttpServer::Publish(std::string text) {
    std::lock_guard lock(_mutex);
    _text = std::move(text);
}

void TextHttpServer::Run() {
    for (;;) {
        pollfd fds[2] = {{_listener, POLLIN, 0}, {_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int client = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Serve(client);
        ::close(client);
    }
}

void TextHttpServer::Serve(int client) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::duration<double>(_settings.requestTimeout);
    std::string request;
    char buffer[2048];
    // Only the request line and headers matter; a body, if any, is never read.
    while (request.find("\r\n\r\n") == std::string::npos && request.find("\n\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        pollfd p{client, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<std::size_t>(n));
        if (request.size() > _settings.maxRequestBytes) {
            WriteAll(client, Answer(431, "Request Header Fields Too Large", "text/plain", "request too large\n", false));
            return;
        }
    }
    const std::size_t lineEnd = request.find_first_of("\r\n");
    const std::string line = request.substr(0, lineEnd);
    const std::size_t sp1 = line.find(' '), sp2 = line.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) {
        WriteAll(client, Answer(400, "Bad Request", "text/plain", "bad request\n", false));
        return;
    }
    const std::string method = line.substr(0, sp1);
    std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    if (const std::size_t q = target.find('?'); q != std::string::npos) target.resize(q);
    const bool head = method == "HEAD";
    if (method != "GET" && !head) {
        WriteAll(client, Answer(405, "Method Not Allowed", "text/plain", "only GET\n", false));
        return;
    }
    if (target != _settings.path) {
        WriteAll(client, Answer(404, "Not Found", "text/plain", "not found; try " + _settings.path + "\n", head));
        return;
    }
    std::string text;
    {
        std::lock_guard lock(_mutex);
        text = _text;
    }
    WriteAll(client, Answer(200, "OK", _settings.contentType, text, head));
    ++_served;
}

}  // namespace qs::http
