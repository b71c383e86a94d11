// The server's side of pose replication: every frame, each client gets one batch with the poses
// of the transforms it holds copies of that are due, each whole or relative to the last pose the
// client acknowledged, and at a rate that falls with the distance from the client's player. A
// pose the client holds already is not sent again; one it may have lost is, until acknowledged.
#pragma once

#include "net/net_types.h"
#include "net/network_writer.h"
#include "net/pose_codec.h"

#include <cstdint>
#include <map>
#include <vector>

namespace qs::net {

class NetworkConnection;
class NetworkTransform;
class ReplicatedObject;
struct PoseAckMessage;

struct PoseRateSettings {
    float fullRateDistance = 24;  // metres from a client's player within which poses come at their own rate
    float slowerEvery = 16;       // metres further for each step down: every 2, 3 ... 8 send intervals
};

class PoseSender {
public:
    PoseRateSettings rate;

    // The transforms of a spawned object, and when it stops.
    void Add(NetworkTransform& transform);
    void Remove(NetworkTransform& transform);
    // A connection started or stopped holding a copy of `object`.
    void Enter(ConnectionId connection, ReplicatedObject& object);
    void Leave(ConnectionId connection, ReplicatedObject& object);
    void RemoveConnection(ConnectionId connection);
    void Clear();
    void OnAck(ConnectionId connection, const PoseAckMessage& ack);
    // Sends each of `connections` (ready, not the host's own) its batch of what is due at `now`.
    void Send(const std::vector<NetworkConnection*>& connections, double now);

    // The rate tier (0 .. MAX_RATE_TIER) of a transform this far from a client's player.
    std::uint8_t TierAt(float distance) const;

private:
    static constexpr std::uint8_t MAX_BASELINE_AGE = 30;  // batches; the client keeps 32 poses per transform
    static constexpr std::size_t HISTORY = 64;             // batches whose contents wait for an acknowledgement
    static constexpr std::size_t BATCH_BYTES = 1000;       // of entries, so a batch stays within one datagram

    struct Source {
        NetworkTransform* transform;
        NetId netId;
        std::uint8_t component;
        std::uint32_t slot;
        std::uint32_t generation;  // of the slot, so a reused slot is never taken for its old transform
    };
    // What one client holds of one transform.
    struct Held {
        std::uint32_t generation = 0;
        bool present = false;  // the client holds a copy of the object
        bool hasBaseline = false;
        std::uint16_t since = 0;  // the first batch since the client got its copy: older ones built nothing
        std::uint16_t baselineSeq = 0;
        QuantizedPose baseline, lastSent;
        double lastSentAt = -1e9;
    };
    struct SentEntry {
        std::uint32_t slot, generation;
        QuantizedPose pose;
    };
    struct SentBatch {
        std::uint16_t seq = 0;
        bool waiting = false;
        std::vector<SentEntry> entries;
    };
    struct Link {
        std::uint16_t nextSeq = 1;
        std::vector<Held> held;  // by slot
        SentBatch history[HISTORY];
        Held& At(std::uint32_t slot) {
            if (slot >= held.size()) held.resize(slot + 1);
            return held[slot];
        }
    };
    static bool Due(double interval, double lastSent, double now);
    void Reset(ConnectionId connection, ReplicatedObject& object, bool present);
    void Promote(Link& link, std::uint16_t seq);

    std::vector<Source> _sources;  // ascending (netId, component): the order entries travel in
    std::vector<std::uint32_t> _generations;  // by slot
    std::vector<std::uint32_t> _freeSlots;
    std::vector<QuantizedPose> _current;  // this frame's pose by slot
    std::vector<bool> _currentValid;
    std::map<ConnectionId, Link> _links;
    NetworkWriter _entries;
};

}  // namespace qs::net
