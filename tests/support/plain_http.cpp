#include "support/plain_http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace qs::test {
namespace {

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

PlainHttpAnswer PlainHttpExchange(std::uint16_t port, const std::string& request, int timeoutMs) {
    PlainHttpAnswer answer;
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (s >= 0) ::close(s);
        return answer;
    }
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string text;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{s, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(s);
    const std::size_t split = text.find("\r\n\r\n");
    if (text.rfind("HTTP/1.1 ", 0) != 0 || split == std::string::npos) return answer;
    answer.status = std::atoi(text.c_str() + 9);
    answer.headers = text.substr(0, split);
    answer.body = text.substr(split + 4);
    return answer;
}

PlainHttpAnswer PlainHttpGet(std::uint16_t port, const std::string& path) {
    return PlainHttpExchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

RecordingHttpServer::RecordingHttpServer() {
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(_listener, 16) != 0 ||
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::pipe2(_wake, O_CLOEXEC) != 0)
        std::abort();
    _port = ntohs(a.sin_port);
    _thread = std::thread([this] { Run(); });
}

RecordingHttpServer::~RecordingHttpServer() {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(_wake[1], &byte, 1);
    _thread.join();
    ::close(_listener);
    ::close(_wake[0]);
    ::close(_wake[1]);
}

std::vector<RecordedRequest> RecordingHttpServer::Requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

bool RecordingHttpServer::WaitFor(const std::function<bool(const std::vector<RecordedRequest>&)>& done, int timeoutMs) const {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(_requests); });
}

void RecordingHttpServer::Run() {
    for (;;) {
        pollfd fds[2] = {{_listener, POLLIN, 0}, {_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || fds[1].revents) return;
        const int c = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        std::string text;
        char buffer[4096];
        std::size_t need = std::string::npos;
        while (need == std::string::npos || text.size() < need) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
            if (const std::size_t split = text.find("\r\n\r\n"); split != std::string::npos && need == std::string::npos) {
                std::size_t length = 0;
                if (const std::size_t at = text.find("Content-Length: "); at != std::string::npos && at < split)
                    length = std::strtoul(text.c_str() + at + 16, nullptr, 10);
                need = split + 4 + length;
            }
        }
        RecordedRequest r;
        const std::size_t sp1 = text.find(' '), sp2 = text.find(' ', sp1 + 1), split = text.find("\r\n\r\n");
        if (sp1 != std::string::npos && sp2 != std::string::npos && split != std::string::npos) {
            r.method = text.substr(0, sp1);
            r.path = text.substr(sp1 + 1, sp2 - sp1 - 1);
            r.body = text.substr(split + 4);
        }
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
        ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(c);
        {
            std::lock_guard lock(_mutex);
            _requests.push_back(std::move(r));
        }
        _changed.notify_all();
    }
}

}  // namespace qs::test
