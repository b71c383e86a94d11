// The character a participant controls. One copy lives on the server (authoritative for health,
// score, name, board text, the item in hand and what the player carries) and one on every
// client; the owner's copy is the local player, the only one that reads input, drives the
// camera and shows the HUD values.
//
// This is the object the game speaks to; its state has owners, each a part with its own file:
// the body (player_body.h), health, score and board (player_vitals.h), the item in hand
// (player_hand.h), attacks and their cooldowns (player_combat.h), building (player_building.h),
// what the server copy carries (server_inventory.h) and the local player's HUD (player_hud.h).
// The network surface is network_player_commands.cpp, item exchange network_player_items.cpp
// and the local player's frame network_player_control.cpp.
#pragma once

#include "engine/animation/animation_event_receiver.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "game/player/player_body.h"
#include "game/player/player_building.h"
#include "game/player/player_combat.h"
#include "game/player/player_config.h"
#include "game/player/player_hand.h"
#include "game/player/player_vitals.h"
#include "game/player/server_inventory.h"
#include "game/world/living_entity.h"
#include "net/networked_component.h"
#include "voxel/item_definition.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace qs {
class InputState;
class Runtime;
}
namespace qs::voxel {
class IVoxelUI;
class InputController;
class PlayerInventory;
class VoxelPlayer;
class VoxelWorld;
}  // namespace qs::voxel

namespace qs::game {

class PlayerHud;

class NetworkPlayer : public net::NetworkedComponent, public IPlayer, public AnimationEventReceiver {
public:
    static constexpr int VISIBLE_LIFEBAR_FRAMES = PlayerHud::VISIBLE_LIFEBAR_FRAMES;
    static constexpr char SCORE_SEPARATOR = PlayerHud::SCORE_SEPARATOR;
    static constexpr std::size_t MAX_NAME_LENGTH = 64;   // bytes of an item or voxel name in a command
    static constexpr std::size_t MAX_CHAT_LENGTH = 256;  // bytes of one chat line
    static constexpr float MAX_RAY_LENGTH = 200;         // metres a weapon ray may reach
    static constexpr float MAX_QUANTITY = 100000;        // items in one drop

    NetworkPlayer();
    ~NetworkPlayer() override;

    // The dying player's event, per runtime; starts with one handler that does nothing.
    static Event<NetworkPlayer*>& PlayerDead(Runtime& runtime);

    // The template's settings; a fresh player starts at full health.
    void Configure(PlayerConfig config);
    const PlayerConfig& config() const { return _config; }

    // --- synchronised state; declaration order is the wire order. Only the owner's HUD shows the
    // score and the board, so other clients never get them.
    net::SyncField<std::string> lastUsedItemName{this, ""};
    net::SyncField<std::int32_t> health{this, 200, &NetworkPlayer::OnHealthChanged};
    net::SyncField<voxel::ItemCategory> currentItemCategory{this, voxel::ItemCategory::Voxel};
    net::SyncField<std::string> currentItemName{this, ""};
    net::SyncField<std::int32_t> score{this, -1, &NetworkPlayer::OnScoreChanged, net::OWNER_ONLY};
    net::SyncField<std::string> topPlayers{this, "", &NetworkPlayer::OnTopPlayersChanged, net::OWNER_ONLY};
    net::SyncField<std::string> playerName{this, ""};

    // --- the parts
    PlayerBody& body() { return _body; }
    const PlayerBody& body() const { return _body; }
    PlayerVitals& vitals() { return _vitals; }
    const PlayerVitals& vitals() const { return _vitals; }
    PlayerHand& hand() { return _hand; }
    const PlayerHand& hand() const { return _hand; }
    PlayerCombat& combat() { return _combat; }
    const PlayerCombat& combat() const { return _combat; }
    PlayerBuilding& building() { return _building; }
    const PlayerBuilding& building() const { return _building; }
    ServerInventory& serverInventory() { return _serverInventory; }
    const ServerInventory& serverInventory() const { return _serverInventory; }
    PlayerHud* hud() const { return _hud.get(); }  // the local player's only

    // --- collaborators, resolved once at the first frame
    // The voxel world of this copy's scene.
    voxel::VoxelWorld* world() const;
    // The voxel world's player inventory: the local player's only.
    voxel::PlayerInventory* inventory() const;
    bool gameOver() const { return _gameOver; }
    bool isSwimming() const { return _swimming; }  // as the local player last saw it
    // Server: the eye of this copy, where a client's rays start.
    glm::vec3 EyePosition() const { return _body.EyePosition(transform()); }
    const voxel::ItemDefinition* currentItem() const { return _hand.item(); }
    WeaponType currentWeaponType() const { return _hand.weaponType(); }

