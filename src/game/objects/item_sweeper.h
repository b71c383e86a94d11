// Keeps what lies in a long-running server's world bounded: a dropped item or an arrow that has
// lain for the lying time goes, and resting items of one kind that lie close together become
// one, their quantities added. Server only; removals go through the replication layer like any
// other, so every client sees them. It never touches an item on its way to a picker.
#pragma once

#include "engine/component.h"
#include "net/net_types.h"

#include <unordered_map>
#include <vector>

namespace qs::game {

class NetworkItem;

struct ItemSweeperSettings {
    float lyingTime = 300;     // seconds an item or an arrow lies before it goes
    float mergeDistance = 1;   // metres between two resting items of one kind that become one; 0: never
    float sweepInterval = 1;   // seconds of game time between two sweeps
};

class ItemSweeper : public Component {
public:
    ItemSweeperSettings settings;

    void Update() override;
    // One sweep at once (the every-frame step calls it each sweep interval).
    void Sweep();

private:
    // Resting items of one kind within the merge distance of an older one are added to it.
    void Merge(std::vector<NetworkItem*>& resting, std::unordered_map<net::NetId, double>& seen);

    double _nextSweep = 0;
    std::unordered_map<net::NetId, double> _lyingSince;  // game time each object was first seen lying
};

}  // namespace qs::game
