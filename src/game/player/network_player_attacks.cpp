// The player's attacks: the owner decides which attack applies and sends one command; the
// server resolves it. Also the target life bar the attacker sees and the animation events.
#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/ui/text.h"
#include "game/player/network_player.h"
#include "game/startup/yielders.h"
#include "net/network_animator.h"
#include "net/network_client.h"
#include "net/network_server.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_world.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace qs::game {
namespace {

// The state query further down needs this layer to exist, so it runs only when layerCount() is at
// least 5.
constexpr int BOW_LAYER = 4;
constexpr const char* BOW_SHOT_STATE = "Bow_Attack_Shoot";
// Serves both as the weaponType value that marks arrows held in hand and as the catalogue name of
// the ammunition a bow spends.
constexpr const char* ARROW_ITEM = "Arrow";
constexpr int LIFEBAR_BLINK_CYCLE = 24;  // frames of one shown-and-hidden round of a dead target's bar

// False on a server that runs without a player of its own, where the sounds guarded by it would
// have no listener.
bool HasOwnClient(Runtime& r) { return net::NetworkClient::For(r).active(); }

}  // namespace

// --- the owner's side

void NetworkPlayer::ExecutePrimaryAttack() {
    // Picks one action by weapon type. Voxel, Bomb and Bow finish inside the switch; the other
    // types fall through to drinking, if the item heals, or to a ray from the camera.
    if (!VPPlayer) return;  // only the local player attacks
    const float now = static_cast<float>(runtime().clock().time());
    if (now - lastAttackTime < VPPlayer->hitDelay) return;
    // Stamped before the cases are sorted out, so a press that then does nothing, such as a bow
    // without arrows, still starts the delay.
    lastAttackTime = now;
    // Remembered because the checks after ConsumeItem, including the one in the delayed bomb
    // throw, ask how many are left of the item the attack began with.
    lastUsedItem = currentItem;
    auto trigger = [this] {
        if (thisNetworkAnimator) thisNetworkAnimator->SetTrigger("Attack");
    };
    switch (currentWeaponType) {
        case WeaponType::Voxel: Build(); return;
        case WeaponType::Bomb:
            trigger();
            // The item is spent and the command sent only when the delay ends. The server allows
            // for the same BOMB_THROW_DELAY when it judges the cooldown.
            Invoke("DelayedThrowBomb", BOMB_THROW_DELAY, [this] { DelayedThrowBomb(); });
            return;
        case WeaponType::Bow: {
            if (VPFPP && VPFPP->isRunning()) return;
            // Arrows in hand are their own ammunition; the bow itself shoots the arrows carried,
            // and is never spent as if it were one.
            const voxel::ItemDefinition* ammo = currentItem;
            if (currentItem && currentItem->GetString("weaponType") != ARROW_ITEM && env) ammo = env->content().Item(ARROW_ITEM);
            if (!ammo || VPPlayer->GetItemQuantity(ammo) <= 0) return;
            // A shot still being animated blocks the next one, even when hitDelay has already
            // passed. The layer count is tested first so that a smaller animator is never asked
            // about a layer it lacks.
            if (thisAnimator && thisAnimator->layerCount() > BOW_LAYER && thisAnimator->IsInState(BOW_LAYER, BOW_SHOT_STATE))
                return;
            trigger();
            Transform& muzzle = arrowDirTransform ? *arrowDirTransform : transform();
            // ammo starts as currentItem, so a null currentItem has already returned above. The
            // name sent is that of the item in hand, not of the arrow spent, because the server's
            // HeldItem check compares it with its own hand item.
            SendCommand(&NetworkPlayer::CmdSpawnArrow, muzzle.position(), muzzle.rotation(), currentItem->name);
            if (ammo == currentItem)
                VPPlayer->ConsumeItem();
            else
                VPPlayer->ConsumeItem(ammo, 1);
            // With a bow, lastUsedItem is the bow, whose count the shot leaves alone, so it stays
            // selected. With arrows in hand, the last one shot empties the hand.
            if (VPPlayer->GetItemQuantity(lastUsedItem) <= 0) UnSelectItem();
            return;
        }
        default: break;
    }
    // An item without healthPoints reads as 0 and goes on to the melee or firearm ray below.
    if (currentItem && currentItem->GetInt("healthPoints", 0) > 0) {
        SendCommand(&NetworkPlayer::UsePotion, currentItem->name);
        if (!currentItem->useSound.empty()) PlayOnce(MakeClip(currentItem->useSound));
        VPPlayer->ConsumeItem();
        if (VPPlayer->GetItemQuantity(lastUsedItem) <= 0) UnSelectItem();
        // Moves the stamp into the future, so the next press waits hitDelay plus
        // POTION_EXTRA_DELAY. UsePotion shifts the server's stamp in the same way.
        lastAttackTime += POTION_EXTRA_DELAY;
        return;
    }
    trigger();
    ExecuteEntityRaycast(false);
}

