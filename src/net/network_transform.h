// Keeps a transform (the object's own, or one of its child bones) the same on every peer. With
// server authority the server's pose is the one; with owner authority the owning client sends its
// own pose, which the server checks (finite, within reach), applies and passes on. The server
// sends the poses to its clients compactly through its PoseSender; the owner's updates ride the
// unreliable channel whole, the next one replacing a lost one.
#pragma once

#include "net/networked_component.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <deque>

namespace qs::net {

struct QuantizedPose;
struct TransformUpdateMessage;

enum class TransformAuthority : std::uint8_t { Server, Owner };

class NetworkTransform : public NetworkedComponent {
public:
    TransformAuthority authority = TransformAuthority::Server;
    Transform* target = nullptr;  // null: this object's own transform
    bool syncPosition = true;     // a bone usually needs rotation only
    bool syncRotation = true;
    float sendInterval = 0.05f;        // seconds between two updates of a moving transform (near a client's player)
    float positionThreshold = 0.001f;  // metres of movement that count as a change
    float rotationThreshold = 0.01f;   // degrees of turn that count as a change
    float keyframeInterval = 1.0f;     // seconds after which an owner sends its unchanged pose again, so
                                       // a lost last update cannot leave the server behind for good
    bool interpolate = true;           // client copies glide to each pose until the next is due
    // Owner authority, checked by the server: how fast the owner may move the transform. A pose
    // is measured against every pose accepted over the last maxCheckedGap seconds, so the slack
    // is shared by a run of updates: over any stretch of time the owner moves no further than
    // the speed allows plus moveAllowance. A pose that goes further is refused and the owner is
    // put back.
    float maxHorizontalSpeed = 0;  // metres per second; 0: not checked
    float maxVerticalSpeed = 0;    // metres per second, up or down (falls included); 0: not checked
    float moveAllowance = 2;       // metres of slack for jitter and updates that arrive bunched
    float maxCheckedGap = 2;       // seconds; a longer silence earns no more distance than this

    Transform& synced() { return target ? *target : transform(); }

    void Update() override;
    void LateUpdate() override;
    void OnStartServer() override;
    void OnStartClient() override;

    // Called by the layer: an owner's update on the server (false when the pose was refused; the
    // log line says why), the server's correction on the owner, and a pose from the server's
    // batch on a client (`rateTier`: it comes every 1 + tier intervals).
    bool ApplyFromClient(NetworkConnection& from, const TransformUpdateMessage& m);
    void ApplyFromServer(const TransformUpdateMessage& m);
    void ApplyPose(const QuantizedPose& pose, std::uint8_t rateTier);

private:
    bool HasOwnerAuthorityHere() const;  // this process moves the transform itself
    std::uint8_t ChangedSinceSent();
    TransformUpdateMessage MakeUpdate(std::uint8_t flags);
    void Remember();
    void Apply(const TransformUpdateMessage& m);
    bool WithinReach(const glm::vec3& position, double now);

    glm::vec3 _sentPosition{0};
    glm::quat _sentRotation{1, 0, 0, 0};
    double _lastSend = -1e9;
    // A client copy's glide from where it was to the last received pose.
    glm::vec3 _fromPosition{0}, _toPosition{0};
    glm::quat _fromRotation{1, 0, 0, 0}, _toRotation{1, 0, 0, 0};
    float _glide = 1;       // share of the glide done; 1: at rest
    float _glideTime = 1;   // seconds the glide takes
    double _acceptedAt = 0;  // server: real time of the last accepted owner pose (or of the start)
    struct AcceptedPose {
        double time;  // real time it was accepted
        glm::vec3 position;
    };
    // Server: the owner's poses accepted within maxCheckedGap, oldest first, the newest always.
    std::deque<AcceptedPose> _accepted;
};

}  // namespace qs::net
