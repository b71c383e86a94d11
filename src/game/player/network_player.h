// The character a participant controls. One copy lives on the server (authoritative for health,
// score, name, board text and the item in hand) and one on every client; the owner's copy is the
// local player, the only one that reads input, drives the camera and shows the HUD values.
// Hand-item operations are in network_player_hand.cpp, the network surface in
// network_player_commands.cpp.
#pragma once

#include "engine/animation/animation_event_receiver.h"
#include "engine/audio/audio_clip.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/render/material.h"
#include "engine/routine.h"
#include "game/player/hand_item_parameters.h"
#include "game/player/weapon.h"
#include "game/world/living_entity.h"
#include "net/networked_component.h"
#include "voxel/item_definition.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qs {
class Animator;
class AudioSource;
class CharacterController;
class GameObject;
class Runtime;
}  // namespace qs
namespace qs::net {
class NetworkAnimator;
}
namespace qs::ui {
class Image;
class Text;
}  // namespace qs::ui
namespace qs::voxel {
class FirstPersonController;
class InputController;
class PlayerInventory;
class VoxelPlayer;
class VoxelWorld;
}  // namespace qs::voxel

namespace qs::game {

struct InventoryItemSetting {
    std::string item;  // item definition name
    float quantity = 1;
};

class NetworkPlayer : public net::NetworkedComponent, public IPlayer, public AnimationEventReceiver {
public:
    static constexpr int VISIBLE_LIFEBAR_FRAMES = 12;
    static constexpr char SCORE_SEPARATOR = ':';
    static constexpr std::size_t MAX_NAME_LENGTH = 64;   // bytes of an item or voxel name in a command
    static constexpr std::size_t MAX_CHAT_LENGTH = 256;  // bytes of one chat line
    static constexpr float MAX_RAY_LENGTH = 200;         // metres a weapon ray may reach
    static constexpr float MAX_QUANTITY = 100000;        // items in one drop

    // The dying player's event, per runtime; starts with one handler that does nothing.
    static Event<NetworkPlayer*>& PlayerDead(Runtime& runtime);

    // --- configuration (player template)
    float meleeRange = 3;  // metres: reach with nothing in hand
    std::int32_t meleeBluntDamage = 20;
    float meleeHitDelay = 0.5f;  // seconds between attacks with nothing or a block in hand
    GameObject* bowGameObject = nullptr;
    std::int32_t maxHealth = 200;
    Color screenFXDamageColor{1, 0, 0, 1};
    Color screenFXHealthColor{0, 1, 0, 1};
    float indicatorVisibilityDuration = 3;        // seconds the target's life bar stays up
    float indicatorLifebarChangeDuration = 0.5f;  // seconds the life bar slides
    std::int32_t defaultSlot = 1;
    std::vector<InventoryItemSetting> initialItems;
    std::vector<InventoryItemSetting> quickItems;
    std::int32_t scoreByKill = 1000;
    std::int32_t scoreByHit = 20;
    Transform* head = nullptr;
    Transform* hat = nullptr;
    Transform* hair = nullptr;
    Transform* cameraRotationAnchor = nullptr;
    Transform* cameraAnchor = nullptr;
    std::string ArrowDisplay;                // template of the arrow shown on the drawn bow
    glm::vec3 spineAdjustment{0, -90, -90};  // degrees
    // Degrees: the adjustment under which this rig's chest faces the way the camera looks. The
    // per-weapon adjustments are turned about it, so a rig whose bones rest along the body's own
    // axes (ours) aims with the view instead of twisting sideways.
    glm::vec3 spineRigAdjustment{0, -90, -90};
    Transform* spine = nullptr;

    // --- synchronised state; declaration order is the wire order
    net::SyncField<std::string> lastUsedItemName{this, ""};
    net::SyncField<std::int32_t> health{this, 200, &NetworkPlayer::OnHealthChanged};
    net::SyncField<voxel::ItemCategory> currentItemCategory{this, voxel::ItemCategory::Voxel};
    net::SyncField<std::string> currentItemName{this, ""};
    net::SyncField<std::int32_t> score{this, -1, &NetworkPlayer::OnScoreChanged};
    net::SyncField<std::string> topPlayers{this, "", &NetworkPlayer::OnTopPlayersChanged};
    net::SyncField<std::string> playerName{this, ""};

