// What a hostile server may not do to a client that joined it: its word cannot take away the
// objects the client's own scene built (the world), which the player and the bot keep using.
#include "net/core_messages.h"
#include "net/network_connection.h"
#include "support/spine_session.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

TEST(HostileServer, ItsRemovalOfTheWorldObjectIsDroppedAndTheClientPlaysOn) {
    SpineSession session;
    TestRuntime& server = session.Dedicated();
    TestRuntime& client = session.Join("one");
    net::ReplicatedObject* world = game::WorldState::Instance(*server.runtime)->GetComponent<net::ReplicatedObject>();
    net::NetworkServer::For(*server.runtime).ForEachReady([&](net::NetworkConnection& c) {
        c.Send(net::ObjectDestroyMessage{world->netId()});
    });
    session.group.Step(10);
    EXPECT_EQ(client.log.Count(LogLevel::Warning, "Removal of scene object " + std::to_string(world->netId()) +
                                                      " dropped: it goes with its scene"),
              1);
    ASSERT_NE(voxel::VoxelWorld::Instance(*client.runtime), nullptr);
    EXPECT_NE(SpineSession::LocalPlayer(client), nullptr);
    EXPECT_NE(net::NetworkClient::For(*client.runtime).FindObject(world->netId()), nullptr);
}

}  // namespace
}  // namespace qs::test
