// The animator parameter names that creatures, chests and players use, each with the integer id
// the animator knows it by. The ids are worked out once, when the table is first used; code then
// passes the key, whose name is what the networked animator replicates.
#pragma once

#include "engine/animation/animator.h"

namespace qs::game {

struct AnimatorKey {
    explicit AnimatorKey(const char* parameter) : name(parameter), id(Animator::StringToHash(parameter)) {}
    const char* name;
    int id;
};

struct AnimationKeyword {
    // The table, made on first use and never changed afterwards.
    static const AnimationKeyword& Get() {
        static const AnimationKeyword table;
        return table;
    }

    AnimatorKey Speed{"Speed"};          // float: 0 standing, 0.5 walking, 1 running, 0.1 striking
    AnimatorKey Weapon{"Weapon"};        // integer: the weapon animation set in hand
    AnimatorKey Jump{"Jump"};
    AnimatorKey JumpInPlace{"Jump_InPlace"};
    AnimatorKey Attack{"Attack"};        // trigger: an attack starts
    AnimatorKey Attack2{"Attack2"};
    AnimatorKey Hit{"Hit"};              // trigger: took damage and survived
    AnimatorKey Death{"Death"};          // trigger: died
    AnimatorKey Swimming{"Swimming"};    // bool: in water
    AnimatorKey Open{"Open"};            // trigger: a chest opens
    AnimatorKey Close{"Close"};          // trigger: a chest closes
    AnimatorKey Respawn{"Respawn"};
    AnimatorKey IsFPS{"IsFPS"};
};

}  // namespace qs::game