    // --- local state
    bool gameOver = false;
    Handle<ui::Text> healthDisplay, scoreDisplay, topPlayersDisplay;
    Handle<ui::Image> damageIndicator;
    Color tempDamageColor{1, 1, 1, 0};
    bool showingDamageEffect = false;
    float damageTimer = 0;  // seconds left of the screen flash
    voxel::VoxelWorld* env = nullptr;
    voxel::PlayerInventory* VPPlayer = nullptr;
    voxel::FirstPersonController* VPFPP = nullptr;
    Animator* thisAnimator = nullptr;
    net::NetworkAnimator* thisNetworkAnimator = nullptr;
    AudioSource* thisAudioSource = nullptr;
    CharacterController* thisCharacterController = nullptr;
    Transform* cam = nullptr;
    Transform* rightHand = nullptr;
    Transform* arrowDirection = nullptr;
    Transform* arrowDirTransform = nullptr;
    Transform* spineRotationSync = nullptr;
    const voxel::ItemDefinition* handVoxel = nullptr;
    Handle<GameObject> lifebarIndicator, lifebarAmount, targetName, headshot;

    // --- attacks (network_player_attacks.cpp)
    float lastAttackTime = 0;  // seconds of game time of the last accepted primary attack
    const voxel::ItemDefinition* lastUsedItem = nullptr;
    std::string MuzzleFlash, BloodParticles, Arrow;  // templates: shot flash, blood, flying arrow
    AudioClipRef hitSoundEffect, deathSoundEffect, BowReload;
    Handle<Component> indicatorTargetOwner;  // liveness of indicatorTarget
    ILivingEntity* indicatorTarget = nullptr;
    float indicatorShowLifebarTime = 0;
    float indicatorPrevValue = 1;
    float indicatorCurrentValue = 1;
    float indicatorChangeStartTime = 0;
    std::int32_t hitFrame = 0;
    // What the server allows beyond the client's own timing: commands of one attack arrive as
    // far apart as they were sent, give or take the network's jitter.
    static constexpr float ATTACK_JITTER_ALLOWANCE = 0.1f;  // seconds an attack may come early
    static constexpr float BOMB_THROW_DELAY = 0.3f;         // seconds from the press to the throw
    static constexpr float POTION_EXTRA_DELAY = 2;          // seconds added to a drink's cooldown
    static constexpr float MAX_EYE_OFFSET = 2;              // metres a ray may start from the eye
    static constexpr float PROJECTILE_REACH = 3;            // metres from the eye an arrow or bomb starts
    static constexpr float BUILD_REACH_MARGIN = 2;          // metres beyond the crosshair's reach
    static constexpr float EYE_HEIGHT = 1.6f;               // metres above the feet, without a camera pivot
    static constexpr float MUZZLE_FLASH_TIME = 4;           // seconds a shot's flash lives
    // Server: the hand item as the owner last reported it. A host's own player shares its object
    // with the owner's view, which puts an item away before the server has handled the attack
    // made with it.
    const voxel::ItemDefinition* serverHandItem = nullptr;
    WeaponType serverWeaponType = WeaponType::None;
    double serverLastAttackTime = -1e9;   // server: game time of the last accepted attack
    double serverLastDestroyTime = -1e9;  // server: of the last accepted destroy-button hit
    double lastDestroyTime = -1e9;        // owner: of the last destroy-button press sent
    // Server: the eye of this copy, where a client's rays start.
    glm::vec3 EyePosition() const;
    // Server: whether an attack now respects the hand item's cooldown (`straightDestroy`: the
    // destroy button's own).
    bool AttackCooldownOver(bool straightDestroy, double lead = 0) const;
    // Server: what the hand item of this copy reaches and deals (`straightDestroy`: the destroy button).
    HandItemParameters ServerHandParameters(bool straightDestroy) const;
    void ExecutePrimaryAttack();
    void ExecuteEntityRaycast(bool isStraightDestroy);
    void DelayedThrowBomb();
    void UpdateLifebarIndicatorValues(ILivingEntity* target, float multiplier);
    void ShowTargetDamageIndicator();
    void AttackStartEvent();
    void AttackHitEvent();
    void Attack2StartEvent();
    void Attack2HitEvent();
    void LoadArrow();
    void HitEvent();
    void DeathEvent();

    // --- building and voxel damage (network_player_building.cpp)
    virtual void Build();
    // isClient: show the hit on this copy (chips, sound); otherwise apply it, as the server does.
    void DamageVoxel(const glm::vec3& chunkPosition, int voxelIndex, const glm::vec3& voxelCenter,
                     const glm::vec3& normal, const glm::vec3& point, int damage, bool isClient);

