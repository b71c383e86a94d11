#include "game/player/player_hud.h"

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/world/living_entity.h"

#include <algorithm>

namespace qs::game {

void PlayerHud::Bind(Scene& scene, const PlayerHudSettings& settings, const std::string& playerName, int health) {
    _settings = settings;
    GameObject* hud = scene.Find("GameUICanvas");
    if (!hud) return;
    Transform& h = hud->transform();
    auto child = [&](const char* name) -> GameObject* {
        Transform* t = h.FindDeep(name);
        return t ? &t->gameObject() : nullptr;
    };
    if (GameObject* flash = child("DamageIndicator")) {
        _damageIndicator = flash->GetComponent<ui::Image>();
        _flashColor = {1, 1, 1, 0};
        if (_damageIndicator) _damageIndicator->color = _flashColor;
        flash->SetActive(true);
    }
    if (GameObject* name = child("PlayerName"))
        if (auto* text = name->GetComponent<ui::Text>()) text->text = playerName;
    if (GameObject* healthObject = child("Health")) healthObject->SetActive(true);
    if (GameObject* amount = child("HealthAmount")) {
        _healthDisplay = amount->GetComponent<ui::Text>();
        if (_healthDisplay) _healthDisplay->text = std::to_string(health);
    }
    if (GameObject* scoreObject = child("Score")) {
        scoreObject->SetActive(true);
        _scoreDisplay = scoreObject->GetComponentInChildren<ui::Text>(true);
        if (_scoreDisplay) _scoreDisplay->gameObject().SetActive(true);
    }
    if (GameObject* board = child("TopPlayers")) _topPlayersDisplay = board->GetComponent<ui::Text>();
    _lifebarIndicator = child("LifebarIndicator");
    if (_lifebarIndicator) {
        Transform& li = _lifebarIndicator->transform();
        if (Transform* t = li.Find("Lifebar/LifebarAmount")) _lifebarAmount = &t->gameObject();
        if (Transform* t = li.FindDeep("TargetName")) _targetName = &t->gameObject();
        if (Transform* t = li.FindDeep("Headshot")) _headshot = &t->gameObject();
    }
}

ui::Text* PlayerHud::healthDisplay() const { return _healthDisplay.Get(); }
ui::Text* PlayerHud::scoreDisplay() const { return _scoreDisplay.Get(); }
ui::Text* PlayerHud::topPlayersDisplay() const { return _topPlayersDisplay.Get(); }
ui::Image* PlayerHud::damageIndicator() const { return _damageIndicator.Get(); }

// --- health, score, board

void PlayerHud::ShowHealth(int previous, int current, int maxHealth) {
    if (!_healthDisplay) return;
    Flash(current < previous && current < maxHealth ? _settings.damageColor : _settings.healthColor, current);
    _healthDisplay->text = std::to_string(current);
}

void PlayerHud::ShowScore(int score) {
    if (!_scoreDisplay) return;
    std::string& text = _scoreDisplay->text;
    const auto colon = text.find(SCORE_SEPARATOR);
    text = (colon == std::string::npos ? std::string() : text.substr(0, colon + 1)) + std::to_string(score);
}

void PlayerHud::ShowBoard(const std::string& board) {
    if (!_topPlayersDisplay) return;
    _topPlayersDisplay->text = board;
    _topPlayersDisplay->gameObject().SetActive(!board.empty());
}

void PlayerHud::ShowDeath() {
    if (_damageIndicator) _damageIndicator->gameObject().SetActive(false);
    if (_healthDisplay) _healthDisplay->text = "0";
}

// --- the screen flash, fading in one second

void PlayerHud::Flash(const Color& color, int health) {
    if (health <= 0 || !_damageIndicator) return;
    _damageIndicator->gameObject().SetActive(true);
    _damageIndicator->SetEnabled(true);
    _flashLeft = 1;
    _flashColor = color;
    _damageIndicator->color = _flashColor;
    _flashing = true;
}

void PlayerHud::FadeFlash(float dt) {
    if (!_flashing || !_damageIndicator) return;
    _flashColor.a -= dt;
    _damageIndicator->color = _flashColor;
    _flashLeft -= dt;
    if (_flashLeft <= 0) {
        _damageIndicator->SetEnabled(false);
        _flashing = false;
    }
}

// --- the target's life bar

ILivingEntity* PlayerHud::target() const { return _targetOwner && !_targetOwner->isDestroyed() ? _target : nullptr; }

void PlayerHud::UpdateLifebarIndicatorValues(ILivingEntity* target, Component* owner, float multiplier, float now,
                                             std::int64_t frame) {
    if (!target) return;
    _showLifebarTime = now;
    _hitFrame = frame;
    if (target != _target) {
        _prevValue = target->GetHealthPercentage();
        _target = target;
        _targetOwner = owner;
    }
    _currentValue = target->GetHealthPercentage();
    // A killed target's bar is gone 0.1 s later.
    if (_currentValue <= 0) _showLifebarTime -= _settings.lifebarVisibleTime - 0.1f;
    if (_targetName)
        if (auto* text = _targetName->GetComponent<ui::Text>()) text->text = target->GetScreenName();
    if (_headshot) _headshot->SetActive(multiplier > 1);
    _changeStartTime = now;
}

void PlayerHud::HideLifebar() {
    _target = nullptr;
    _targetOwner = nullptr;
    if (_lifebarIndicator) _lifebarIndicator->SetActive(false);
}

void PlayerHud::ShowTargetDamageIndicator(float now, std::int64_t frame) {
    ILivingEntity* shown = target();
    if (!shown || now - _showLifebarTime > _settings.lifebarVisibleTime) {
        HideLifebar();
        return;
    }
    // A change this player was not told of (another's hit, a heal) slides the bar too, without
    // the headshot label.
    if (_currentValue != shown->GetHealthPercentage())
        UpdateLifebarIndicatorValues(shown, _targetOwner.Get(), 0.99f, now, frame);
    bool visible = true;
    if (_currentValue == 0) {
        const std::int64_t frames = frame - _hitFrame;
        visible = ((frames % LIFEBAR_BLINK_CYCLE) + LIFEBAR_BLINK_CYCLE) % LIFEBAR_BLINK_CYCLE < VISIBLE_LIFEBAR_FRAMES + 1;
    }
    if (_lifebarIndicator) _lifebarIndicator->SetActive(visible);
    const float t = _settings.lifebarSlideTime > 0
                        ? std::clamp((now - _changeStartTime) / _settings.lifebarSlideTime, 0.0f, 1.0f)
                        : 1.0f;
    const float value = _prevValue + (_currentValue - _prevValue) * t;
    if (t >= 1) _prevValue = _currentValue;
    if (_lifebarAmount) {
        Transform& bar = _lifebarAmount->transform();
        bar.SetLocalScale({value, bar.localScale().y, 1});
    }
}

}  // namespace qs::game
