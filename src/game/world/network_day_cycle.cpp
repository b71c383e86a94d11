#include "game/world/network_day_cycle.h"

#include "engine/runtime.h"
#include "net/server_guard.h"
#include "voxel/voxel_world.h"

#include <cmath>

namespace qs::game {
namespace {

constexpr float DAY_HOURS = 24;

float Wrapped(float hour) {
    hour = std::fmod(hour, DAY_HOURS);
    return hour < 0 ? hour + DAY_HOURS : hour;
}

}  // namespace

std::optional<float> NetworkDayCycle::ParseClock(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() != colon + 3) return std::nullopt;
    int hh = 0, mm = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == colon) continue;
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        (i < colon ? hh : mm) = (i < colon ? hh : mm) * 10 + (text[i] - '0');
    }
    if (hh > 23 || mm > 59) return std::nullopt;
    return static_cast<float>(hh) + static_cast<float>(mm) / 60.0f;
}

bool NetworkDayCycle::SetTimeOfDay(float hour) {
    QS_SERVER_ONLY(runtime(), false);
    if (!std::isfinite(hour) || hour < 0 || hour >= DAY_HOURS) {
        runtime().log().Warning("Time of day {} is not an hour of the day (0 to 24)", hour);
        return false;
    }
    _hour = hour;
    hours = hour;
    _sinceSent = 0;
    WriteToWorld();
    return true;
}

void NetworkDayCycle::OnStartServer() {
    if (!std::isfinite(dayLength) || dayLength < 0) dayLength = 0;
    _hour = std::isfinite(startTime) ? Wrapped(startTime) : 12.0f;
    hours = _hour;
    length = dayLength;
    WriteToWorld();
}

void NetworkDayCycle::OnStartClient() {
    if (isServer()) return;  // a host's own client shares the server's clock
    _hour = Wrapped(hours.get());
    WriteToWorld();
}

void NetworkDayCycle::OnHoursChanged(float, float current) {
    if (isServer() || !std::isfinite(current)) return;
    _hour = Wrapped(current);
    WriteToWorld();
}

void NetworkDayCycle::OnLengthChanged(float, float current) {
    if (!isServer() && std::isfinite(current) && current >= 0) dayLength = current;
}

void NetworkDayCycle::Update() {
    if (!isServer() && !isClient()) return;  // not in a game yet
    const double dt = runtime().clock().deltaTime();
    if (dayLength > 0 && dt > 0) _hour = Wrapped(_hour + static_cast<float>(dt * DAY_HOURS / dayLength));
    if (isServer() && (_sinceSent += dt) >= RESYNC_INTERVAL) {
        _sinceSent = 0;
        hours = _hour;
    }
    WriteToWorld();
}

void NetworkDayCycle::WriteToWorld() {
    if (voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(runtime())) world->timeOfDay = _hour;
}

}  // namespace qs::game