    // --- attacks (player_combat.h)
    void ExecutePrimaryAttack() { _combat.ExecutePrimaryAttack(); }
    void ExecuteEntityRaycast(bool isStraightDestroy) { _combat.ExecuteEntityRaycast(isStraightDestroy); }
    void DelayedThrowBomb() { _combat.DelayedThrowBomb(); }
    void UpdateLifebarIndicatorValues(ILivingEntity* target, float multiplier);
    void ShowTargetDamageIndicator();
    void AttackStartEvent();
    void AttackHitEvent() {}  // the hit is resolved by the command when the attack starts
    void Attack2StartEvent() { AttackStartEvent(); }
    void Attack2HitEvent() {}
    void LoadArrow();
    void HitEvent();
    void DeathEvent();

    // --- building and voxel damage (player_building.h)
    virtual void Build() { _building.Build(); }
    // isClient: show the hit on this copy (chips, sound); otherwise apply it, as the server does.
    void DamageVoxel(const glm::vec3& chunkPosition, int voxelIndex, const glm::vec3& voxelCenter, const glm::vec3& normal,
                     const glm::vec3& point, int damage, bool isClient) {
        _building.DamageVoxel(chunkPosition, voxelIndex, voxelCenter, normal, point, damage, isClient);
    }

    // --- item exchange (network_player_items.cpp)
    static constexpr float THROW_RAISE = 0.5f;       // metres above the feet a throw starts
    static constexpr float THROW_SPEED = 15;         // metres per second of a thrown item
    static constexpr float THROW_REACH = 3;          // metres from there a client's throw may start
    static constexpr float DROP_DISTANCE = 2;        // metres from the body a dropped entry lies
    static constexpr float PICKUP_MESSAGE_TIME = 2;  // seconds the item-received message shows
    static constexpr float INTERACT_REACH = 3;       // metres from the eye an object may be acted on
    static constexpr float SAVE_MESSAGE_TIME = 3;    // seconds a save's or a load's message shows
    void ThrowCurrentItem();
    // The death step's scattering: every entry dropped on a circle about the body, then none left.
    void DropInventory();
    void AddItem(int amount, voxel::ItemCategory category, const std::string& name) override;
    // Where this player's inventory is kept between games: the host's own player, whose client is
    // the server itself (network_player_items.cpp).
    bool KeepsInventory() const;
    // Stores the inventory under "Inventory"; false (nothing stored) where it is not kept here.
    bool SaveInventory();
    // The host's save of its world and its own inventory, and loading it back while no other
    // player is in the game (Control+F4 and Control+F3, and the pause menu's buttons); anywhere
    // else they only say that the host keeps the game. Each tells how it went on the HUD.
    void QuickSave();
    void QuickLoad();

    // --- chat (network_player_chat.cpp)
    // A console line as typed: anything but a command ("/...") or a line starting with '<' is chat.
    void OnConsoleNewCommand(const std::string& text);

    // --- hand item (player_hand.h)
    void SetHandItem(const voxel::ItemDefinition* item);
    void UnSelectItem();
    void OnItemSelectedChanged(int selectedItemIndex, int prevSelectedItemIndex);
    void ShowCorrentHandItem(voxel::ItemCategory itemCategory, const std::string& itemObjName);

    // --- ILivingEntity
    void ReceiveDamage(ILivingEntity* attacker, int damage) override;
    bool isAlive() const override { return _vitals.isAlive(); }
    float GetHealthPercentage() const override { return _vitals.GetHealthPercentage(); }
    Transform& GetTransform() override { return transform(); }
    void IncreaseScore(int amount) override;
    void Disengage(ILivingEntity*) override {}
    std::string GetScreenName() const override { return playerName.get(); }
    int GetScoreByHit() const override { return _config.scoreByHit; }
    int GetScoreByKill() const override { return _config.scoreByKill; }

    // --- IPlayer
    void SetScreenName(const std::string& name) override { playerName = name; }
    int GetScore() const override { return score.get(); }
    void NotifyTopPlayersChange(const std::string& newTop) override;
    void ShowTargetLifebar(Transform& target, float multiplier) override;

    // --- health, score, respawn
    void ResetHealth() { _vitals.ResetHealth(); }
    // The red (hit) or green (healed) screen flash of the local player, fading in one second.
    void GotHit();
    void GotHealth();
    void RespawnCharacter();
    void ResetScore();

