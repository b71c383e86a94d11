// The holder of the local player's inventory. The game's player derives from it and makes itself
// the world's current player when created; the world hands it out as its player.
#pragma once

#include "engine/component.h"
#include "voxel/player_inventory.h"

namespace qs::voxel {

class VoxelPlayer : public qs::Component {
public:
    PlayerInventory inventory;

    // This runtime's current player (the last one made current and not destroyed), or none.
    static VoxelPlayer* Current(qs::Runtime& runtime);
    void MakeCurrent();
    void OnDestroy() override;
};

}  // namespace qs::voxel
