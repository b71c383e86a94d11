// The time of day on the island, a networked part of the world object: the server's clock is the
// one every client shows. It runs on by itself — a whole day and night in `dayLength` seconds of
// game time — on the server and on every client alike; the server sends its hour when it is set
// and every RESYNC_INTERVAL seconds, and a client goes on from the hour it last heard. The hour is
// written to the voxel world's time of day, which the sky and the light of the terrain follow.
#pragma once

#include "net/networked_component.h"

#include <optional>
#include <string_view>

namespace qs::game {

class NetworkDayCycle : public net::NetworkedComponent {
public:
    static constexpr float RESYNC_INTERVAL = 10;  // seconds between two hours the server sends

    // --- configuration (world.json)
    float dayLength = 1200;  // seconds of game time for a whole day and night; 0 stops the clock
    float startTime = 9;     // the hour a new game begins at

    // --- synchronised state; declaration order is the wire order
    net::SyncField<float> hours{this, 9, &NetworkDayCycle::OnHoursChanged};  // the server's hour when last sent
    net::SyncField<float> length{this, 1200, &NetworkDayCycle::OnLengthChanged};  // the server's dayLength

    // Server: the hour is now `hour` (0 <= hour < 24), for every client at once — what the
    // HUD's "/time hh:mm" asks for. False (with a log line) for an hour that is no hour.
    bool SetTimeOfDay(float hour);
    // "hh:mm" (hh 0..23, mm 0..59) as hours, e.g. "18:30" is 18.5; none when it is not that form.
    static std::optional<float> ParseClock(std::string_view text);
    float timeOfDay() const { return _hour; }

    void OnStartServer() override;
    void OnStartClient() override;
    void Update() override;

private:
    void OnHoursChanged(float previous, float current);
    void OnLengthChanged(float previous, float current);
    void WriteToWorld();
    float _hour = 9;  // the hour as this copy runs it
    double _sinceSent = 0;
};

}  // namespace qs::game
