// The inventory text kept in the preferences between games ("Inventory"): any text is either
// refused whole or read as members within their bounds, a bad member left out with a line.
#include "engine/log.h"
#include "fuzz_support.h"
#include "game/player/save_and_loading_inventory.h"

#include <string_view>

using namespace qs;
using namespace qs::game;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::WriteSeed("stored", R"({"Planks":12,"Bomb":1,"Pistol":1})");
    fuzz::WriteSeed("odd", R"({"Planks":1e3,"Sand":-4,"Glass":2.5,"Brick":"7","":3,"Planks":2,"Stone":100001})");
    fuzz::WriteSeed("nested", R"({"a":{"b":[1,2,{"c":null}]},"\u00e9\ud83d\ude00":true})");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Log log("inventory", false);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto items = SaveAndLoadingInventory::Decode(text, log);
    if (!items) return 0;
    fuzz::Require(items->size() <= SaveAndLoadingInventory::MAX_STORED_MEMBERS, "more members than a game keeps");
    for (const auto& [name, quantity] : *items)
        fuzz::Require(quantity >= 1 && quantity <= SaveAndLoadingInventory::MAX_STORED_QUANTITY,
                      "a quantity no game leaves behind was read");
    return 0;
}