// Sends one ray from the camera for the server to resolve. The destroy button uses the bare-hand
// melee values whatever is held; a normal attack uses the range and damage VPPlayer currently has.
// The server refuses values above those of its own hand item, so both sides must draw on the same
// numbers.
void NetworkPlayer::ExecuteEntityRaycast(bool isStraightDestroy) {
    if (!cam) return;
    float length = meleeRange;
    std::int32_t damage = meleeBluntDamage;
    if (isStraightDestroy) {
        // The destroy button has a cooldown of its own on the server; pressing faster than it
        // would only have the server drop the extra hits.
        const double now = runtime().clock().time();
        if (now - lastDestroyTime < meleeHitDelay) return;
        lastDestroyTime = now;
    } else if (VPPlayer) {
        length = VPPlayer->hitRange;
        // The cast drops the fraction: 7.9 is sent as 7, which stays within the server's limit.
        damage = static_cast<std::int32_t>(VPPlayer->hitDamage);
    }
    SendCommand(&NetworkPlayer::CmdRaycastWeapon, cam->position(), cam->forward(), length, damage, isStraightDestroy);
}

void NetworkPlayer::DelayedThrowBomb() {
    // The hand may have been emptied since the press, so both pointers are tested again before
    // anything is sent or spent.
    if (!currentItem || !VPPlayer) return;
    // The throw starts at the hand but should go where the camera looks. Aiming both at a point
    // 1000 metres off makes the lines nearly parallel: a hand 0.3 metres to the side turns the
    // throw by about 0.02 degrees.
    const glm::vec3 aim = cam ? cam->position() + 1000.0f * cam->forward() : transform().position() + 1000.0f * transform().forward();
    const Transform& hand = rightHand ? *rightHand : transform();
    glm::vec3 direction = aim - hand.position();
    const float len = glm::length(direction);
    // Avoids dividing by a length near zero and keeps the vector at unit length, which the
    // server's UnitDirection check demands.
    direction = len > 1e-6f ? direction / len : transform().forward();
    SendCommand(&NetworkPlayer::CmdThrowBomb, hand.position() + 0.5f * direction, direction,
                static_cast<std::int32_t>(currentItem->category), currentItem->name);
    VPPlayer->ConsumeItem();
    if (VPPlayer->GetItemQuantity(lastUsedItem) <= 0) UnSelectItem();
}

// --- the server's view of the attacker

glm::vec3 NetworkPlayer::EyePosition() const {
    // The server measures the reach of ray origins, blocks, arrows and bombs from this point.
    // Without an anchor it is EYE_HEIGHT above the player's transform.
    if (cameraRotationAnchor) return cameraRotationAnchor->position();
    return transform().position() + glm::vec3(0, EYE_HEIGHT, 0);
}

// The limits an attack is held to on the server. A straight destroy is computed as if the hand
// were empty, so a strong weapon adds nothing to it, but the real weapon type is kept in the
// result.
HandItemParameters NetworkPlayer::ServerHandParameters(bool straightDestroy) const {
    if (straightDestroy) {
        HandItemParameters p = HandItemParameters::For(nullptr, melee());
        p.weaponType = serverWeaponType;
        return p;
    }
    return HandItemParameters::For(serverHandItem, melee());
}

