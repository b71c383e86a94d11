// What a headless client reports about the creatures it holds, so its log tells where the world
// was alive around it: each creature that comes into its view (its spawn reaches this client)
// and each that leaves it, by kind and net id.
#pragma once

#include "engine/component.h"

#include <cstdint>

namespace qs::game {

class CreatureWatch : public Component {
public:
    void Awake() override;
    void OnDestroy() override;

private:
    std::uint64_t _spawned = 0, _unspawned = 0;
    bool _subscribed = false;
};

}  // namespace qs::game
