#include "net/pose_sender.h"

#include "engine/game_object.h"
#include "net/core_messages.h"
#include "net/network_connection.h"
#include "net/network_transform.h"
#include "net/replicated_object.h"

#include <algorithm>
#include <cmath>

namespace qs::net {

void PoseSender::Add(NetworkTransform& t) {
    ReplicatedObject* o = t.replicated();
    if (!o) return;
    std::uint32_t slot;
    if (!_freeSlots.empty()) {
        slot = _freeSlots.back();
        _freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(_generations.size());
        _generations.push_back(0);
    }
    const Source s{&t, o->netId(), t.componentIndex(), slot, ++_generations[slot]};
    // Net ids only grow, so a new object's transforms almost always go at the end.
    auto at = std::upper_bound(_sources.begin(), _sources.end(), s, [](const Source& a, const Source& b) {
        return a.netId != b.netId ? a.netId < b.netId : a.component < b.component;
    });
    _sources.insert(at, s);
}

void PoseSender::Remove(NetworkTransform& t) {
    auto it = std::find_if(_sources.begin(), _sources.end(), [&](const Source& s) { return s.transform == &t; });
    if (it == _sources.end()) return;
    _freeSlots.push_back(it->slot);
    _sources.erase(it);
}

void PoseSender::Reset(ConnectionId connection, ReplicatedObject& object, bool present) {
    Link& link = _links[connection];
    for (const Source& s : _sources) {
        if (s.netId != object.netId()) continue;
        Held& h = link.At(s.slot);
        h = {};
        h.generation = s.generation;
        h.present = present;
        h.since = link.nextSeq;
    }
}

void PoseSender::Enter(ConnectionId connection, ReplicatedObject& object) { Reset(connection, object, true); }
void PoseSender::Leave(ConnectionId connection, ReplicatedObject& object) { Reset(connection, object, false); }
void PoseSender::RemoveConnection(ConnectionId connection) { _links.erase(connection); }

void PoseSender::Clear() {
    _sources.clear();
    _generations.clear();
    _freeSlots.clear();
    _links.clear();
}

void PoseSender::Promote(Link& link, std::uint16_t seq) {
    SentBatch& batch = link.history[seq % HISTORY];
    if (!batch.waiting || batch.seq != seq) return;
    batch.waiting = false;
    for (const SentEntry& e : batch.entries) {
        Held& h = link.At(e.slot);
        if (!h.present || h.generation != e.generation || SequenceNewer(h.since, seq)) continue;
        if (h.hasBaseline && !SequenceNewer(seq, h.baselineSeq)) continue;
        h.hasBaseline = true;
        h.baselineSeq = seq;
        h.baseline = e.pose;
    }
}

void PoseSender::OnAck(ConnectionId connection, const PoseAckMessage& ack) {
    auto it = _links.find(connection);
    if (it == _links.end()) return;
    Link& link = it->second;
    if (ack.flags & PoseAckMessage::RESTART)
        for (Held& h : link.held) h.hasBaseline = false;
    // Oldest first, so the newest acknowledged pose of each transform is the baseline that stays.
    for (int k = 31; k >= 0; --k)
        if (ack.earlier & (1u << k)) Promote(link, static_cast<std::uint16_t>(ack.latest - 1 - k));
    Promote(link, ack.latest);
}

bool PoseSender::Due(double interval, double lastSent, double now) {
    if (interval <= 0) return true;
    // On a grid of the interval from time 0, not from the last send: transforms of one rate fall
    // due on the same frames and travel in one datagram, instead of one a frame, each out of step.
    constexpr double SLACK = 1e-6;  // summed frame times round
    return std::floor(now / interval + SLACK) > std::floor(lastSent / interval + SLACK);
}

std::uint8_t PoseSender::TierAt(float distance) const {
    if (!(distance > rate.fullRateDistance)) return 0;
    const float steps = rate.slowerEvery > 0 ? (distance - rate.fullRateDistance) / rate.slowerEvery : MAX_RATE_TIER;
    return static_cast<std::uint8_t>(std::min<float>(MAX_RATE_TIER, 1 + std::floor(steps)));
}

void PoseSender::Send(const std::vector<NetworkConnection*>& connections, double now) {
    // Each transform's pose is quantised once a frame, for every client alike.
    _current.resize(_generations.size());
    _currentValid.assign(_generations.size(), false);
    for (const Source& s : _sources) {
        NetworkTransform& t = *s.transform;
        Transform& synced = t.synced();
        _currentValid[s.slot] = Quantize(synced.localPosition(), synced.localRotation(), t.syncPosition, t.syncRotation,
                                         _current[s.slot]);
    }
    PoseBatchMessage batch;
    for (NetworkConnection* c : connections) {
        auto linkIt = _links.find(c->id());
        if (linkIt == _links.end()) continue;
        Link& link = linkIt->second;
        const ReplicatedObject* player = c->identity();
        const glm::vec3 eye = player ? player->transform().position() : glm::vec3(0);
        SentBatch* record = nullptr;
        NetId previous = 0;
        auto flush = [&] {
            if (!record || record->entries.empty()) return;
            record->waiting = true;
            batch.sequence = record->seq;
            batch.entries.assign(_entries.data(), _entries.data() + _entries.size());
            c->Send(batch, Channel::Unreliable);
            record = nullptr;
        };
        for (const Source& s : _sources) {
            Held& h = link.At(s.slot);
            if (!h.present || h.generation != s.generation || !_currentValid[s.slot]) continue;
            NetworkTransform& t = *s.transform;
            const ReplicatedObject* o = t.replicated();
            // An owner moves its own body; the server passes that pose on to everyone else.
            if (t.authority == TransformAuthority::Owner && o->hasOwner() && o->ownerId() == c->id()) continue;
            const std::uint8_t tier = player ? TierAt(glm::distance(o->transform().position(), eye)) : 0;
            if (!Due(static_cast<double>(t.sendInterval) * (1 + tier), h.lastSentAt, now)) continue;
            const QuantizedPose& current = _current[s.slot];
            // Nothing to do once the client surely holds this pose and was sent nothing else since.
            if (h.hasBaseline && current == h.baseline && h.lastSent == h.baseline) continue;
            if (!record) {
                record = &link.history[link.nextSeq % HISTORY];
                record->seq = link.nextSeq++;
                record->entries.clear();
                _entries.Reset();
                previous = 0;
            }
            PoseEntry e;
            e.netId = s.netId;
            e.componentIndex = s.component;
            e.rateTier = tier;
            const std::uint16_t age = static_cast<std::uint16_t>(record->seq - h.baselineSeq);
            if (h.hasBaseline && age >= 1 && age <= MAX_BASELINE_AGE) {
                e.baselineAge = static_cast<std::uint8_t>(age);
                e.pose = Difference(h.baseline, current);
            } else {
                e.pose = current;
            }
            WritePoseEntry(_entries, e, previous);
            previous = s.netId;
            h.lastSent = current;
            h.lastSentAt = now;
            record->entries.push_back({s.slot, s.generation, current});
            // One datagram each: a lost one costs only its own entries.
            if (_entries.size() >= BATCH_BYTES) flush();
        }
        flush();
    }
}

}  // namespace qs::net
