// The server decides from its own copy of a player: a modified client that asks for what its
// player could not do is refused with a line naming why, and nothing happens. A dead player's
// commands, placements that break the building rules, and items the server copy does not carry.
#include "support/attack_session.h"

#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace qs::test {
namespace {

using game::NetworkPlayer;

class ServerAuthority : public ::testing::Test {
protected:
    NetworkPlayer& Own() { return a.Local(*a.peers[0]); }
    NetworkPlayer& OnServer() { return a.s.OnServer(*a.peers[0]); }
    TestRuntime& Host() { return *a.host; }
    glm::vec3 Eye() { return OnServer().EyePosition(); }

    // The server copy's hand holds `item`, which it carries (`quantity` more of it).
    void Holds(const char* item, float quantity = 0) {
        if (quantity > 0 || !OnServer().serverInventory().Holds(a.Item(item))) OnServer().serverInventory().Add(a.Item(item), std::max(quantity, 1.0f));
        Own().SetHandItem(a.Item(item));
        ASSERT_TRUE(a.s.group.StepUntil([&] { return OnServer().combat().serverHandItem() == a.Item(item); }, 30)) << item;
        a.s.group.Step(200);  // every cooldown over
    }
    // Sends what `send` sends and waits for exactly one more `line` on the server.
    void ExpectRefused(const std::function<void()>& send, const std::string& line) {
        const int before = Host().log.Count(LogLevel::Warning, line);
        send();
        ASSERT_TRUE(a.s.group.StepUntil([&] { return Host().log.Count(LogLevel::Warning, line) > before; }, 30)) << line;
        a.s.group.Step(3);
        EXPECT_EQ(Host().log.Count(LogLevel::Warning, line), before + 1) << line;
    }
    float Carried(const char* item) { return OnServer().serverInventory().Quantity(a.Item(item)); }

