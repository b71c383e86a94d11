#include "net/network_discovery.h"

#include "engine/runtime.h"
#include "net/network_reader.h"
#include "net/network_writer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <random>

namespace qs::net {
namespace {

constexpr std::uint8_t REQUEST_MAGIC[4] = {'Q', 'S', 'D', 'R'};
constexpr std::uint8_t ANSWER_MAGIC[4] = {'Q', 'S', 'D', 'A'};
constexpr std::uint16_t PROTOCOL_VERSION = 1;
constexpr std::uint32_t MAX_URI = 512;
constexpr const char* SCHEME = "quarrystead://";

// `address` empty: every address.
int OpenUdp(Log& log, bool broadcast, bool shared, std::uint16_t port, const std::string& address = "") {
    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) {
        log.Error("LAN discovery: cannot open a UDP socket: {}", std::strerror(errno));
        return -1;
    }
    // The options are set before bind because address reuse has to be in place when the port is
    // claimed.
    int one = 1;
    if (broadcast) ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    // Several servers on one machine all listen on the discovery port and all answer.
    if (shared) ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL, 0) | O_NONBLOCK);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0, used by the searching socket, lets the system choose a free port, which searchPort
    // reads back.
    a.sin_port = htons(port);
    if (!address.empty() && ::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
        log.Error("LAN discovery: bad bind address {}", address);
        ::close(s);
        return -1;
    }
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        log.Error("LAN discovery: cannot bind UDP port {}{}: {}", port, address.empty() ? "" : " on " + address,
                  std::strerror(errno));
        ::close(s);
        return -1;
    }
    return s;
}

std::string IpOf(const sockaddr_in& a) {
    char ip[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    return ip;
}

}  // namespace

namespace discovery_wire {

std::vector<std::uint8_t> EncodeRequest() {
    NetworkWriter w;
    w.WriteRaw(REQUEST_MAGIC);
    w.WriteNumber(PROTOCOL_VERSION);
    return w.Release();
}

// Accepts exactly the six bytes EncodeRequest writes: four of magic and two of version. A longer
// datagram fails AtEnd.
bool IsRequest(std::span<const std::uint8_t> d) {
    NetworkReader r(d);
    auto magic = r.ReadRaw(4);
    const auto version = r.ReadNumber<std::uint16_t>();
    // The reader's state is tested first, so the magic is compared only after all reads have
    // succeeded.
    return r.ok() && r.AtEnd() && std::memcmp(magic.data(), REQUEST_MAGIC, 4) == 0 && version == PROTOCOL_VERSION;
}

std::vector<std::uint8_t> EncodeAnswer(std::int64_t serverId, const std::string& uri) {
    NetworkWriter w;
    w.WriteRaw(ANSWER_MAGIC);
    w.WriteNumber(PROTOCOL_VERSION);
    w.WriteNumber(serverId);
    w.WriteString(uri);
    return w.Release();
}

std::optional<ServerResponse> DecodeAnswer(std::span<const std::uint8_t> d, const std::string& senderIp,
                                           std::uint16_t senderPort) {
    NetworkReader r(d, ReaderLimits{MAX_URI, 0});
    auto magic = r.ReadRaw(4);
    const auto version = r.ReadNumber<std::uint16_t>();
    ServerResponse out;
    out.serverId = r.ReadNumber<std::int64_t>();
    std::string uri = r.ReadString();
    if (r.failed() || !r.AtEnd() || std::memcmp(magic.data(), ANSWER_MAGIC, 4) != 0 || version != PROTOCOL_VERSION)
        return std::nullopt;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (uri.rfind(SCHEME, 0) != 0) return std::nullopt;
    const std::string rest = uri.substr(std::strlen(SCHEME));
    // The last colon separates the port. A URI without a port is refused, since there is no
    // default.
    const auto colon = rest.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    std::string host = rest.substr(0, colon);
    unsigned port = 0;
    const char* first = rest.data() + colon + 1;
    const char* last = rest.data() + rest.size();
    auto [end, ec] = std::from_chars(first, last, port);
    // The whole remainder must be a number: "7777x" stops early, an empty port gives an error, and
    // 70000 parses but exceeds 65535.
    if (ec != std::errc() || end != last || port == 0 || port > 65535) return std::nullopt;
    // Limits the host to letters, digits, dots and hyphens before it reaches listeners. An IPv6
    // literal fails here because of its brackets and colons.
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return std::nullopt;
    // A server that advertised no host, or the wildcard address, cannot name itself usefully, so
    // the address its answer came from stands in.
    if (host.empty() || host == "0.0.0.0") host = senderIp;
    out.host = host;
    out.port = static_cast<std::uint16_t>(port);
    // Rebuilt from the parsed parts, so it carries the substituted host and a plain port: "07777"
    // becomes "7777".
    out.uri = std::string(SCHEME) + host + ":" + std::to_string(port);
    // This is the port the answer was sent from, not the game port held in out.port.
    out.endpoint = senderIp + ":" + std::to_string(senderPort);
    return out;
}

}  // namespace discovery_wire

