// Animator parameters, transitions and clip events dispatched by name, stepped through a runtime.
#include "engine/animation/animation_event_receiver.h"
#include "engine/animation/animator.h"
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace qs {
namespace {

using test::TestRuntime;

// Builds an animator from JSON on one game object, changes its parameters, steps the runtime and
// checks the resulting states, event calls and warnings. The fixture loads this controller and
// adds a Handler beside the Animator, which receives clip events by function name. Two things are
// set up on purpose: Attack lists its later event first, although the calls must come in time
// order, and FootstepEvent is one that Handler does not register. A last test feeds broken
// controllers to the same parser and compares the reasons.
const char* CONTROLLER = R"({
  "name": "Pirate",
  "parameters": [
    {"name": "Speed", "type": "float"},
    {"name": "Attack", "type": "trigger"},
    {"name": "Swimming", "type": "bool"},
    {"name": "Weapon", "type": "int", "default": 0}
  ],
  "layers": [
    {"name": "Base", "default": "Idle",
     "states": [
       {"name": "Idle", "length": 2, "loop": true},
       {"name": "Walk", "length": 1, "loop": true, "events": [{"time": 0.25, "function": "FootstepEvent"}]},
       {"name": "Swim", "length": 1, "loop": true},
       {"name": "Attack", "length": 1, "events": [
          {"time": 0.5, "function": "AttackHitEvent"}, {"time": 0, "function": "AttackStartEvent"}]}
     ],
     "transitions": [
       {"from": "Any", "to": "Swim", "conditions": [{"parameter": "Swimming", "mode": "if"}]},
       {"from": "Idle", "to": "Attack", "conditions": [{"parameter": "Attack"}]},
       {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Speed", "mode": "greater", "threshold": 0.1}]},
       {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "Speed", "mode": "less", "threshold": 0.1}]},
       {"from": "Swim", "to": "Idle", "conditions": [{"parameter": "Swimming", "mode": "ifNot"}]},
       {"from": "Attack", "to": "Idle", "exitTime": 1}
     ]},
    {"name": "Bow", "states": [{"name": "Bow_Idle"}, {"name": "Bow_Attack_Shoot", "length": 0.5}],
     "transitions": [
       {"from": "Bow_Idle", "to": "Bow_Attack_Shoot", "conditions": [{"parameter": "Weapon", "mode": "equals", "threshold": 4}]}]}
  ]
})";

// Records each event with the runtime's clock, so a test can check order, count and spacing.
// FootstepEvent is left unregistered, which the test of unhandled events depends on.
struct Handler : Component, AnimationEventReceiver {
    std::vector<std::string> calls;
    Handler() {
        AddAnimationEvent("AttackStartEvent", [this] { calls.push_back("AttackStartEvent@" + Now()); });
        AddAnimationEvent("AttackHitEvent", [this] { calls.push_back("AttackHitEvent@" + Now()); });
    }
    // Time in hundredths of a second, rounded to the nearest: 0.6167 s becomes 61.67 + 0.5, cut to
    // 62.
    std::string Now() { return std::to_string(static_cast<int>(runtime().clock().time() * 100 + 0.5)); }
};

class AnimatorTest : public ::testing::Test {
protected:
    AnimatorTest() {
        std::string error;
        controller = AnimatorController::FromJson(nlohmann::json::parse(CONTROLLER), error);
        // A constructor cannot use the ASSERT macros, which return from the function, so a parse
        // failure is only recorded here.
        EXPECT_TRUE(controller) << error;
        GameObject& go = rt->scenes().Active().CreateObject("pirate");
        animator = &go.AddComponent<Animator>();
        animator->SetController(controller);
        handler = &go.AddComponent<Handler>();
    }
    // Declared first and so destroyed last. The raw pointers below refer to components of an
    // object in this runtime's scene and are valid only while it lives.
    TestRuntime rt;
    std::shared_ptr<const AnimatorController> controller;
    Animator* animator;
    Handler* handler;
};

TEST_F(AnimatorTest, TriggerEntersTheStateWhoseClipEventsReachTheHandlersByName) {
    rt.Step(6);  // 0.1 s idling
    // Triggers are set here by hashed id, while the other tests pass parameter names.
    animator->SetTrigger(Animator::StringToHash("Attack"));
    rt.Step();
    EXPECT_EQ(animator->GetCurrentStateName(0), "Attack");
    EXPECT_FALSE(animator->GetBool("Attack"));  // the transition used the trigger up
    // Six steps make 0.1 s, so these 60 make one second, enough to pass the hit event at 0.5 of a
    // clip one second long.
    rt.Step(60);
    // Start at entry, hit half a clip later, each once; then the clip's end returns to Idle.
    ASSERT_EQ(handler->calls.size(), 2u);
    // 17 is the length of "AttackStartEvent@" and 15 that of "AttackHitEvent@"; what follows is
    // the recorded time.
    EXPECT_EQ(handler->calls[0].substr(0, 17), "AttackStartEvent@");
    EXPECT_EQ(handler->calls[1].substr(0, 15), "AttackHitEvent@");
    int start = std::stoi(handler->calls[0].substr(17)), hit = std::stoi(handler->calls[1].substr(15));
    // Half of a one second clip is 50 hundredths. A step lasts about 1.67 hundredths and events
    // can be seen only on steps, hence the tolerance of 2.
    EXPECT_NEAR(hit - start, 50, 2);
    // The exit time of 1 means one full length of the clip. The extra steps carry the state safely
    // past that end.
    rt.Step(10);
    EXPECT_EQ(animator->GetCurrentStateName(0), "Idle");
    EXPECT_EQ(handler->calls.size(), 2u);
}

