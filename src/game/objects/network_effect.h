// A short-lived networked effect left in the world: blood where an arrow struck, the flash at a
// muzzle. Clients show its particle burst once when it arrives; the server removes it after its
// lifetime, unless whoever made it removes it first.
#pragma once

#include "engine/render/render_effects.h"
#include "net/networked_component.h"

namespace qs::game {

class NetworkEffect : public net::NetworkedComponent {
public:
    ParticleBurst burst;  // at the object's position when shown
    float lifetime = 2;   // seconds on the server before it removes itself; 0: never by itself

    void OnStartServer() override;
    void OnStartClient() override;
};

}  // namespace qs::game