    // --- lifecycle
    void OnStartServer() override;
    void OnStopServer() override;
    void OnStartLocalPlayer() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // --- network surface (network_player_commands.cpp)
    const net::RemoteCallTable* RemoteCalls() const override;
    void OnCommandRefused(const net::CallContext& context, const std::string& command, const std::string& refusal) override;
    void CmdPlaceVoxel(glm::vec3 position, std::string voxelTypeName, float amount, std::int32_t textureRotation);
    void CmdRaycastWeapon(glm::vec3 origin, glm::vec3 direction, float length, std::int32_t weaponDamage,
                          bool straightDestroy);
    void CmdSpawnArrow(glm::vec3 position, glm::quat rotation, std::string itemName);
    void CmdThrowBomb(glm::vec3 position, glm::vec3 direction, std::int32_t itemCategory, std::string itemName);
    void UsePotion(std::string itemName);
    void CmdSetHandItem(std::int32_t itemCategory, std::string itemObjName);
    void CmdDropItem(std::int32_t itemCategory, std::string itemName, float quantity, std::int32_t rotation);
    void CmdItemThrow(glm::vec3 position, glm::vec3 direction, std::int32_t itemCategory, std::string itemName);
    void CmdSendTextChat(std::string text);
    // The interact key: what lies along the eye's ray within reach does what it does for this player.
    void CmdInteract(glm::vec3 origin, glm::vec3 direction);
    void CmdResetScore();
    void CmdRespawn();
    void RpcDamageVoxel(glm::vec3 chunkPosition, std::int32_t voxelIndex, glm::vec3 voxelCenter, glm::vec3 normal,
                        glm::vec3 hitPoint, std::int32_t damage);
    void RpcPlayItemSound(std::int32_t itemCategory, std::string itemName);
    void TargetShowTargetLifebarIndicator(Transform* target, float multiplier);
    void RpcSetHandItem(std::int32_t itemCategory, std::string itemObjName);
    void TargetAddItem(std::int32_t amount, std::int32_t itemCategory, std::string itemName);
    void RpcSendTextChat(std::string text);
    // To the owner: a press came sooner than the server allows; the next is allowed `wait` seconds on.
    void TargetAttackRefused(float wait);
    // To the owner: what the server copy carries (ServerInventory::Encode), after a refusal.
    void TargetInventory(std::vector<std::uint8_t> record);

    // --- hooks
    void OnHealthChanged(std::int32_t previous, std::int32_t current);
    void OnScoreChanged(std::int32_t previous, std::int32_t current);
    void OnTopPlayersChanged(const std::string& previous, const std::string& current);

    // True where this process has no client of its own (a dedicated server): nothing is heard
    // or seen here.
    bool NoOwnClient() const;
    Routine RemoveAfter(Handle<GameObject> object, float seconds);

private:
    void LocalSetUp();
    void OnWorldReady();
    void LoadInventory(voxel::PlayerInventory& own);
    void DeathStep();
    void FinishRespawn();
    void PlaceAfterRespawn();
    // Holds the character until the chunk under it exists, so it cannot fall through the world.
    Routine WaitForChunk();
    void StandInTheOpen(const voxel::VoxelWorld& world);
    void RegisterAnimationEvents();

    // The living local player's frame, in order: swimming, spine and camera, flash, life bar,
    // input, walk animation (network_player_control.cpp).
    void LocalFrame();
    void CheckSwimming();
    void FollowLook();
    bool PointerOverUi();
    void ManageInput();
    void SelectQuickItemByKey(const voxel::InputController& input);
    void StepSelectedItem(float scroll);
    // The key sheet's other keys (network_player_keys.cpp): the character light, interacting,
    // loading and quick saving.
    void ManageSheetKeys(const voxel::InputController& input, const InputState& keys);
    void Interact();
    void ShowMessageKey(const char* key);

    PlayerConfig _config;
    PlayerBody _body;
    PlayerVitals _vitals{health, score, topPlayers};
    PlayerHand _hand;
    PlayerCombat _combat{*this};
    PlayerBuilding _building{*this};
    ServerInventory _serverInventory;
    std::unique_ptr<PlayerHud> _hud;

    mutable Handle<voxel::VoxelWorld> _world;
    Handle<voxel::VoxelPlayer> _inventoryHolder;  // owner of the local inventory, which may be another object
    bool _gameOver = false;
    bool _firstFrameDone = false;
    bool _localSetUpDone = false;
    std::uint64_t _selectionSub = 0;
    std::uint64_t _initializedSub = 0;
    voxel::IVoxelUI* _chatUi = nullptr;  // the HUD whose console lines this player sends as chat
    Handle<voxel::VoxelWorld> _chatUiWorld;
    std::uint64_t _chatSub = 0;
    Handle<voxel::VoxelWorld> _savedWorld;  // the host's own player stores its inventory with each of its saves
    std::uint64_t _savedSub = 0;
    bool _hasSelectionSub = false, _hasInitializedSub = false;

    // The local player's control.
    static constexpr int QUICK_SLOT_KEYS = 9;  // the number row's 1..9 press Custom1..Custom9
    bool _swimming = false;  // last swimming state seen
    float _inpVer = 0;       // the input's vertical axis this frame
    float _sprint = 0.5f;    // walk-speed factor, 0.5 (walk) to 1 (run)
};

}  // namespace qs::game
