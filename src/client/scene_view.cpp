#include "client/scene_view.h"

#include "client/graphics_settings.h"
#include "client/models/particle_renderer.h"
#include "client/scene_world.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"
#include "game/world/living_entity.h"
#include "voxel/item_definition.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/voxel_player.h"
#include "voxel/voxel_world.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace qs::client {
namespace {

constexpr glm::vec3 UNDERWATER_TINT{0.04f, 0.32f, 0.36f};
constexpr float UNDERWATER_TINT_ALPHA = 0.28f;
constexpr float CHARACTER_LIGHT_STRENGTH = 1.1f;  // times the torches' colour, at the eye

// The local body: every player's copy carries a controller, only the local one is switched on.
voxel::FirstPersonController* LocalController(Runtime& r) {
    for (auto* c : r.scenes().FindObjectsOfType<voxel::FirstPersonController>())
        if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

// How far what the hand holds reaches: a block is placed as far as the crosshair reaches, any
// other item strikes or shoots as far as it reaches.
double Reach(Runtime& r) {
    const voxel::VoxelPlayer* player = voxel::VoxelPlayer::Current(r);
    if (!player) return 0;
    const voxel::InventoryEntry held = player->inventory.GetSelectedItem();
    if (!held.IsEmpty() && held.item->voxelType) {
        const voxel::FirstPersonController* body = LocalController(r);
        return body ? body->crosshairRange : voxel::FirstPersonController{}.crosshairRange;
    }
    return player->inventory.hitRange;
}

glm::quat LookRotation(const glm::vec3& forward) {
    const glm::vec3 f = glm::normalize(forward);
    glm::vec3 right = glm::cross(glm::vec3(0, 1, 0), f);
    if (glm::dot(right, right) < 1e-6f) right = glm::vec3(1, 0, 0);
    right = glm::normalize(right);
    return glm::quat_cast(glm::mat3(right, glm::cross(f, right), f));
}

}  // namespace

std::vector<BoxInstance> SceneView::OutlineOf(const glm::vec3& centre) {
    constexpr float HALF = 0.502f, THICK = 0.018f;
    const glm::vec4 colour(0.04f, 0.04f, 0.05f, 0.8f);
    std::vector<BoxInstance> edges;
    for (int axis = 0; axis < 3; ++axis)
        for (int corner = 0; corner < 4; ++corner) {
            glm::vec3 at = centre, size(THICK);
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            at[a] += corner & 1 ? HALF : -HALF;
            at[b] += corner & 2 ? HALF : -HALF;
            size[axis] = HALF * 2 + THICK;
            BoxInstance box;
            box.model = glm::scale(glm::translate(glm::mat4(1.0f), at), size);
            box.color = colour;
            box.light = {1, 0, 1, 0};  // unlit
            edges.push_back(box);
        }
    return edges;
}

glm::vec3 SceneView::DeathEye(const glm::vec3& body, const glm::vec3& facing, const SceneWorld* world) {
    glm::vec3 back(-facing.x, 0, -facing.z);
    back = glm::dot(back, back) > 1e-6f ? glm::normalize(back) : glm::vec3(0, 0, -1);
    const glm::vec3 chest = body + glm::vec3(0, 0.6f, 0);
    const glm::vec3 wanted = body + back * 3.0f + glm::vec3(0, 2.6f, 0);
    if (!world) return wanted;
    // Pulled toward the body until nothing solid stands between them, and never inside a block.
    for (float t = 1.0f; t > 0.2f; t -= 0.1f) {
        const glm::vec3 eye = chest + (wanted - chest) * t;
        if (!world->IsSolidAt(eye) && world->Sees(chest, eye)) return eye;
    }
    return chest + glm::vec3(0, 0.8f, 0);
}

FrameView SceneView::Compose(Runtime& r, int width, int height, float dt, const Daylight& daylight,
                             const GraphicsSettings& settings, const SceneWorld* world, const ParticleRenderer* particles) {
    FrameView view;
    ViewCamera& camera = view.camera;
    camera.aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    Camera* main = Camera::Main(r);
    if (main) {
        main->aspect = camera.aspect;
        camera.position = main->transform().position();
        camera.rotation = main->transform().rotation();
        camera.fieldOfView = main->fieldOfView;
        camera.nearClip = std::max(0.01f, main->nearClipPlane);
        camera.farClip = std::max(camera.nearClip + 1.0f, main->farClipPlane);
        if (main->clearFlags == CameraClearFlags::SolidColor) {
            view.sky = false;
            view.clearColor = {main->backgroundColor.r, main->backgroundColor.g, main->backgroundColor.b};
        }
    }

    // The eye's own body: the model whose object carries the camera.
    const Transform* root = main ? main->transform().root() : nullptr;
    const Renderer* body = root && root != &main->transform() ? root->gameObject().GetComponent<Renderer>() : nullptr;
    if (body && !body->model) body = nullptr;
    const auto* living = root ? root->gameObject().GetComponent<game::ILivingEntity>() : nullptr;
    const bool dead = body && living && !living->isAlive();
    _leaving = dead ? std::min(1.0f, _leaving + dt / DEATH_VIEW_TIME) : 0.0f;
    if (body && !dead) {
        view.ownBody = root;
        const voxel::FirstPersonController* controller = root->gameObject().GetComponent<voxel::FirstPersonController>();
        if (!controller || !(controller->isSwimming() || controller->isUnderWater())) view.viewModel = body;
    } else if (dead) {
        // Out of the body that fell, looking down at it where it lies.
        const float t = _leaving * _leaving * (3 - 2 * _leaving);
        const glm::vec3 eye = DeathEye(root->position(), root->forward(), world);
        const glm::vec3 target = root->position() + glm::vec3(0, 0.3f, 0);
        camera.position = glm::mix(camera.position, eye, t);
        camera.rotation = glm::slerp(camera.rotation, LookRotation(target - eye), t);
    }

    if (particles && settings.effects) {
        const ParticleRenderer::Shake shake = particles->ShakeAt(camera.position);
        camera.position += camera.rotation * shake.offset;
        camera.rotation = camera.rotation * glm::quat(glm::radians(shake.degrees));
    }

    const bool underwater = world && world->IsWaterAt(camera.position);
    view.light = SceneLight::For(daylight, static_cast<float>(settings.viewDistance) * 16.0f, settings.fog, underwater);
    view.light.time = static_cast<float>(r.clock().time());
    view.light.wind = settings.effects ? 1.0f : 0.0f;
    view.light.clouds = settings.effects;
    // The light the player carries (L): a warm glow about the eye, on terrain and models alike,
    // first so that no blast takes its place.
    if (auto* voxels = voxel::VoxelWorld::Instance(r); voxels && voxels->characterLight.on) {
        const glm::dvec3 pivot(voxels->pivotOffset.x, 0, voxels->pivotOffset.z);
        view.light.AddFlash({glm::vec3(voxels->characterLight.position + pivot), view.light.torchColor * CHARACTER_LIGHT_STRENGTH,
                             voxels->characterLight.radius});
    }
    if (particles && settings.effects) particles->AddFlashes(view.light);
    if (underwater) {
        view.sky = false;
        view.clearColor = view.light.fogColor;
        view.overlay.tint = glm::vec4(UNDERWATER_TINT, UNDERWATER_TINT_ALPHA);
    }

    // The block under the crosshair, while what the hand holds reaches it.
    if (auto* voxels = voxel::VoxelWorld::Instance(r); voxels && !dead) {
        const voxel::VoxelHitInfo& hit = voxels->crosshairHit;
        if (hit.isOnBlock() && hit.distance <= Reach(r)) {
            const glm::dvec3 pivot(voxels->pivotOffset.x, 0, voxels->pivotOffset.z);
            view.outline = OutlineOf(glm::vec3(voxel::VoxelWorld::SnapToCell(hit.voxelCenter) + pivot));
        }
    }

    // Other players' names over their heads, near enough and not behind the terrain.
    const glm::mat4 viewProj = camera.ViewProjection();
    for (game::IPlayer* player : r.scenes().FindObjectsOfType<game::IPlayer>()) {
        Transform& t = player->GetTransform();
        if (&t == root || !player->isAlive()) continue;
        const std::string name = player->GetScreenName();
        const glm::vec3 head = t.position() + glm::vec3(0, NAME_TAG_HEIGHT, 0);
        const float distance = glm::length(head - camera.position);
        if (name.empty() || distance > NAME_TAG_DISTANCE) continue;
        const glm::vec4 clip = viewProj * glm::vec4(head, 1.0f);
        if (clip.w <= 0.1f) continue;  // behind the eye
        const glm::vec3 ndc = glm::vec3(clip) / clip.w;
        if (std::abs(ndc.x) > 1.1f || std::abs(ndc.y) > 1.1f) continue;
        if (world && !world->Sees(camera.position, head)) continue;
        ScreenLabel label;
        label.x = (ndc.x * 0.5f + 0.5f) * static_cast<float>(width);
        label.y = (0.5f - ndc.y * 0.5f) * static_cast<float>(height);
        label.text = name;
        label.alpha = std::clamp((NAME_TAG_DISTANCE - distance) / (NAME_TAG_DISTANCE * 0.25f), 0.0f, 1.0f);
        view.overlay.labels.push_back(std::move(label));
    }
    return view;
}

}  // namespace qs::client
