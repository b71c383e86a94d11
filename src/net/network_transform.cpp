#include "net/network_transform.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "net/core_messages.h"
#include "net/endpoints.h"
#include "net/network_connection.h"
#include "net/pose_codec.h"
#include "net/replicated_object.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace qs::net {
namespace {

// Needed before WithinReach, which refuses only when a comparison is true: comparisons with NaN
// are false, so a NaN position would pass there.
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const glm::quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

}  // namespace

void NetworkTransform::OnStartServer() {
    Remember();
    // Starts the clock for WithinReach, so an owner's first move is measured from the spawn.
    _acceptedAt = runtime().clock().realtimeSinceStartup();
}
void NetworkTransform::OnStartClient() { Remember(); }

// Makes the current pose the baseline of ChangedSinceSent, so a pose already sent or received does
// not count as a new change.
void NetworkTransform::Remember() {
    Transform& t = synced();
    _sentPosition = t.localPosition();
    _sentRotation = t.localRotation();
}

bool NetworkTransform::HasOwnerAuthorityHere() const {
    if (authority == TransformAuthority::Server) return isServer();
    // Owner authority: the owning client moves it; on a host whose own player it is, that is here.
    if (isClient() && isOwned() && !isServer()) return true;
    // On the server, owner authority counts as local only if the owner is the host's own client.
    // With a remote owner or none this is false, and LateUpdate can only relay.
    if (isServer()) {
        NetworkConnection* owner = connectionToClient();
        return owner && owner->sharesServerRuntime();
    }
    return false;
}

std::uint8_t NetworkTransform::ChangedSinceSent() {
    Transform& t = synced();
    std::uint8_t flags = 0;
    if (syncPosition && glm::length(t.localPosition() - _sentPosition) > positionThreshold)
        flags |= TransformUpdateMessage::HAS_POSITION;
    if (syncRotation) {
        // abs, because q and -q are the same rotation; min, because rounding can lift the dot
        // product above 1, where acos gives NaN. A dot of 0.9962 gives twice 5 degrees, so a turn
        // of about 10 degrees.
        const float dot = std::min(1.0f, std::abs(glm::dot(t.localRotation(), _sentRotation)));
        if (glm::degrees(2.0f * std::acos(dot)) > rotationThreshold) flags |= TransformUpdateMessage::HAS_ROTATION;
    }
    return flags;
}

// Fills in both position and rotation whatever the flags say, because ApplyFromServer checks both
// before it looks at the flags.
TransformUpdateMessage NetworkTransform::MakeUpdate(std::uint8_t flags) {
    TransformUpdateMessage m;
    m.netId = netId();
    m.componentIndex = componentIndex();
    m.flags = flags;
    m.position = synced().localPosition();
    m.rotation = synced().localRotation();
    return m;
}

void NetworkTransform::LateUpdate() {
    // A server's poses leave through its PoseSender; here only an owning client sends its own.
    if (!netId() || isServer() || !HasOwnerAuthorityHere()) return;
    const double now = runtime().clock().realtimeSinceStartup();
    if (now - _lastSend + 1e-6 < sendInterval) return;  // tolerate rounding of summed frame times
    std::uint8_t flags = ChangedSinceSent();
    if (!flags && now - _lastSend < keyframeInterval) return;
    if (!flags)
        flags = static_cast<std::uint8_t>((syncPosition ? TransformUpdateMessage::HAS_POSITION : 0) |
                                          (syncRotation ? TransformUpdateMessage::HAS_ROTATION : 0));
    _lastSend = now;
    TransformUpdateMessage m = MakeUpdate(flags);
    Remember();
    if (ClientEndpoint* client = replicated()->client())
        if (NetworkConnection* c = client->serverConnection()) c->Send(m, Channel::Unreliable);
}

