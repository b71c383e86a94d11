// The client's side of pose replication: it reads the server's pose batches, keeps the last poses
// of every transform (the baselines later entries refer to), hands each newer pose to its
// NetworkTransform, and acknowledges what arrived once a frame.
#pragma once

#include "net/net_types.h"
#include "net/pose_codec.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

namespace qs {
class Log;
}

namespace qs::net {

class ReplicatedObject;
struct PoseAckMessage;
struct PoseBatchMessage;

class PoseReceiver {
public:
    using Resolver = std::function<ReplicatedObject*(NetId)>;

    // Applies a batch; false (with `error`) when it is malformed, after applying the entries
    // before the fault.
    bool OnBatch(const PoseBatchMessage& batch, const Resolver& resolve, const char*& error);
    // The object left this client: its poses go.
    void Forget(NetId netId);
    // What to acknowledge since the last call, if anything arrived.
    std::optional<PoseAckMessage> TakeAck();
    void Clear();

private:
    static constexpr std::size_t KEPT = 32;  // poses per transform: more than the server's oldest baseline
    static constexpr std::uint16_t STALE_BATCHES = 600;  // a transform of no known object is dropped this much later
    struct Kept {
        std::uint16_t seq = 0;
        bool valid = false;
        QuantizedPose pose;
    };
    struct Track {
        std::array<Kept, KEPT> kept{};
        std::size_t next = 0;
        std::uint16_t lastSeq = 0;  // of the newest pose, the one applied
        bool any = false;
        const Kept* Find(std::uint16_t seq) const;
    };
    void Acknowledge(std::uint16_t seq);
    void Prune(const Resolver& resolve);

    std::unordered_map<std::uint64_t, Track> _tracks;  // by net id << 8 | component
    std::uint16_t _latest = 0;
    std::uint32_t _earlier = 0;
    bool _anyReceived = false, _ackPending = false, _restart = false;
    std::uint16_t _batchesSincePrune = 0;
};

}  // namespace qs::net