    // --- item exchange (network_player_items.cpp)
    static constexpr float THROW_RAISE = 0.5f;          // metres above the feet a throw starts
    static constexpr float THROW_SPEED = 15;            // metres per second of a thrown item
    static constexpr float THROW_REACH = 3;             // metres from there a client's throw may start
    static constexpr float DROP_DISTANCE = 2;           // metres from the body a dropped entry lies
    static constexpr float PICKUP_MESSAGE_TIME = 2;     // seconds the item-received message shows
    void ThrowCurrentItem();
    void AddItem(int amount, voxel::ItemCategory category, const std::string& name) override;

    // --- local control (network_player_control.cpp)
    static constexpr int QUICK_SLOT_KEYS = 9;  // the number row's 1..9 press Custom1..Custom9
    bool isSwimming = false;  // last swimming state seen
    float inpVer = 0;         // the input's vertical axis this frame
    float sprint = 0.5f;      // walk-speed factor, 0.5 (walk) to 1 (run)
    void CheckSwimming();
    void ManageInput();

    // --- hand item (network_player_hand.cpp)
    WeaponType currentWeaponType = WeaponType::None;
    const voxel::ItemDefinition* currentItem = nullptr;
    GameObject* currentItemGameObject = nullptr;
    std::map<std::string, GameObject*> weaponsGameObjects;
    Transform* weaponTip = nullptr;
    void SetHandItem(const voxel::ItemDefinition* item);
    void UnSelectItem();
    void OnItemSelectedChanged(int selectedItemIndex, int prevSelectedItemIndex);
    void ShowCorrentHandItem(voxel::ItemCategory itemCategory, const std::string& itemObjName);
    void ShowHandGameObject();
    void UpdateHandVoxelTextures(const std::string& voxelTypeName);
    MeleeDefaults melee() const { return {meleeRange, meleeBluntDamage, meleeHitDelay}; }

    // --- ILivingEntity
    void ReceiveDamage(ILivingEntity* attacker, int damage) override;
    bool isAlive() const override { return health.get() > 0; }
    float GetHealthPercentage() const override;
    Transform& GetTransform() override { return transform(); }
    void IncreaseScore(int amount) override;
    void Disengage(ILivingEntity*) override {}
    std::string GetScreenName() const override { return playerName.get(); }
    int GetScoreByHit() const override { return scoreByHit; }
    int GetScoreByKill() const override { return scoreByKill; }

    // --- IPlayer
    void SetScreenName(const std::string& name) override { playerName = name; }
    int GetScore() const override { return score.get(); }
    void NotifyTopPlayersChange(const std::string& newTop) override;
    void ShowTargetLifebar(Transform& target, float multiplier) override;

    // --- health, score, respawn
    void ResetHealth() { health = maxHealth; }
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
    void CmdResetScore();
    void CmdRespawn();
    void RpcDamageVoxel(glm::vec3 chunkPosition, std::int32_t voxelIndex, glm::vec3 voxelCenter, glm::vec3 normal,
                        glm::vec3 hitPoint, std::int32_t damage);
    void RpcPlayItemSound(std::int32_t itemCategory, std::string itemName);
    void RpcShowTargetLifebarIndicator(Transform* target, float multiplier);
    void RpcSetHandItem(std::int32_t itemCategory, std::string itemObjName);
    void RpcAddItem(std::int32_t amount, std::int32_t itemCategory, std::string itemName);
    void RpcSendTextChat(std::string text);

    // --- hooks
    void OnHealthChanged(std::int32_t previous, std::int32_t current);
    void OnScoreChanged(std::int32_t previous, std::int32_t current);
    void OnTopPlayersChanged(const std::string& previous, const std::string& current);

    // --- attack helpers (network_player_attacks.cpp)
    void RegisterAnimationEvents();
    void PlayOnce(const AudioClipRef& clip);
    Routine RemoveAfter(Handle<GameObject> object, float seconds);

private:
    void InitializeCharacter();
    void LocalSetUp();
    void OnWorldReady();
    void DeathStep();
    void FinishRespawn();
    void Flash(const Color& color);
    void FadeFlash();
    // The living local player's frame, in order: swimming, spine and camera, flash, life bar,
    // input, walk animation.
    void LocalFrame();
    void FollowLook();
    bool PointerOverUi();
    void SelectQuickItemByKey(const voxel::InputController& input);
    void StepSelectedItem(float scroll);
    void PlaceAfterRespawn();
    // Holds the character until the chunk under it exists, so it cannot fall through the world.
    Routine WaitForChunk();

    Handle<voxel::VoxelPlayer> _inventoryHolder;  // owner of VPPlayer, which may be another object
    bool _firstFrameDone = false;
    bool _localSetUpDone = false;
    std::uint64_t _selectionSub = 0;
    std::uint64_t _initializedSub = 0;
    bool _hasSelectionSub = false, _hasInitializedSub = false;
};

}  // namespace qs::game