// The lead is how long the command was held back after the press. With a last attack at 10.0 and a
// hitDelay of 0.5, the earliest accepted moment is 10.5 plus the lead, minus
// ATTACK_JITTER_ALLOWANCE, which absorbs uneven network delay.
bool NetworkPlayer::AttackCooldownOver(bool straightDestroy, double lead) const {
    const double now = runtime().clock().time() - lead;
    // The two kinds of attack keep separate stamps, so a destroy hit does not delay a normal
    // attack, nor the reverse.
    const double last = straightDestroy ? serverLastDestroyTime : serverLastAttackTime;
    return now - last >= ServerHandParameters(straightDestroy).hitDelay - ATTACK_JITTER_ALLOWANCE;
}

// --- target life bar

void NetworkPlayer::UpdateLifebarIndicatorValues(ILivingEntity* target, float multiplier) {
    // Reached through the server's call after a hit, and from ShowTargetDamageIndicator when the
    // target's health has changed by other means.
    if (!isLocalPlayer() || !target) return;
    Runtime& r = runtime();
    const float now = static_cast<float>(r.clock().time());
    indicatorShowLifebarTime = now;
    hitFrame = static_cast<std::int32_t>(r.clock().frameCount());
    // A new target takes its present health as the starting value, so the bar does not slide over
    // from the previous target's health.
    if (target != indicatorTarget) {
        indicatorPrevValue = target->GetHealthPercentage();
        indicatorTarget = target;
        // The interface pointer cannot tell whether its object still lives, so the component
        // behind it is kept as well. A target that is no Component gives null here and is dropped
        // at the next ShowTargetDamageIndicator.
        indicatorTargetOwner = dynamic_cast<Component*>(target);
    }
    indicatorCurrentValue = target->GetHealthPercentage();
    // Backdates the start for a dead target so that 0.1 seconds of display remain. With a
    // visibility of 3 seconds the stamp moves back by 2.9.
    if (indicatorCurrentValue <= 0) indicatorShowLifebarTime -= indicatorVisibilityDuration - 0.1f;
    if (targetName)
        if (auto* text = targetName->GetComponent<ui::Text>()) text->text = target->GetScreenName();
    if (headshot) headshot->SetActive(multiplier > 1);
    indicatorChangeStartTime = now;
}

void NetworkPlayer::ShowTargetDamageIndicator() {
    if (!isLocalPlayer()) return;
    Runtime& r = runtime();
    const float now = static_cast<float>(r.clock().time());
    // The owner is examined before indicatorTarget is used, since that pointer may dangle once its
    // component is destroyed.
    if (!indicatorTarget || !indicatorTargetOwner || indicatorTargetOwner->isDestroyed() ||
        now - indicatorShowLifebarTime > indicatorVisibilityDuration) {
        indicatorTarget = nullptr;
        indicatorTargetOwner = nullptr;
        if (lifebarIndicator) lifebarIndicator->SetActive(false);
        return;
    }
    // A change this player was not told of (another's hit, a heal) slides the bar too, without
    // the headshot label.
    if (indicatorCurrentValue != indicatorTarget->GetHealthPercentage()) UpdateLifebarIndicatorValues(indicatorTarget, 0.99f);
    bool visible = true;
    if (indicatorCurrentValue == 0) {
        const auto frames = static_cast<std::int64_t>(r.clock().frameCount()) - hitFrame;
        // The second modulo keeps the remainder between 0 and 23 even for a negative difference:
        // 30 frames give 6, and -1 gives 23. The bar shows while the remainder is at most
        // VISIBLE_LIFEBAR_FRAMES.
        visible = ((frames % LIFEBAR_BLINK_CYCLE) + LIFEBAR_BLINK_CYCLE) % LIFEBAR_BLINK_CYCLE < VISIBLE_LIFEBAR_FRAMES + 1;
    }
    if (lifebarIndicator) lifebarIndicator->SetActive(visible);
    // A duration of zero or less would break the division, so the bar then jumps straight to its
    // new value.
    const float t = indicatorLifebarChangeDuration > 0
                        ? std::clamp((now - indicatorChangeStartTime) / indicatorLifebarChangeDuration, 0.0f, 1.0f)
                        : 1.0f;
    // Going from 0.8 to 0.5, the bar stands at 0.65 halfway through.
    const float shown = indicatorPrevValue + (indicatorCurrentValue - indicatorPrevValue) * t;
    // The starting value moves on only when a slide has finished, so a hit during a slide starts
    // again from the older value.
    if (t >= 1) indicatorPrevValue = indicatorCurrentValue;
    if (lifebarAmount) {
        Transform& bar = lifebarAmount->transform();
        bar.SetLocalScale({shown, bar.localScale().y, 1});
    }
}