    AttackSession a{2};
};

TEST_F(ServerAuthority, ADeadPlayerNeitherAttacksThrowsDrinksNorBuilds) {
    const glm::vec3 ahead(0, 0, 1);
    const glm::vec3 cell = glm::floor(Eye() + glm::vec3(0, 0, 2)) + glm::vec3(0.5f);
    struct Case {
        const char* hand;
        std::function<void()> send;
        const char* command;
    };
    const Case cases[] = {
        {"Pistol", [&] { Own().SendCommand(&NetworkPlayer::CmdRaycastWeapon, Eye(), ahead, 40.0f, 45, false); }, "CmdRaycastWeapon"},
        {"Pistol", [&] { Own().SendCommand(&NetworkPlayer::CmdRaycastWeapon, Eye(), ahead, 3.0f, 20, true); }, "CmdRaycastWeapon"},
        {"Arrow", [&] { Own().SendCommand(&NetworkPlayer::CmdSpawnArrow, Eye(), glm::quat(1, 0, 0, 0), std::string("Arrow")); },
         "CmdSpawnArrow"},
        {"Bomb", [&] { Own().SendCommand(&NetworkPlayer::CmdThrowBomb, Eye(), ahead, 10, std::string("Bomb")); }, "CmdThrowBomb"},
        {"Potion", [&] { Own().SendCommand(&NetworkPlayer::UsePotion, std::string("Potion")); }, "UsePotion"},
        {"Planks",
         [&] { Own().SendCommand(&NetworkPlayer::CmdPlaceVoxel, cell, std::string("Planks"), 1.0f, 0); }, "CmdPlaceVoxel"},
        {"Potion",
         [&] {
             Own().SendCommand(&NetworkPlayer::CmdItemThrow, OnServer().transform().position() + glm::vec3(0, 0.5f, 0), ahead,
                               static_cast<std::int32_t>(voxel::ItemCategory::General), std::string("Potion"));
         },
         "CmdItemThrow"},
    };
    // What the dead still carry is the point here, not what their death scatters.
    for (std::size_t i = 0; i < a.s.group.size(); ++i) game::WorldState::Instance(*a.s.group[i].runtime)->dropInventoryOnDeath = false;
    for (const Case& c : cases) {
        Holds(c.hand);
        OnServer().health = -10;
        const float potions = Carried("Potion");
        ExpectRefused(c.send, std::string("Command ") + c.command + " dropped: player is dead");
        EXPECT_EQ(OnServer().health.get(), -10) << c.command << ": no potion brought it back";
        EXPECT_FLOAT_EQ(Carried("Potion"), potions) << c.command;
        OnServer().health = 200;
    }
}

TEST_F(ServerAuthority, AForgedPlacementIsRefusedWithTheRuleItBreaks) {
    voxel::VoxelWorld& world = a.ServerWorld();
    // A cell two metres ahead of the eye, clear, with stone under it to build on.
    const glm::dvec3 B = voxel::VoxelWorld::SnapToCell(glm::dvec3(Eye()) + glm::dvec3(0, 0, 2));
    auto clear = [&](const glm::dvec3& at) { AttackSession::SetCell(Host(), at, nullptr); };
    for (int dy = 0; dy <= 4; ++dy)
        for (int dx = -1; dx <= 2; ++dx) clear(B + glm::dvec3(dx, dy, 0));
    AttackSession::SetCell(Host(), B - glm::dvec3(0, 1, 0), a.Voxel("Stone"));
    AttackSession::SetCell(Host(), B + glm::dvec3(1, -1, 0), a.Voxel("Stone"));
    // Another player's body standing on stone, within reach.
    NetworkPlayer& other = a.s.OnServer(*a.peers[1]);
    const glm::dvec3 body = voxel::VoxelWorld::SnapToCell(glm::dvec3(other.transform().position()) + glm::dvec3(0, 0.5, 0));
    clear(body);
    AttackSession::SetCell(Host(), body - glm::dvec3(0, 1, 0), a.Voxel("Stone"));
    auto place = [&](const glm::dvec3& at, const char* type, float amount = 1) {
        return [&, at, type, amount] { Own().SendCommand(&NetworkPlayer::CmdPlaceVoxel, glm::vec3(at), std::string(type), amount, 0); };
    };
    struct Case {
        const char* label;
        const char* hand;
        std::function<void()> prepare;
        std::function<void()> send;
        const char* line;
    };
    const Case cases[] = {
        {"too fast", "Planks",
         [&] {
             place(B, "Planks")();
             ASSERT_TRUE(a.s.group.StepUntil([&] { return world.GetVoxelDefinition(B) == a.Voxel("Planks"); }, 10));
         },
         place(B + glm::dvec3(1, 0, 0), "Planks"), "Command CmdPlaceVoxel dropped: faster than the item's cooldown"},
        {"not the block in hand", "Planks", nullptr, place(B + glm::dvec3(1, 0, 0), "Brick"),
         "Command CmdPlaceVoxel dropped: not the block in hand"},
        {"no block in hand", "Pistol", nullptr, place(B + glm::dvec3(1, 0, 0), "Planks"),
         "Command CmdPlaceVoxel dropped: no block in hand"},
        {"not in the inventory", "Planks", [&] { OnServer().serverInventory().Take(a.Item("Planks"), Carried("Planks")); },
         place(B + glm::dvec3(1, 0, 0), "Planks"), "Command CmdPlaceVoxel dropped: the block in hand is not in the player's inventory"},
        {"more than carried", "Planks",
         [&] {
             OnServer().serverInventory().Take(a.Item("Planks"), Carried("Planks"));
             OnServer().serverInventory().Add(a.Item("Planks"), 0.5f);
         },
         place(B + glm::dvec3(1, 0, 0), "Planks"), "Command CmdPlaceVoxel dropped: argument amount more than the player carries"},
        {"overlapping a body", "Planks", nullptr, place(body, "Planks"),
         "Command CmdPlaceVoxel dropped: the block would overlap a body or an object"},
        {"replacing a solid block", "Planks", nullptr, place(B - glm::dvec3(0, 1, 0), "Planks"),
         "Command CmdPlaceVoxel dropped: the cell holds a block that may not be replaced"},
        {"nothing to build against", "Planks", nullptr, place(B + glm::dvec3(0, 3, 0), "Planks"),
         "Command CmdPlaceVoxel dropped: no block to build against"},
        {"out of reach", "Planks", nullptr, place(B + glm::dvec3(0, 0, 40), "Planks"),
         "Command CmdPlaceVoxel dropped: argument position out of the player's reach"},
    };
    for (const Case& c : cases) {
        Holds(c.hand, 5);
        if (c.prepare) c.prepare();
        const float before = Carried(c.hand);
        ExpectRefused(c.send, c.line);
        EXPECT_FLOAT_EQ(Carried(c.hand), before) << c.label << ": nothing more spent";
        EXPECT_EQ(world.GetVoxelDefinition(B + glm::dvec3(1, 0, 0)), nullptr) << c.label;
        EXPECT_NE(world.GetVoxelDefinition(B - glm::dvec3(0, 1, 0)), a.Voxel("Planks")) << c.label;
        EXPECT_EQ(world.GetVoxelDefinition(body), nullptr) << c.label;
    }
    EXPECT_EQ(world.GetVoxelDefinition(B), a.Voxel("Planks")) << "the one fair placement";
}

TEST_F(ServerAuthority, WhatTheServerCopyDoesNotCarryIsNeitherUsedNorDropped) {
    const glm::vec3 ahead(0, 0, 1);
    auto none = [&](const char* item) { OnServer().serverInventory().Take(a.Item(item), Carried(item)); };
    const glm::vec3 feet = OnServer().transform().position() + glm::vec3(0, NetworkPlayer::THROW_RAISE, 0);
    struct Case {
        const char* hand;
        const char* spent;  // taken away from the server copy before the command
        std::function<void()> send;
        const char* line;
    };
    const Case cases[] = {
        {"Potion", "Potion", [&] { Own().SendCommand(&NetworkPlayer::UsePotion, std::string("Potion")); },
         "Command UsePotion dropped: argument itemName not in the player's inventory"},
        {"Bomb", "Bomb", [&] { Own().SendCommand(&NetworkPlayer::CmdThrowBomb, Eye(), ahead, 10, std::string("Bomb")); },
         "Command CmdThrowBomb dropped: argument itemName not in the player's inventory"},
        {"Arrow", "Arrow",
         [&] { Own().SendCommand(&NetworkPlayer::CmdSpawnArrow, Eye(), glm::quat(1, 0, 0, 0), std::string("Arrow")); },
         "Command CmdSpawnArrow dropped: no arrow in the player's inventory"},
        {"Bow", "Arrow", [&] { Own().SendCommand(&NetworkPlayer::CmdSpawnArrow, Eye(), glm::quat(1, 0, 0, 0), std::string("Bow")); },
         "Command CmdSpawnArrow dropped: no arrow in the player's inventory"},
        {"Pistol", "Pistol", [&] { Own().SendCommand(&NetworkPlayer::CmdRaycastWeapon, Eye(), ahead, 40.0f, 45, false); },
         "Command CmdRaycastWeapon dropped: the item in hand is not in the player's inventory"},
        {"Pistol", "Sand",
         [&] {
             Own().SendCommand(&NetworkPlayer::CmdDropItem, static_cast<std::int32_t>(voxel::ItemCategory::Voxel),
                               std::string("Sand"), 1000.0f, 0);
         },
         "Command CmdDropItem dropped: argument itemName not in the player's inventory"},
        {"Pistol", "Bomb",
         [&] {
             Own().SendCommand(&NetworkPlayer::CmdItemThrow, feet, ahead, static_cast<std::int32_t>(voxel::ItemCategory::Model),
                               std::string("Bomb"));
         },
         "Command CmdItemThrow dropped: argument itemName not in the player's inventory"},
        {"Pistol", "Stone",
         [&] { Own().SendCommand(&NetworkPlayer::CmdSetHandItem, static_cast<std::int32_t>(voxel::ItemCategory::Voxel), std::string("Stone")); },
         "Command CmdSetHandItem dropped: argument itemObjName not in the player's inventory"},
    };
    OnServer().health = 100;
    for (const Case& c : cases) {
        Holds(c.hand);
        none(c.spent);
        const int items = static_cast<int>(Host()->scenes().FindObjectsOfType<game::NetworkItem>().size());
        ExpectRefused(c.send, c.line);
        EXPECT_EQ(static_cast<int>(Host()->scenes().FindObjectsOfType<game::NetworkItem>().size()), items) << c.line;
        // The owner's inventory follows what the server copy carries.
        EXPECT_TRUE(a.s.group.StepUntil([&] { return Own().inventory()->GetItemQuantity(a.Item(c.spent)) == 0; }, 30)) << c.line;
    }
    EXPECT_EQ(OnServer().health.get(), 100) << "no potion out of nothing";
    EXPECT_NE(OnServer().combat().serverHandItem(), a.Item("Stone")) << "no hand item out of nothing";

    // Five bombs carried, five thrown: the sixth is refused.
    Holds("Bomb");
    none("Bomb");
    OnServer().serverInventory().Add(a.Item("Bomb"), 5);
    const char* sixth = "Command CmdThrowBomb dropped: argument itemName not in the player's inventory";
    const int before = Host().log.Count(LogLevel::Warning, sixth);
    for (int i = 0; i < 6; ++i) {
        Own().SendCommand(&NetworkPlayer::CmdThrowBomb, Eye(), ahead, 10, std::string("Bomb"));
        a.s.group.Step(60);
    }
    EXPECT_EQ(Host().log.Count(LogLevel::Warning, sixth), before + 1);
    EXPECT_FLOAT_EQ(Carried("Bomb"), 0);
}

}  // namespace
}  // namespace qs::test
