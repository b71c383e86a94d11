// The inventory panel: the local player's inventory as pages of slot views that slide up into
// view when the panel opens and back down when it closes, and the quick bar of the inventory's
// quick items along the bottom of the screen. A click on a slot selects its entry (the hand
// follows); a slot dragged onto another swaps what the two show, and dragged onto the quick bar
// makes its item a quick item. The HUD owns the panel and opens, closes, pages and refreshes it;
// it reads the inventory and never changes the order of its entries.
//
// A page holds as many entries as it has slots: rows of `_inventoryColumns` fitted to the
// canvas height (at most `maxRows`), and page k shows the entries k * perPage onwards. A slot
// keeps its entry from refresh to refresh (so a drag's arrangement stays) while that entry is
// carried and on the page; a new entry takes the first free slot.
#pragma once

#include "engine/object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qs {
class GameObject;
class Runtime;
class Transform;
enum class Key : std::uint8_t;
}  // namespace qs
namespace qs::ui {
class Image;
class RectTransform;
class Text;
}  // namespace qs::ui
namespace qs::voxel {
class PlayerInventory;
class VoxelPlayer;
}  // namespace qs::voxel

namespace qs::game {

class InventoryItemUI;
class QuickSlotUI;

class InventoryUI {
public:
    static constexpr float PADDING = 3.0f;            // canvas units at the panel's edges and between slots
    static constexpr int ITEM_SIZE = 48;              // slot edge, canvas units
    static constexpr int INVENTORY_HIGHT_OFFSET = 75;  // canvas height kept free above the panel
    static constexpr float SLOT_PITCH = ITEM_SIZE + PADDING;
    // The number row's digits and the slot each names: 1..9 the first nine, 0 the tenth.
    static const std::map<Key, int>& InputButtonSlots();

    // --- configured on the HUD's scene object
    int _inventoryColumns = 9;
    int maxRows = 3;                       // rows of a page at most, whatever the screen's height
    float _inventoryPosIdle = -400;        // local y of the slot root while closed (out of sight)
    float _inventoryPosMoved = 0;          // local y of the slot root while open
    float _inventoryPosChangeSpeed = 4;    // fraction of the way per second
    float _moveinventoryPosX = 0;          // local x of the slot root
    Handle<ui::RectTransform> _inventoryPlaceHolder;  // the panel's area; its image is the background
    std::string _inventoryItemTemplate;    // template of one slot view
    Handle<GameObject> _inventoryTitle;    // the page title bar
    Handle<GameObject> _rootQuickItems;    // parent of the slot views; the part that slides
    Handle<ui::Text> _inventoryTitleText;
    Handle<GameObject> quickBar;           // parent of the quick bar's slots

    // Binds the panel to the HUD's canvas and to the inventory of `player` (none yet: the panel
    // waits for one, see Follow).
    void Init(Transform& hud, voxel::VoxelPlayer* player);
    // Takes up `player`'s inventory when it is not the one shown (a local player made later than
    // the HUD, or made anew); then redraws when the inventory changed since the last redraw.
    void Follow(voxel::VoxelPlayer* player);
    void ToggleVisibility(bool state);
    void NextPage();
    void PreviousPage();
    void RefreshContents();
    // The panel's own keys, every frame a key is down: none (the number row is the quick bar's).
    void CheckUserInput() {}
    bool IsInventoryVisible() const { return _isInventoryOpen; }
    // Clicks the slot of that index on the current page.
    void SelectItemFromVisibleSlot(int itemIndex);
    // Before the HUD goes: no handler is left on the inventory.
    void Release();

    int currentPage() const { return _inventoryCurrentPage; }
    int rows() const { return _inventoryRows; }
    int itemsPerPage() const { return _inventoryRows * _inventoryColumns; }
    int pageCount() const;
    const std::vector<Handle<InventoryItemUI>>& slots() const { return _quickItems; }
    const std::vector<Handle<QuickSlotUI>>& quickSlots() const { return _quickBarSlots; }
    voxel::PlayerInventory* inventory() const;

private:
    void CreateQuickPanel();
    bool TryChangeRowsCount();
    void UpdateItemsData();
    bool IsExistInList(const voxel::PlayerInventory& inventory, int entry) const;
    bool TryAddToList(const voxel::PlayerInventory& inventory, int entry);
    void SetTitle();
    void OnItemSelectedChanged(int selected, int previous);
    void Moving(float target);
    void SetPosInventory(float target);
    void Subscribe();
    void Unsubscribe();
    void FindQuickBar();

    Runtime* _runtime = nullptr;
    Handle<ui::RectTransform> _rtCanvas;
    int _inventoryCurrentPage = 0;
    int _inventoryRows = 0;  // none until the first fitting builds the slots
    Handle<ui::Image> _backGroundImage;
    Handle<voxel::VoxelPlayer> _player;
    bool _isInventoryOpen = false;
    // What a slide ending later finds: open or not by then (the slots are switched off closed).
    std::shared_ptr<bool> _openShared = std::make_shared<bool>(false);
    std::vector<Handle<InventoryItemUI>> _quickItems;  // the slot views, in creation order
    std::vector<Handle<QuickSlotUI>> _quickBarSlots;
    std::uint64_t _selectionSub = 0;
    bool _subscribed = false;
    std::uint64_t _shownRevision = ~std::uint64_t{0};
};

}  // namespace qs::game