TEST_F(AnimatorTest, ParametersDriveTransitionsOnEveryLayer) {
    // 0.5 is above the threshold of 0.1, so one step is enough to leave Idle for Walk.
    animator->SetFloat("Speed", 0.5f);
    rt.Step();
    EXPECT_TRUE(animator->IsInState(0, "Walk"));
    animator->SetBool("Swimming", true);  // from any state
    rt.Step();
    EXPECT_TRUE(animator->IsInState(0, "Swim"));
    rt.Step(5);
    EXPECT_TRUE(animator->IsInState(0, "Swim"));  // an any-state transition does not restart its target
    // Five steps of a one second clip advance it by about 0.083. Restarting on each step would
    // hold it near one step, about 0.017, below the lower bound that follows.
    EXPECT_LT(animator->GetCurrentNormalizedTime(0), 0.2f);
    EXPECT_GT(animator->GetCurrentNormalizedTime(0), 0.05f);
    animator->SetBool("Swimming", false);
    // Speed is cleared together with Swimming, since a speed of 0.5 would give Idle a reason to
    // move on to Walk.
    animator->SetFloat("Speed", 0);
    rt.Step();
    EXPECT_TRUE(animator->IsInState(0, "Idle"));

    EXPECT_EQ(animator->GetLayerIndex("Bow"), 1);
    // The Bow layer names no default state, so it starts in the first one listed.
    EXPECT_TRUE(animator->IsInState(1, "Bow_Idle"));
    // The transition asks for exactly 4 and the parameter starts at 0. The Base layer does not use
    // Weapon.
    animator->SetInteger("Weapon", 4);
    rt.Step();
    EXPECT_EQ(animator->GetCurrentStateName(1), "Bow_Attack_Shoot");
    // There are only layers 0 and 1; an index beyond them gives an empty name.
    EXPECT_EQ(animator->GetCurrentStateName(4), "");
}

TEST_F(AnimatorTest, UnknownParametersAndUnhandledEventsAreReportedNotFatal) {
    animator->SetFloat("Nope", 1);
    // The warning carries the hashed id and not the name, so the expected text computes the same
    // hash.
    EXPECT_EQ(rt.log.Count(LogLevel::Warning,
                           "Animator.SetFloat on pirate: no parameter with id " + std::to_string(Animator::StringToHash("Nope"))),
              1);
    animator->SetFloat("Speed", 1);
    // 130 steps are about 2.17 s, so the footstep at 0.25 of the clip is passed at 0.25 s and 1.25
    // s. One warning for two passes shows that a missing receiver is reported once.
    rt.Step(130);  // a little over two rounds of the walk clip
    EXPECT_EQ(rt.log.Count(LogLevel::Warning, "AnimationEvent 'FootstepEvent' on pirate has no receiver"), 1);
    EXPECT_EQ(animator->GetFloat("Speed"), 1.0f);
}

TEST(AnimatorControllerTest, MalformedContentIsRejectedWithAReason) {
    struct Case {
        const char* json;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"layers": []})", "a controller needs at least one layer"},
        {R"({"layers": [{"states": []}]})", "layer \"Base Layer\" has no states"},
        {R"({"layers": [{"states": [{"name": "A", "length": 0}]}]})", "state \"A\" has a clip length of 0 or less"},
        {R"({"layers": [{"default": "B", "states": [{"name": "A"}]}]})", "default state \"B\" is not a state of layer \"Base Layer\""},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "C", "exitTime": 1}]}]})",
         "transition to unknown state \"C\""},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "X"}]}]}]})",
         "condition on unknown parameter \"X\""},
        {R"({"parameters": [{"name": "X", "type": "colour"}], "layers": [{"states": [{"name": "A"}]}]})",
         "unknown parameter type \"colour\""},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]}]})",
         "transition \"A\" -> \"A\" has neither conditions nor an exit time"},
        {R"({"layers": [{"states": [{"name": "A", "speed": 1e300}]}]})", "\"speed\" is not a finite number of float range"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(AnimatorController::FromJson(nlohmann::json::parse(c.json), error)) << c.json;
        EXPECT_EQ(error, c.reason) << c.json;
    }
    std::string error;
    EXPECT_FALSE(AnimatorController::Load("/nonexistent/pirate.json", error));
    EXPECT_EQ(error, "cannot open /nonexistent/pirate.json");
}

}  // namespace
}  // namespace qs
