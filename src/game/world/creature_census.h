// The living creatures a spawner (or all of them) made, so that spawning stops at a cap: a server
// left running for days must not fill with creatures until its frame and memory give out.
#pragma once

#include "engine/game_object.h"
#include "engine/object.h"
#include "game/world/living_entity.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qs {
class Log;
}

namespace qs::game {

// How many living creatures the spawners may keep; a normal game stays well below.
struct CreatureLimits {
    int perSpawner = 250;  // creatures of one spawner alive at once
    int total = 600;       // creatures of all spawners alive at once
};

class CreatureCensus {
public:
    void Add(GameObject& creature) { _creatures.emplace_back(&creature); }
    // Creatures not removed and not dead; the others are forgotten on the way.
    int Living() {
        std::erase_if(_creatures, [](const Handle<GameObject>& h) {
            if (!h || h->isDestroyed()) return true;
            const ICreature* c = h->GetComponent<ICreature>();
            return c && !c->isAlive();
        });
        return static_cast<int>(_creatures.size());
    }

private:
    std::vector<Handle<GameObject>> _creatures;
};

// Whether a spawner with `own` creatures may add one more while all spawners hold `all`. A spawn
// over a cap is skipped with a debug line; the log says once when a cap starts holding a spawner
// back (`atCap` remembers it), and not again until the spawner is below its caps once more.
bool RoomForCreature(CreatureCensus& own, CreatureCensus& all, const CreatureLimits& limits, const std::string& spawner,
                     Log& log, bool& atCap);

}  // namespace qs::game
