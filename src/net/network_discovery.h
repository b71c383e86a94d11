// LAN discovery: a server advertises itself by answering search requests on a UDP port; a
// searching client broadcasts requests and collects the answers. An answer carries the server's
// URI (the address a client connects to) and a random 64-bit server id chosen when the server
// starts advertising, so repeated answers of one server are recognisably the same server.
// The byte layout is in FORMAT.md.
#pragma once

#include "engine/component.h"
#include "engine/event.h"
#include "engine/log.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace qs::net {

struct DiscoverySettings {
    std::uint16_t port = 47777;                     // UDP port servers listen on for requests
    std::string broadcastAddress = "255.255.255.255";  // where requests go (127.255.255.255 in tests)
    // Server: the IPv4 address the advertising socket listens on; empty for every address. Bound
    // to one address, a server hears requests sent to that address only, not broadcasts.
    std::string bindAddress;
    float requestInterval = 1.0f;                   // seconds between two requests while searching
    // A server answers one source address at most this often (a burst of as many, then a steady
    // rate), so a flood of requests, spoofed or not, cannot turn it into a UDP amplifier.
    float answersPerSecond = 4.0f;
    std::size_t maxAnswerAddresses = 1024;  // source addresses remembered for that limit; requests from more wait
};

struct ServerResponse {
    std::string endpoint;    // the answer's sender, "ip:port"
    std::string uri;         // "quarrystead://host:port"
    std::string host;        // host part of the URI
    std::uint16_t port = 0;  // game port of the URI
    std::int64_t serverId = 0;
};

// The wire form of requests and answers, kept apart from the sockets so it can be tested alone.
namespace discovery_wire {
std::vector<std::uint8_t> EncodeRequest();
bool IsRequest(std::span<const std::uint8_t> datagram);
std::vector<std::uint8_t> EncodeAnswer(std::int64_t serverId, const std::string& uri);
// Parses an answer from `senderIp`; an empty host in the URI means "the sender". Nothing when malformed.
std::optional<ServerResponse> DecodeAnswer(std::span<const std::uint8_t> datagram, const std::string& senderIp,
                                           std::uint16_t senderPort);
}  // namespace discovery_wire

class NetworkDiscovery : public Component {
public:
    DiscoverySettings settings;

    // Server: answer requests, advertising `gamePort` (and `host`, empty: the address the
    // searcher sees the answer come from). False with a log line when the port cannot be opened.
    bool AdvertiseServer(std::uint16_t gamePort, const std::string& host = "");
    void StopAdvertising();
    bool isAdvertising() const { return _serverSocket >= 0; }
    std::int64_t serverId() const { return _serverId; }

    // Client: broadcast requests every `requestInterval` seconds until stopped.
    bool StartDiscovery();
    void StopDiscovery();
    bool isDiscovering() const { return _clientSocket >= 0; }
    // The local UDP port answers come back to while searching; 0 when not searching.
    std::uint16_t searchPort() const;

    Event<const ServerResponse&> onServerFound;

    void Update() override;
    void OnDestroy() override;

private:
    // Answers owed to one source address: a token bucket refilled at `answersPerSecond`.
    struct AnswerBudget {
        double tokens = 0;
        double updatedAt = 0;  // real seconds
    };
    bool MayAnswer(std::uint32_t address);
    void ServeRequests();
    void ReadAnswers();
    void SendRequest();

    int _serverSocket = -1;
    int _clientSocket = -1;
    std::int64_t _serverId = 0;
    std::string _answerUri;
    std::vector<std::uint8_t> _answer;
    std::unordered_map<std::uint32_t, AnswerBudget> _answerBudgets;  // by IPv4 source address
    double _nextRequest = 0;
    // Malformed answers come from whoever sends to the search port: their lines are a peer's,
    // a few a second and then a count.
    LogSource _answerLog{"LAN discovery answers"};
};

}  // namespace qs::net
