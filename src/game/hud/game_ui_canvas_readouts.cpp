// The HUD's live readouts: the debug window (where the player is, the chunk it stands in, the
// last voxel hit) rebuilt every frame it is open, and the frame counter's average over each half
// second, yellow below 30 frames a second.
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/ui/text.h"
#include "game/hud/game_ui_canvas_controller.h"
#include "voxel/voxel_definition.h"
#include "voxel/voxel_player.h"
#include "voxel/voxel_world.h"

#include <fmt/format.h>

namespace qs::game {
namespace {

constexpr float SLOW_FRAME_RATE = 30;  // frames a second below which the counter turns yellow
const ui::Color FPS_SLOW{1, 0.92f, 0.016f, 1}, FPS_FAST{0, 1, 0, 1};

}  // namespace

void GameUICanvasController::UpdateDebugInfo() {
    voxel::VoxelWorld* w = World();
    sbDebug.clear();
    auto line = [&] {
        if (!sbDebug.empty()) sbDebug += '\n';
    };
    // "LABEL: Id=N, X=x, Y=y, Z=z" on a line of its own.
    auto chunkLine = [&](const char* label, const voxel::Chunk& chunk) {
        const glm::dvec3 at = chunk.position();
        line();
        sbDebug += label;
        sbDebug += ": Id=";
        AppendValueDebug(fmt::format("{}", chunk.poolIndex));
        sbDebug += ", X=";
        AppendValueDebug(fmt::format("{}", at.x));
        sbDebug += ", Y=";
        AppendValueDebug(fmt::format("{}", at.y));
        sbDebug += ", Z=";
        AppendValueDebug(fmt::format("{}", at.z));
    };
    if (const voxel::VoxelPlayer* player = voxel::VoxelPlayer::Current(runtime())) {
        const glm::vec3 p = player->transform().position();
        sbDebug += "Player Position: X=";
        AppendValueDebug(fmt::format("{:.2f}", p.x));
        sbDebug += ", Y=";
        AppendValueDebug(fmt::format("{:.2f}", p.y));
        sbDebug += ", Z=";
        AppendValueDebug(fmt::format("{:.2f}", p.z));
    }
    if (const voxel::Chunk* chunk = w ? w->currentChunk() : nullptr) chunkLine("Current Chunk", *chunk);
    // The hit's chunk by its position: the one it was made on may have been unloaded since.
    const voxel::VoxelHitInfo& hit = w ? w->lastHit : voxel::VoxelHitInfo{};
    const voxel::Chunk* chunk = w && hit.hit && hit.voxelIndex >= 0 ? w->GetChunk(hit.chunkCoord) : nullptr;
    if (chunk && hit.voxelIndex < voxel::CHUNK_VOLUME) {
        chunkLine("Last Chunk Hit", *chunk);
        sbDebug += ", AboveTerrain=";
        AppendValueDebug(chunk->aboveTerrain ? "True" : "False");
        if (chunk->modified) sbDebug += " (modified)";
        const int index = hit.voxelIndex;
        line();
        sbDebug += "Last Voxel Hit: X=";
        AppendValueDebug(std::to_string(index % 16));
        sbDebug += ", Y=";
        AppendValueDebug(std::to_string(index / 256));
        sbDebug += ", Z=";
        AppendValueDebug(std::to_string((index / 16) % 16));
        sbDebug += ", Index=";
        AppendValueDebug(std::to_string(index));
        sbDebug += ", Light=";
        AppendValueDebug(std::to_string(w->GetLightLevel(hit.voxelCenter)));
        sbDebug += ", Light Above=";
        AppendValueDebug(std::to_string(w->GetLightLevel(hit.voxelCenter + glm::dvec3(0, 1, 0))));
        const voxel::VoxelDefinition* type = w->content().Voxel(chunk->TypeAt(index));
        if (type && type->renderType != voxel::RenderType::Empty) {
            const glm::vec3 pos(hit.voxelCenter + glm::dvec3(w->pivotOffset.x, 0, w->pivotOffset.z));
            line();
            sbDebug += "     Voxel Type=";
            AppendValueDebug(type->name);
            sbDebug += ", Pos: X=";
            AppendValueDebug(fmt::format("{}", pos.x));
            sbDebug += ", Y=";
            AppendValueDebug(fmt::format("{}", pos.y));
            sbDebug += ", Z=";
            AppendValueDebug(fmt::format("{}", pos.z));
        }
    }
    if (ui::Text* t = debugText.Get()) t->text = sbDebug;
}

void GameUICanvasController::UpdateFPSCounter() {
    // Real time: a paused game still draws frames.
    const double dt = runtime().clock().unscaledDeltaTime();
    if (!(dt > 0)) return;
    fpsTimeleft -= dt;
    fpsAccum += 1.0 / dt;
    ++fpsFrames;
    if (fpsTimeleft > 0) return;
    if (ui::Text* front = fpsText.Get(); front && fpsShadow) {
        const int value = fpsFrames > 0 ? static_cast<int>(fpsAccum / fpsFrames) : 0;
        front->text = std::to_string(value);
        fpsShadow->text = front->text;
        front->color = static_cast<float>(value) < SLOW_FRAME_RATE ? FPS_SLOW : FPS_FAST;
    }
    fpsAccum = 0;
    fpsFrames = 0;
    fpsTimeleft = fpsUpdateInterval;
}

}  // namespace qs::game
