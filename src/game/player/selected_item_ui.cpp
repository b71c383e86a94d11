#include "game/player/selected_item_ui.h"

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "voxel/item_definition.h"
#include "voxel/voxel_player.h"
#include "voxel/voxel_world.h"

#include <cmath>

namespace qs::game {

std::string SelectedItemUI::Title(Runtime& runtime, const voxel::ItemDefinition& item) {
    const bool block = item.category == voxel::ItemCategory::Voxel;
    const std::string& text = block && !item.title.empty() ? item.title : item.name;
    Localization& table = Localization::Of(runtime);
    return table.HasKey(text) ? table.Get(text) : text;
}

voxel::PlayerInventory* SelectedItemUI::inventory() const { return owner ? &owner->inventory : nullptr; }

void SelectedItemUI::Toggle(bool state) { gameObject().SetActive(state); }

int SelectedItemUI::GetItemIndex() const {
    const voxel::PlayerInventory* inv = inventory();
    if (IsEmpty() || !inv) return DEFAULT_INDEX;
    return inv->IndexOf(Item.item);
}

void SelectedItemUI::SetData(const voxel::InventoryEntry& entry) {
    Item = entry;
    if (ui::RawImage* image = _image.Get()) {
        image->gameObject().SetActive(true);
        image->color = entry.item ? entry.item->color : ui::colors::CLEAR;
        image->texture = entry.item ? entry.item->icon : std::string();
    }
    if (ui::Text* name = _selectedItemName.Get()) name->text = entry.item ? Title(runtime(), *entry.item) : std::string();
    if (ui::Text* quantity = _quantity.Get()) {
        const voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(runtime());
        const bool building = world && world->buildMode;
        quantity->text = std::to_string(static_cast<long long>(std::trunc(entry.quantity)));
        quantity->SetEnabled(entry.quantity > 0 && !building);
    }
    CheckSelected();
}

void SelectedItemUI::SetDefault() {
    Item = {};
    if (ui::RawImage* image = _image.Get()) {
        image->texture.clear();
        image->color = ui::colors::CLEAR;
    }
    if (ui::Text* name = _selectedItemName.Get()) name->text.clear();
    if (ui::Text* quantity = _quantity.Get()) quantity->SetEnabled(false);
    if (GameObject* border = _selectedBorder.Get()) border->SetActive(false);
}

void SelectedItemUI::CheckSelected() {
    GameObject* border = _selectedBorder.Get();
    const voxel::PlayerInventory* inv = inventory();
    if (!border) return;
    // A quick item that has run out has no entry (-1), the same number as "nothing selected":
    // it is never the one in hand.
    const int index = GetItemIndex();
    border->SetActive(inv && index >= 0 && index == inv->selectedItemIndex());
}

}  // namespace qs::game