// --- animation events

void NetworkPlayer::RegisterAnimationEvents() {
    // The strings are the keys the handlers are found by, so renaming a method must leave them as
    // they are.
    AddAnimationEvent("AttackStartEvent", [this] { AttackStartEvent(); });
    AddAnimationEvent("AttackHitEvent", [this] { AttackHitEvent(); });
    AddAnimationEvent("Attack2StartEvent", [this] { Attack2StartEvent(); });
    AddAnimationEvent("Attack2HitEvent", [this] { Attack2HitEvent(); });
    AddAnimationEvent("LoadArrow", [this] { LoadArrow(); });
    AddAnimationEvent("HitEvent", [this] { HitEvent(); });
    AddAnimationEvent("DeathEvent", [this] { DeathEvent(); });
}

// A null clip or a missing audio source is silently skipped, which lets callers pass on what
// MakeClip returns without testing it.
void NetworkPlayer::PlayOnce(const AudioClipRef& clip) {
    if (clip && thisAudioSource) thisAudioSource->PlayOneShot(clip);
}

void NetworkPlayer::AttackStartEvent() {
    // Comes before the client test, so the nocked arrow is hidden on a server without a client
    // too.
    if (arrowDirection) arrowDirection->gameObject().SetActive(false);
    if (!HasOwnClient(runtime())) return;
    voxel::VoxelWorld* world = env ? env : voxel::VoxelWorld::Instance(runtime());
    // Goes by lastUsedItemName, which the server's commands set, rather than by the local
    // currentItem, so copies of other players can find the right sound as well.
    const voxel::ItemDefinition* used = world ? world->content().Item(lastUsedItemName.get()) : nullptr;
    if (used && !used->useSound.empty()) PlayOnce(MakeClip(used->useSound));
}
void NetworkPlayer::Attack2StartEvent() { AttackStartEvent(); }
// The hit is resolved by the command when the attack starts, not by the animation.
void NetworkPlayer::AttackHitEvent() {}
void NetworkPlayer::Attack2HitEvent() {}

void NetworkPlayer::LoadArrow() {
    // The bow may have left the hand while the shot played (the last arrow).
    if (arrowDirection && WeaponTypeExtensions::IsBow(currentWeaponType)) arrowDirection->gameObject().SetActive(true);
    PlayOnce(BowReload);
}

void NetworkPlayer::HitEvent() {
    if (HasOwnClient(runtime())) PlayOnce(hitSoundEffect);
}
void NetworkPlayer::DeathEvent() {
    if (HasOwnClient(runtime())) PlayOnce(deathSoundEffect);
}

// Waits without holding the object alive; the handle reveals afterwards whether it is still there.
Routine NetworkPlayer::RemoveAfter(Handle<GameObject> object, float seconds) {
    co_await Yielders::Of(runtime()).Seconds(seconds);
    if (!object || object->isDestroyed()) co_return;  // it may have gone by its own lifetime
    // A running server must remove the object through the network layer so that clients lose it
    // too. Elsewhere a local destroy is enough.
    net::NetworkServer& server = net::NetworkServer::For(runtime());
    if (server.active())
        server.Destroy(*object);
    else
        qs::Destroy(object.Get());
}

}  // namespace qs::game
