// The local player's side of the game scene's HUD: the name, health, score and board texts, the
// red or green screen flash, and the life bar of the target the player last hit. Made only on
// the owner's client, at local set-up; every piece is optional (headless, or a scene without a
// HUD), and a missing one only shows nothing.
#pragma once

#include "engine/object.h"
#include "engine/render/material.h"

#include <cstdint>
#include <string>

namespace qs {
class Component;
class GameObject;
class Scene;
}  // namespace qs
namespace qs::ui {
class Image;
class Text;
}  // namespace qs::ui

namespace qs::game {

class ILivingEntity;

struct PlayerHudSettings {
    Color damageColor{1, 0, 0, 1};       // the flash when hit
    Color healthColor{0, 1, 0, 1};       // the flash when healed
    float lifebarVisibleTime = 3;        // seconds the target's life bar stays up after its last change
    float lifebarSlideTime = 0.5f;       // seconds the life bar slides to a new value
};

class PlayerHud {
public:
    static constexpr int VISIBLE_LIFEBAR_FRAMES = 12;
    static constexpr int LIFEBAR_BLINK_CYCLE = 24;  // frames of one shown-and-hidden round of a dead target's bar
    static constexpr char SCORE_SEPARATOR = ':';

    // Finds the pieces under the scene's "GameUICanvas" and shows the name and health.
    void Bind(Scene& scene, const PlayerHudSettings& settings, const std::string& playerName, int health);

    // The health hook: the flash (none when dead) and the new amount.
    void ShowHealth(int previous, int current, int maxHealth);
    void ShowScore(int score);
    void ShowBoard(const std::string& board);
    // The death step: the flash goes, the amount shows 0.
    void ShowDeath();
    void Flash(const Color& color, int health);
    void FadeFlash(float dt);

    // The target's life bar (times in seconds of game time, frames counted by the clock).
    // `owner` is the component behind `target`, whose destruction hides the bar.
    void UpdateLifebarIndicatorValues(ILivingEntity* target, Component* owner, float multiplier, float now, std::int64_t frame);
    void ShowTargetDamageIndicator(float now, std::int64_t frame);
    ILivingEntity* target() const;
    float targetValue() const { return _currentValue; }
    float lifebarShownAt() const { return _showLifebarTime; }  // when the bar was last (re)started

    // The pieces found, for the ones who look at them.
    ui::Text* healthDisplay() const;
    ui::Text* scoreDisplay() const;
    ui::Text* topPlayersDisplay() const;
    ui::Image* damageIndicator() const;
    GameObject* lifebarIndicator() const { return _lifebarIndicator.Get(); }
    GameObject* lifebarAmount() const { return _lifebarAmount.Get(); }
    GameObject* targetName() const { return _targetName.Get(); }
    GameObject* headshot() const { return _headshot.Get(); }

private:
    void HideLifebar();

    PlayerHudSettings _settings;
    Handle<ui::Text> _healthDisplay, _scoreDisplay, _topPlayersDisplay;
    Handle<ui::Image> _damageIndicator;
    Color _flashColor{1, 1, 1, 0};
    bool _flashing = false;
    float _flashLeft = 0;  // seconds of the flash still to fade
    Handle<GameObject> _lifebarIndicator, _lifebarAmount, _targetName, _headshot;
    Handle<Component> _targetOwner;  // liveness of _target
    ILivingEntity* _target = nullptr;
    float _showLifebarTime = 0;
    float _prevValue = 1;
    float _currentValue = 1;
    float _changeStartTime = 0;
    std::int64_t _hitFrame = 0;
};

}  // namespace qs::game