bool NetworkTransform::ApplyFromClient(NetworkConnection& from, const TransformUpdateMessage& m) {
    Log& log = runtime().log();
    auto* o = replicated();
    if (authority != TransformAuthority::Owner || !o || !o->hasOwner() || o->ownerId() != from.id()) {
        log.Warning("Transform update for object {} refused: connection {} has no authority over it", m.netId, from.id());
        return false;
    }
    if (((m.flags & TransformUpdateMessage::HAS_POSITION) && !Finite(m.position)) ||
        ((m.flags & TransformUpdateMessage::HAS_ROTATION) && (!Finite(m.rotation) || glm::length(m.rotation) < 1e-6f))) {
        log.Warning("Transform update for object {} from connection {} refused: not a finite pose", m.netId, from.id());
        return false;
    }
    const double now = runtime().clock().realtimeSinceStartup();
    if ((m.flags & TransformUpdateMessage::HAS_POSITION) && !WithinReach(m.position, now)) {
        log.Warning("Transform update for object {} from connection {} refused: it moved further than it can", m.netId,
                    from.id());
        // Put the owner back where the server has it; until it takes that pose, its updates keep
        // being measured from here.
        from.Send(MakeUpdate(static_cast<std::uint8_t>(TransformUpdateMessage::HAS_POSITION | TransformUpdateMessage::CORRECTION)));
        return false;
    }
    Apply(m);
    if (m.flags & TransformUpdateMessage::HAS_POSITION) {
        _acceptedAt = now;
        _accepted.push_back({now, synced().localPosition()});
    }
    return true;
}

bool NetworkTransform::WithinReach(const glm::vec3& position, double now) {
    const glm::vec3 here = synced().localPosition();
    // Placed by the server itself (a start, a respawn): measured from there, afresh.
    if (_accepted.empty() || _accepted.back().position != here) {
        _accepted.clear();
        _accepted.push_back({_acceptedAt, here});
    }
    while (_accepted.size() > 1 && now - _accepted.front().time > maxCheckedGap) _accepted.pop_front();
    for (const AcceptedPose& p : _accepted) {
        const float gap = static_cast<float>(std::clamp(now - p.time, 0.0, static_cast<double>(maxCheckedGap)));
        const glm::vec3 d = position - p.position;
        // Squared, as every accepted pose of the last seconds is measured on each update.
        const float reach = maxHorizontalSpeed * gap + moveAllowance;
        if (maxHorizontalSpeed > 0 && (reach < 0 || d.x * d.x + d.z * d.z > reach * reach)) return false;
        if (maxVerticalSpeed > 0 && std::abs(d.y) > maxVerticalSpeed * gap + moveAllowance) return false;
    }
    return true;
}

void NetworkTransform::ApplyFromServer(const TransformUpdateMessage& m) {
    // The server's word to an owner whose pose it refused: take this one instead.
    if (!(m.flags & TransformUpdateMessage::CORRECTION) || !Finite(m.position)) return;
    if (authority != TransformAuthority::Owner || !isOwned()) return;
    synced().SetLocalPosition(m.position);
    Remember();
}

void NetworkTransform::ApplyPose(const QuantizedPose& pose, std::uint8_t rateTier) {
    // The owner of an owner-authority transform keeps its own pose.
    if ((authority == TransformAuthority::Owner && isOwned()) || isServer()) return;
    Transform& t = synced();
    const glm::vec3 position = pose.hasPosition && syncPosition ? PositionOf(pose.position) : t.localPosition();
    const glm::quat rotation = pose.hasRotation && syncRotation ? RotationOf(pose.rotation) : t.localRotation();
    // Until the next pose: further away, poses come less often.
    _glideTime = sendInterval * static_cast<float>(1 + rateTier);
    if (!interpolate || _glideTime <= 0) {
        t.SetLocalPosition(position);
        t.SetLocalRotation(rotation);
        _glide = 1;
        return;
    }
    _fromPosition = t.localPosition();
    _fromRotation = t.localRotation();
    _toPosition = position;
    _toRotation = rotation;
    _glide = 0;
}

void NetworkTransform::Update() {
    if (_glide >= 1) return;
    _glide += static_cast<float>(runtime().clock().unscaledDeltaTime()) / _glideTime;
    Transform& t = synced();
    if (_glide >= 1) {
        // Land exactly on the received pose.
        t.SetLocalPosition(_toPosition);
        t.SetLocalRotation(_toRotation);
        return;
    }
    t.SetLocalPosition(glm::mix(_fromPosition, _toPosition, _glide));
    t.SetLocalRotation(glm::slerp(_fromRotation, _toRotation, _glide));
}

// Sets the flagged parts at once, without a glide, and leaves the others untouched.
void NetworkTransform::Apply(const TransformUpdateMessage& m) {
    Transform& t = synced();
    if (m.flags & TransformUpdateMessage::HAS_POSITION) t.SetLocalPosition(m.position);
    if (m.flags & TransformUpdateMessage::HAS_ROTATION) t.SetLocalRotation(m.rotation);
}

}  // namespace qs::net
