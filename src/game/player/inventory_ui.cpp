#include "game/player/inventory_ui.h"

#include "engine/game_object.h"
#include "engine/input/input_state.h"
#include "engine/localization.h"
#include "engine/routine.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/template_registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "game/player/inventory_drag_ui.h"
#include "game/player/inventory_item_ui.h"
#include "game/player/quick_slot_ui.h"
#include "game/startup/coroutine_container.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/voxel_player.h"

#include <glm/common.hpp>

#include <algorithm>
#include <memory>

namespace qs::game {

const std::map<Key, int>& InventoryUI::InputButtonSlots() {
    static const std::map<Key, int> slots = {{Key::Alpha1, 0}, {Key::Alpha2, 1}, {Key::Alpha3, 2}, {Key::Alpha4, 3},
                                             {Key::Alpha5, 4}, {Key::Alpha6, 5}, {Key::Alpha7, 6}, {Key::Alpha8, 7},
                                             {Key::Alpha9, 8}, {Key::Alpha0, 9}};
    return slots;
}

voxel::PlayerInventory* InventoryUI::inventory() const { return _player ? &_player->inventory : nullptr; }

int InventoryUI::pageCount() const {
    const voxel::PlayerInventory* inv = inventory();
    const int n = inv ? inv->count() : 0;
    const int perPage = itemsPerPage();
    return perPage > 0 && n > 0 ? (n - 1) / perPage + 1 : 1;
}

void InventoryUI::Init(Transform& hud, voxel::VoxelPlayer* player) {
    _runtime = &hud.gameObject().runtime();
    _rtCanvas = hud.gameObject().GetComponent<ui::RectTransform>();
    if (ui::RectTransform* holder = _inventoryPlaceHolder.Get()) {
        _backGroundImage = holder->gameObject().GetComponent<ui::Image>();
        if (!holder->transform().Find("DragHolder")) {
            GameObject& drag = hud.gameObject().scene().CreateObject("DragHolder", &holder->transform());
            drag.AddComponent<ui::RectTransform>().SetAnchors({0, 0}, {1, 1});
            drag.AddComponent<InventoryDragUI>();
        }
    }
    FindQuickBar();
    Follow(player);
    // Closed from the start, without a slide down into view first.
    if (GameObject* root = _rootQuickItems.Get()) {
        root->transform().SetLocalPosition({_moveinventoryPosX, _inventoryPosIdle, 0});
        root->SetActive(false);
    }
    ToggleVisibility(false);
    if (GameObject* title = _inventoryTitle.Get()) title->SetActive(false);
}

void InventoryUI::FindQuickBar() {
    _quickBarSlots.clear();
    if (GameObject* bar = quickBar.Get())
        for (Transform* child : bar->transform().children())
            if (auto* slot = child->gameObject().GetComponent<QuickSlotUI>()) {
                slot->slot = static_cast<int>(_quickBarSlots.size());
                _quickBarSlots.emplace_back(slot);
            }
}

void InventoryUI::Follow(voxel::VoxelPlayer* player) {
    if (player != _player.Get()) {
        Unsubscribe();
        _player = player;
        for (auto& slot : _quickItems)
            if (slot) slot->owner = player;
        for (auto& slot : _quickBarSlots)
            if (slot) slot->owner = player;
        Subscribe();
        _shownRevision = ~std::uint64_t{0};
    }
    const voxel::PlayerInventory* inv = inventory();
    if (inv && inv->revision() != _shownRevision) RefreshContents();
}

void InventoryUI::Subscribe() {
    voxel::PlayerInventory* inv = inventory();
    if (!inv) return;
    _selectionSub = inv->selectionChanged.Subscribe([this](int selected, int previous) { OnItemSelectedChanged(selected, previous); });
    _subscribed = true;
}

void InventoryUI::Unsubscribe() {
    if (voxel::PlayerInventory* inv = inventory(); inv && _subscribed) inv->selectionChanged.Unsubscribe(_selectionSub);
    _subscribed = false;
}

void InventoryUI::Release() {
    Unsubscribe();
    _player.Reset();
}

// --- row fitting and the slots

bool InventoryUI::TryChangeRowsCount() {
    const ui::Screen* screen = _runtime ? &_runtime->Static<ui::Screen>() : nullptr;
    const ui::Canvas* canvas = _rtCanvas ? _rtCanvas->gameObject().GetComponent<ui::Canvas>() : nullptr;
    const float scale = canvas ? std::max(canvas->scaleFactor(), 1e-3f) : 1.0f;
    const float available = (screen ? static_cast<float>(screen->height) : 0.0f) / scale - INVENTORY_HIGHT_OFFSET;
    const int fitted = std::clamp(static_cast<int>((available - PADDING) / SLOT_PITCH), 1, std::max(1, maxRows));
    if (fitted == _inventoryRows) return false;
    _inventoryRows = fitted;
    return true;
}

void InventoryUI::CreateQuickPanel() {
    if (!TryChangeRowsCount() && !_quickItems.empty()) return;
    GameObject* root = _rootQuickItems.Get();
    if (!root || !_runtime) return;
    for (Transform* child : std::vector<Transform*>(root->transform().children())) {
        child->gameObject().SetActive(false);
        Destroy(&child->gameObject());
    }
    _quickItems.clear();
    Scene& scene = root->scene();
    for (int i = 0, n = itemsPerPage(); i < n; ++i) {
        GameObject* made = _runtime->templates().Instantiate(_inventoryItemTemplate, scene, {}, {1, 0, 0, 0}, &root->transform());
        auto* slot = made ? made->GetComponent<InventoryItemUI>() : nullptr;
        if (!slot) break;
        slot->owner = _player;
        slot->InitInventory();
        _quickItems.emplace_back(slot);
    }
    // The panel, and the slots on it, are as tall as its rows: rows x (slot + gap) + gap.
    const glm::vec2 size{_inventoryColumns * SLOT_PITCH + PADDING, _inventoryRows * SLOT_PITCH + PADDING};
    if (ui::RectTransform* holder = _inventoryPlaceHolder.Get()) holder->sizeDelta = size;
    if (auto* slots = root->GetComponent<ui::RectTransform>()) slots->sizeDelta = size;
}

void InventoryUI::RefreshContents() {
    if (!_runtime) return;
    CreateQuickPanel();
    voxel::PlayerInventory* inv = inventory();
    const int n = inv ? inv->count() : 0;
    if (_inventoryCurrentPage > 0 && _inventoryCurrentPage * itemsPerPage() >= n) _inventoryCurrentPage = 0;
    UpdateItemsData();
    if (inv) {
        const int first = _inventoryCurrentPage * itemsPerPage();
        for (int i = first; i < std::min(n, first + itemsPerPage()); ++i)
            if (!IsExistInList(*inv, i) && !TryAddToList(*inv, i)) break;
    }
    for (auto& slot : _quickBarSlots)
        if (slot) slot->Refresh();
    SetTitle();
    _shownRevision = inv ? inv->revision() : ~std::uint64_t{0};
}

void InventoryUI::UpdateItemsData() {
    const voxel::PlayerInventory* inv = inventory();
    const int first = _inventoryCurrentPage * itemsPerPage();
    for (auto& handle : _quickItems) {
        InventoryItemUI* slot = handle.Get();
        if (!slot || slot->IsEmpty()) continue;
        const int index = inv ? inv->IndexOf(slot->Item.item) : -1;
        // Gone, used up, or on another page: the slot is free for this page's entries.
        if (index < first || index >= first + itemsPerPage())
            slot->SetDefault();
        else
            slot->SetData(inv->items()[static_cast<std::size_t>(index)]);
    }
}

bool InventoryUI::IsExistInList(const voxel::PlayerInventory& inv, int entry) const {
    const voxel::ItemDefinition* item = inv.items()[static_cast<std::size_t>(entry)].item;
    return std::any_of(_quickItems.begin(), _quickItems.end(), [&](const Handle<InventoryItemUI>& s) { return s && s->Item.item == item; });
}

bool InventoryUI::TryAddToList(const voxel::PlayerInventory& inv, int entry) {
    for (auto& slot : _quickItems)
        if (slot && slot->IsEmpty()) {
            slot->SetData(inv.items()[static_cast<std::size_t>(entry)]);
            return true;
        }
    return false;
}

void InventoryUI::SetTitle() {
    const voxel::PlayerInventory* inv = inventory();
    const int n = inv ? inv->count() : 0;
    if (GameObject* title = _inventoryTitle.Get()) title->SetActive(n > itemsPerPage());
    ui::Text* text = _inventoryTitleText.Get();
    if (!text || !_runtime) return;
    Localization& table = Localization::Of(*_runtime);
    if (n == 0) text->text = table.Get("inventory_empty");
    else if (n > itemsPerPage()) text->text = table.Format("inventory_belt", _inventoryCurrentPage + 1, pageCount());
}

// --- pages

void InventoryUI::NextPage() {
    const voxel::PlayerInventory* inv = inventory();
    const int n = inv ? inv->count() : 0;
    if (itemsPerPage() * (_inventoryCurrentPage + 1) < n) {
        ++_inventoryCurrentPage;
        RefreshContents();
        return;
    }
    _inventoryCurrentPage = 0;
    ToggleVisibility(!_isInventoryOpen);
    RefreshContents();
}

void InventoryUI::PreviousPage() {
    const voxel::PlayerInventory* inv = inventory();
    const int n = inv ? inv->count() : 0;
    if (_inventoryCurrentPage > 0)
        --_inventoryCurrentPage;
    else
        _inventoryCurrentPage = itemsPerPage() > 0 && n > 0 ? (n - 1) / itemsPerPage() : 0;
    RefreshContents();
}

void InventoryUI::SelectItemFromVisibleSlot(int itemIndex) {
    if (itemIndex >= 0 && itemIndex < static_cast<int>(_quickItems.size()))
        if (InventoryItemUI* slot = _quickItems[static_cast<std::size_t>(itemIndex)].Get()) slot->OnClick();
}

void InventoryUI::OnItemSelectedChanged(int, int) {
    for (auto& slot : _quickItems)
        if (slot) slot->CheckSelected();
    for (auto& slot : _quickBarSlots)
        if (slot) slot->CheckSelected();
}

// --- showing and hiding

void InventoryUI::ToggleVisibility(bool state) {
    // The pointer is the panel's while it is open; closing gives it back to mouse look.
    if (voxel::VoxelPlayer* player = _player.Get())
        if (auto* body = player->GetComponent<voxel::FirstPersonController>(); body && body->lockCursor && body->isActiveAndEnabled())
            body->SetCursorLocked(!state);
    if (ui::Image* background = _backGroundImage.Get()) background->SetEnabled(state);
    _isInventoryOpen = state;
    Moving(state ? _inventoryPosMoved : _inventoryPosIdle);
}

void InventoryUI::SetPosInventory(float target) { Moving(target); }

namespace {

// Eases the slot root toward `target` over 1 / speed seconds; a later slide started meanwhile runs
// beside it and, ending later, has the last word. Out of sight (closed) the slots are switched
// off, so nobody draws them; `open` answers whether they should be when the slide ends.
Routine Slide(Runtime& runtime, Handle<GameObject> root, glm::vec3 target, float speed, std::shared_ptr<const bool> open) {
    float timer = 0;
    while (root) {
        timer += static_cast<float>(runtime.clock().deltaTime()) * speed;
        Transform& t = root->transform();
        t.SetLocalPosition(glm::mix(t.localPosition(), target, std::min(timer, 1.0f)));
        co_await WaitForNextFrame{};
        if (timer >= 1) {
            if (root) {
                root->transform().SetLocalPosition(target);
                root->SetActive(*open);
            }
            co_return;
        }
    }
}

}  // namespace

void InventoryUI::Moving(float target) {
    if (!_rootQuickItems || !_runtime) return;
    const glm::vec3 to{_moveinventoryPosX, target, 0};
    if (_isInventoryOpen) _rootQuickItems->SetActive(true);
    if (_inventoryPosChangeSpeed <= 0) {
        _rootQuickItems->transform().SetLocalPosition(to);
        _rootQuickItems->SetActive(_isInventoryOpen);
        return;
    }
    *_openShared = _isInventoryOpen;
    CoroutineContainer::Of(*_runtime).StartCoroutine(Slide(*_runtime, _rootQuickItems, to, _inventoryPosChangeSpeed, _openShared));
}

}  // namespace qs::game
