// What the server allows each connection, so that one misbehaving or hostile peer cannot lock
// players out, swell the server or flood its log. Defaults suit a small game on a LAN.
#pragma once

namespace qs::net {

struct ConnectionLimits {
    int maxPlayers = 16;                 // authenticated connections at once; newcomers past it are refused
    int maxPending = 8;                  // connections not yet authenticated, in all
    int maxPendingPerAddress = 3;        // ... from one address; the oldest of them makes room for a newer one
    double authenticationTimeout = 5;    // seconds a new connection has to authenticate
    double refusalDelay = 1;             // seconds a refused or misbehaving newcomer stays before it is closed
    int messagesPerSecond = 600;         // per authenticated connection; more are dropped
    int pendingMessagesPerSecond = 10;   // per connection that has not authenticated yet
    int commandsPerSecond = 120;         // remote calls per connection
    int strikesBeforeClose = 3;          // seconds in a row over a limit after which the connection is closed
    int logLinesPerSecond = 5;           // lines one connection may cause before they are only counted
};

}  // namespace qs::net
