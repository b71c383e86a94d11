#include "net/pose_receiver.h"

#include "net/core_messages.h"
#include "net/network_transform.h"
#include "net/replicated_object.h"

namespace qs::net {

const PoseReceiver::Kept* PoseReceiver::Track::Find(std::uint16_t seq) const {
    for (const Kept& k : kept)
        if (k.valid && k.seq == seq) return &k;
    return nullptr;
}

void PoseReceiver::Acknowledge(std::uint16_t seq) {
    _ackPending = true;
    if (!_anyReceived) {
        _anyReceived = true;
        _latest = seq;
        _earlier = 0;
        return;
    }
    if (SequenceNewer(seq, _latest)) {
        const std::uint16_t shift = static_cast<std::uint16_t>(seq - _latest);
        _earlier = shift > 32 ? 0 : ((shift == 32 ? 0 : _earlier << shift) | (1u << (shift - 1)));
        _latest = seq;
    } else if (seq != _latest) {
        const std::uint16_t back = static_cast<std::uint16_t>(_latest - seq);
        if (back <= 32) _earlier |= 1u << (back - 1);
    }
}

bool PoseReceiver::OnBatch(const PoseBatchMessage& batch, const Resolver& resolve, const char*& error) {
    NetworkReader r(batch.entries);
    NetId previous = 0;
    bool complete = true;
    while (!r.AtEnd()) {
        PoseEntry e;
        if (!ReadPoseEntry(r, e, previous)) {
            error = r.error();
            return false;
        }
        previous = e.netId;
        Track& track = _tracks[(static_cast<std::uint64_t>(e.netId) << 8) | e.componentIndex];
        QuantizedPose pose = e.pose;
        if (e.baselineAge) {
            const Kept* base = track.Find(static_cast<std::uint16_t>(batch.sequence - e.baselineAge));
            if (!base) {
                // The server takes a pose for held that this client does not have: start over.
                _restart = true;
                complete = false;
                continue;
            }
            pose = Resolve(base->pose, e.pose);
        }
        track.kept[track.next] = {batch.sequence, true, pose};
        track.next = (track.next + 1) % KEPT;
        // A batch that arrives after a newer one still serves as a baseline, but is not shown.
        if (track.any && !SequenceNewer(batch.sequence, track.lastSeq)) continue;
        track.any = true;
        track.lastSeq = batch.sequence;
        ReplicatedObject* o = resolve(e.netId);
        auto* sync = o ? dynamic_cast<NetworkTransform*>(o->ComponentAt(e.componentIndex)) : nullptr;
        if (sync) sync->ApplyPose(pose, e.rateTier);
    }
    // What could not be read is not acknowledged: the server must not build on it.
    if (complete) Acknowledge(batch.sequence);
    if (++_batchesSincePrune >= STALE_BATCHES) Prune(resolve);
    return true;
}

void PoseReceiver::Prune(const Resolver& resolve) {
    _batchesSincePrune = 0;
    // Poses of objects this client no longer holds (a batch overtaken by the object's destroy).
    std::erase_if(_tracks, [&](const auto& entry) {
        const NetId id = static_cast<NetId>(entry.first >> 8);
        return !resolve(id) && static_cast<std::uint16_t>(_latest - entry.second.lastSeq) >= STALE_BATCHES;
    });
}

void PoseReceiver::Forget(NetId netId) {
    for (std::uint64_t c = 0; c < 64; ++c) _tracks.erase((static_cast<std::uint64_t>(netId) << 8) | c);
}

std::optional<PoseAckMessage> PoseReceiver::TakeAck() {
    if (!_ackPending && !_restart) return std::nullopt;
    PoseAckMessage ack;
    ack.latest = _latest;
    ack.earlier = _earlier;
    ack.flags = _restart ? PoseAckMessage::RESTART : 0;
    _ackPending = _restart = false;
    return ack;
}

void PoseReceiver::Clear() {
    _tracks.clear();
    _anyReceived = _ackPending = _restart = false;
    _latest = 0;
    _earlier = 0;
}

}  // namespace qs::net
