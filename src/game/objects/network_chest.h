// A chest standing in the world. When a living player walks into it, the server opens it (the
// "Open" trigger, replicated) and a second later throws out what its loot table draws, as dropped
// items. It opens once, until something closes it again.
#pragma once

#include "engine/animation/animation_event_receiver.h"
#include "engine/audio/audio_clip.h"
#include "engine/physics/physics_listener.h"
#include "engine/routine.h"
#include "game/objects/loot.h"
#include "net/networked_component.h"

#include <vector>

namespace qs::net {
class NetworkAnimator;
}

namespace qs::game {

class NetworkChest : public net::NetworkedComponent, public PhysicsListener, public AnimationEventReceiver {
public:
    static constexpr float OPEN_DELAY = 1;        // seconds from opening to the loot flying out
    static constexpr float THROW_DISTANCE = 2;    // metres from the chest, sideways
    static constexpr float THROW_HEIGHT = 2;      // metres above it
    static constexpr const char* OPENED_STATE = "Opened";  // the animator's state of a lid left open

    std::vector<Loot> loot;  // set per chest
    AudioClipRef openSound;  // heard on every copy with a client as the lid opens
    net::NetworkAnimator* networkAnimator = nullptr;
    // Synchronised, so a client that first sees the chest after it opened shows its lid open.
    net::SyncField<bool> isOpen{this, false};

    // Lets the next living player who touches it open it again and draw the loot anew.
    void CloseChest();

    void Awake() override;
    void Start() override;
    void OnStopServer() override;  // a throw still to come is dropped
    void OnTriggerEnter(Collider& other) override;

private:
    Routine OpenChest();
    void ThrowItem(const voxel::ItemDefinition& item, int amount);
};

}  // namespace qs::game
