#include "game/player/network_character_model.h"

#include "engine/game_object.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"

namespace qs::game {

void NetworkCharacterModel::ServerChoose(std::int32_t index, net::ConnectionId connection) {
    if (index < 0 || static_cast<std::size_t>(index) >= characters.size()) {
        runtime().log().Warning("Connection {} chose character {}, which this game does not have ({} characters); it "
                                "plays the first",
                                connection, index, characters.size());
        index = 0;
    }
    characterIndex = index;
    Dress();
}

void NetworkCharacterModel::OnCharacterChanged(std::int32_t, std::int32_t) { Dress(); }

void NetworkCharacterModel::Dress() {
    const std::int32_t i = characterIndex.get();
    if (i < 0 || static_cast<std::size_t>(i) >= characters.size() || !characters[static_cast<std::size_t>(i)]) return;
    auto* body = GetComponent<Renderer>();
    if (!body || body->model == characters[static_cast<std::size_t>(i)]) return;
    body->model = characters[static_cast<std::size_t>(i)];
    body->BuildBones();
}

}  // namespace qs::game
