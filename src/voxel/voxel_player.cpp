/*
 * Keeps one current-player handle per runtime, which a later MakeCurrent simply replaces.
 */
#include "voxel/voxel_player.h"

#include "engine/runtime.h"

namespace qs::voxel {

namespace {
struct CurrentPlayerSlot {
    qs::Handle<VoxelPlayer> player;
};
}  // namespace

VoxelPlayer* VoxelPlayer::Current(qs::Runtime& runtime) { return runtime.Static<CurrentPlayerSlot>().player.Get(); }

void VoxelPlayer::MakeCurrent() { runtime().Static<CurrentPlayerSlot>().player = this; }

void VoxelPlayer::OnDestroy() {
    auto& slot = runtime().Static<CurrentPlayerSlot>();
    // Another player may have taken the slot since, and it must stay current.
    if (slot.player.Get() == this) slot.player.Reset();
}

}  // namespace qs::voxel