// Calling it again replaces the running advertisement with a new id and fresh budgets. The old
// socket is closed first, so a failed open leaves nothing advertised.
bool NetworkDiscovery::AdvertiseServer(std::uint16_t gamePort, const std::string& host) {
    StopAdvertising();
    _answerBudgets.clear();
    _serverSocket = OpenUdp(runtime().log(), false, true, settings.port, settings.bindAddress);
    if (_serverSocket < 0) return false;
    std::random_device rd;
    _serverId = static_cast<std::int64_t>((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    _answerUri = std::string(SCHEME) + host + ":" + std::to_string(gamePort);
    // Encoded once and reused for each request, so all answers of one advertising run carry the
    // same id and URI.
    _answer = discovery_wire::EncodeAnswer(_serverId, _answerUri);
    runtime().log().Info("Advertising on LAN discovery port {} as server {}", settings.port, _serverId);
    return true;
}

// May be called when nothing is advertised. The server id is kept, so serverId() still returns the
// last one afterwards.
void NetworkDiscovery::StopAdvertising() {
    if (_serverSocket >= 0) ::close(_serverSocket);
    _serverSocket = -1;
}

std::uint16_t NetworkDiscovery::searchPort() const {
    if (_clientSocket < 0) return 0;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(_clientSocket, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

bool NetworkDiscovery::StartDiscovery() {
    StopDiscovery();
    _clientSocket = OpenUdp(runtime().log(), true, false, 0);
    if (_clientSocket < 0) return false;
    _nextRequest = 0;
    SendRequest();
    return true;
}

void NetworkDiscovery::StopDiscovery() {
    if (_clientSocket >= 0) {
        ::close(_clientSocket);
        _answerLog.Close(runtime().log());
    }
    _clientSocket = -1;
}

void NetworkDiscovery::SendRequest() {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(settings.port);
    if (::inet_pton(AF_INET, settings.broadcastAddress.c_str(), &to.sin_addr) != 1) {
        runtime().log().Error("LAN discovery: bad broadcast address {}", settings.broadcastAddress);
        // A bad address would fail again at each interval, so the search ends here instead of
        // filling the log.
        StopDiscovery();
        return;
    }
    const auto request = discovery_wire::EncodeRequest();
    // A failed send is only a warning: the next request is still scheduled, so a search survives a
    // network that is down for a while.
    if (::sendto(_clientSocket, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
        runtime().log().Warning("LAN discovery: request to {} failed: {}", settings.broadcastAddress, std::strerror(errno));
    // Counted from now rather than from the previous due time, so a long frame is not followed by
    // a burst of late requests.
    _nextRequest = runtime().clock().realtimeSinceStartup() + settings.requestInterval;
}

void NetworkDiscovery::Update() {
    if (_serverSocket >= 0) ServeRequests();
    if (_clientSocket >= 0) {
        ReadAnswers();
        // The socket is checked again because an onServerFound listener may have stopped the
        // search during ReadAnswers.
        if (_clientSocket >= 0 && runtime().clock().realtimeSinceStartup() >= _nextRequest) SendRequest();
    }
}

// Spends one token of the address's budget, or returns false. At 4 answers per second, four
// requests at once pass and a fifth is refused; 0.25 seconds later one token is back.
bool NetworkDiscovery::MayAnswer(std::uint32_t address) {
    const double now = runtime().clock().realtimeSinceStartup();
    // At least one whole token must fit: at 0.5 per second a cap of 0.5 would never reach the 1 an
    // answer costs.
    const double burst = std::max(1.0, static_cast<double>(settings.answersPerSecond));
    auto refill = [&](AnswerBudget& b) {
        b.tokens = std::min(burst, b.tokens + (now - b.updatedAt) * settings.answersPerSecond);
        b.updatedAt = now;
    };
    auto it = _answerBudgets.find(address);
    if (it == _answerBudgets.end()) {
        // When full, forget the addresses whose budget is whole again: they are owed nothing.
        if (_answerBudgets.size() >= settings.maxAnswerAddresses)
            for (auto e = _answerBudgets.begin(); e != _answerBudgets.end();) {
                // Stored tokens date from the address's last request, so they are brought up to
                // now before the comparison. With a rate of 4, an entry left at 1 a second ago is
                // full and can go, since a new entry starts full too.
                refill(e->second);
                e = e->second.tokens >= burst ? _answerBudgets.erase(e) : std::next(e);
            }
        // Still full means all remembered addresses are partly spent. Refusing the newcomer keeps
        // the map bounded without resetting anyone's limit.
        if (_answerBudgets.size() >= settings.maxAnswerAddresses) return false;
        it = _answerBudgets.emplace(address, AnswerBudget{burst, now}).first;
    }
    refill(it->second);
    if (it->second.tokens < 1) return false;
    it->second.tokens -= 1;
    return true;
}

void NetworkDiscovery::ServeRequests() {
    // Larger than any valid request; a datagram cut to this size is still too long for IsRequest.
    std::uint8_t buf[512];
    for (int i = 0; i < 64; ++i) {  // a bounded share of each frame, whatever arrives
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(_serverSocket, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // The socket does not block, so an empty queue also ends the loop here. What the 64 rounds
        // leave waits for the next Update.
        if (n < 0) return;
        if (!discovery_wire::IsRequest({buf, static_cast<std::size_t>(n)})) continue;
        // Requests over the limit are ignored silently: a line each would flood the log instead.
        if (!MayAnswer(ntohl(from.sin_addr.s_addr))) continue;
        ::sendto(_serverSocket, _answer.data(), _answer.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
}

void NetworkDiscovery::ReadAnswers() {
    Log& log = runtime().log();
    const double now = runtime().clock().realtimeSinceStartup();
    _answerLog.Summarize(now, log);
    std::uint8_t buf[1024];
    for (int i = 0; i < 64; ++i) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(_clientSocket, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) return;
        auto answer = discovery_wire::DecodeAnswer({buf, static_cast<std::size_t>(n)}, IpOf(from), ntohs(from.sin_port));
        if (!answer) {
            LogSourceScope scope(log, _answerLog, now);
            log.Warning("LAN discovery: malformed answer from {} dropped", IpOf(from));
            continue;
        }
        onServerFound(*answer);
    }
}

void NetworkDiscovery::OnDestroy() {
    StopAdvertising();
    StopDiscovery();
}

}  // namespace qs::net
