// A host and clients whose players stand still over a stone floor, so that what the server drops
// beside them falls, rests and is picked up the way it would be on the island.
#pragma once

#include "engine/game_object.h"
#include "engine/physics/rigidbody.h"
#include "game/objects/item_drops.h"
#include "game/objects/network_item.h"
#include "net/network_server.h"
#include "support/spine_session.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_player.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qs::test {

// The world is made on a worker thread: waits for it are bounded in frames, not scheduled.
constexpr int OBJECT_WORLD_FRAMES = 200000;
constexpr float AIR_ABOVE_START = 30;  // metres

class ObjectSession : public ::testing::Test {
protected:
    void StartSession(int clients) {
        host = &s.Host();
        for (int i = 0; i < clients; ++i) peers.push_back(&s.Join("c" + std::to_string(i + 1)));
        peers.insert(peers.begin(), host);
        ASSERT_TRUE(s.group.StepUntil([&] {
            for (TestRuntime* t : peers)
                if (!voxel::VoxelWorld::Instance(*t->runtime)->isInitialized()) return false;
            return true;
        }, OBJECT_WORLD_FRAMES));
        // Nobody walks or falls: the players stay where the test finds them, in the air above
        // their start, where what is dropped beside them has room to fall.
        for (TestRuntime* t : peers) {
            if (auto* body = Local(*t).GetComponent<voxel::FirstPersonController>()) body->SetEnabled(false);
            game::NetworkPlayer* own = &Local(*t);
            game::NetworkPlayer* onServer = &s.OnServer(*t);  // the host's own player is one object
            const glm::vec3 up(0, AIR_ABOVE_START, 0);
            own->transform().SetPosition(own->transform().position() + up);
            if (onServer != own) onServer->transform().SetPosition(onServer->transform().position() + up);
        }
        s.group.Step(10);
    }

    static game::NetworkPlayer& Local(TestRuntime& t) { return *SpineSession::LocalPlayer(t); }
    voxel::VoxelWorld& ServerWorld() { return *voxel::VoxelWorld::Instance(*host->runtime); }
    const voxel::ContentCatalogue& Content() { return ServerWorld().content(); }
    net::NetworkServer& Server() { return net::NetworkServer::For(*host->runtime); }
    const game::ItemDrops& Drops() { return game::ItemDrops::Of(*host->runtime); }

    // A stone floor under `at` with its top at the nearest whole metre; answers the point on it.
    glm::vec3 Floor(glm::vec3 at) {
        const float top = std::round(at.y);
        for (int dx = -2; dx <= 2; ++dx)
            for (int dz = -2; dz <= 2; ++dz)
                ServerWorld().PlaceVoxel({at.x + dx, top - 0.5, at.z + dz}, Content().Voxel("Stone"));
        return {at.x, top, at.z};
    }
    // Drops and spawns what `made` is, as the server's callers do.
    game::NetworkItem& Spawn(GameObject* made, float quantity = 1) {
        EXPECT_NE(made, nullptr);
        auto* item = made->GetComponent<game::NetworkItem>();
        EXPECT_NE(item, nullptr);
        item->quantity = quantity;
        EXPECT_TRUE(Server().Spawn(*made));
        return *item;
    }
    // The copy of a spawned object on `on`, or null.
    template <class T>
    static T* CopyOn(TestRuntime& on, const net::NetworkedComponent& of) {
        net::ReplicatedObject* o = net::NetworkClient::For(*on.runtime).FindObject(of.netId());
        return o ? o->GetComponent<T>() : nullptr;
    }
    // How many of the item named so (a block by its voxel's name) the player of `t` carries;
    // every runtime has its own catalogue, so items are compared by name.
    static float Quantity(TestRuntime& t, const std::string& name,
                          voxel::ItemCategory category = voxel::ItemCategory::Model) {
        const voxel::ItemDefinition* item = voxel::ContentCatalogue::Of(*t.runtime).Item(category, name);
        return voxel::VoxelPlayer::Current(*t.runtime)->inventory.GetItemQuantity(item);
    }

    SpineSession s;
    TestRuntime* host = nullptr;
    std::vector<TestRuntime*> peers;  // the host first
};

}  // namespace qs::test
