// Component lifecycle order, objects made and destroyed during a frame, weak handles, scenes.
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qs {
namespace {

using test::TestRuntime;

// Records component callbacks as strings in a journal and compares them with the expected order
// after each step. Recorder components write to a Journal that they hold by reference, so the
// tests declare the journal before the runtime, whose teardown still runs OnDisable and OnDestroy.
// Clearing the entries between steps lets each comparison cover one stage. The remaining tests use
// the same runtime for weak handles, templates, scene loading and transforms.
struct Journal {
    std::vector<std::string> entries;
};

class Recorder : public Component {
public:
    explicit Recorder(Journal& j, std::string tag = "r") : _j(j), _tag(std::move(tag)) {}
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    // Joins tag and callback name, for example "r.Awake", so that several recorders can share one
    // journal and still be told apart.
    void Note(const char* what) { _j.entries.push_back(_tag + "." + what); }
    Journal& _j;
    std::string _tag;
};

TEST(Lifecycle, CallbacksRunInFrameOrder) {
    Journal j;  // outlives the runtime, whose teardown still reports
    TestRuntime rt;
    auto& go = rt->scenes().Active().CreateObject("thing");
    go.AddComponent<Recorder>(j);
    // Awake and OnEnable run inside AddComponent on an active object, before any frame is stepped.
    EXPECT_EQ(j.entries, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    j.entries.clear();

    rt.Step(1, 0.02);  // exactly one physics step in this frame
    EXPECT_EQ(j.entries, (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate"}))
        << "a component that has not started gets no FixedUpdate";
    j.entries.clear();
    rt.Step(1, 0.02);
    // Once started, the component gets its physics step ahead of Update in the same frame.
    EXPECT_EQ(j.entries, (std::vector<std::string>{"r.FixedUpdate", "r.Update", "r.LateUpdate"}));
    j.entries.clear();

    Destroy(&go);
    EXPECT_TRUE(j.entries.empty()) << "destruction waits for the end of the frame";
    rt.Step(1, 0.02);
    // An object marked for destruction still gets the whole frame, and OnDisable comes before
    // OnDestroy.
    EXPECT_EQ(j.entries,
              (std::vector<std::string>{"r.FixedUpdate", "r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}));
}

TEST(Lifecycle, DisablingAndDeactivatingStopCallbacks) {
    Journal j;  // outlives the runtime, whose teardown still reports
    TestRuntime rt;
    auto& parent = rt->scenes().Active().CreateObject("parent");
    auto& child = rt->scenes().Active().CreateObject("child", &parent.transform());
    auto& rec = child.AddComponent<Recorder>(j);
    rt.Step();
    j.entries.clear();

    rec.SetEnabled(false);
    rt.Step();
    // The disabled component reports the change once and gets nothing from the frame that follows.
    EXPECT_EQ(j.entries, (std::vector<std::string>{"r.OnDisable"}));
    j.entries.clear();
    rec.SetEnabled(true);
    // Enabling and then deactivating before the step gives both reports in that order. Since the
    // child is inactive when the frame runs, there is no Update.
    parent.SetActive(false);  // the child is inactive in the hierarchy now
    rt.Step();
    EXPECT_EQ(j.entries, (std::vector<std::string>{"r.OnEnable", "r.OnDisable"}));
    EXPECT_FALSE(child.activeInHierarchy());
    j.entries.clear();
    parent.SetActive(true);
    rt.Step();
    std::erase(j.entries, "r.FixedUpdate");  // depends on how the frame's time falls into steps
    EXPECT_EQ(j.entries, (std::vector<std::string>{"r.OnEnable", "r.Update", "r.LateUpdate"}))
        << "Start runs only once in a component's life";
}

class Spawner : public Component {
public:
    Spawner(Journal& j) : _j(j) {}
    void Update() override {
        // Makes the component spawn once, however often it is updated.
        if (_spawned) return;
        _spawned = true;
        auto& o = gameObject().scene().CreateObject("spawned");
        o.AddComponent<Recorder>(_j, "new");
        // Destroying the own object in the middle of Update works because removal waits for the
        // end of the frame; until then this component and its members stay valid.
        Destroy(&gameObject());
    }

private:
    Journal& _j;
    bool _spawned = false;
};

TEST(Lifecycle, ObjectsMadeDuringUpdateStartNextFrameAndDestroyedOnesGoAtFrameEnd) {
    Journal j;  // outlives the runtime, whose teardown still reports
    TestRuntime rt;
    auto& go = rt->scenes().Active().CreateObject("spawner");
    go.AddComponent<Spawner>(j);
    // A weak handle is used for the later check because the plain reference would dangle after the
    // step.
    Handle<GameObject> spawner(&go);
    rt.Step();
    // Awake and OnEnable at creation; Start, and with it every per-frame call, waits for the
    // next frame.
    EXPECT_EQ(j.entries, (std::vector<std::string>{"new.Awake", "new.OnEnable"}));
    EXPECT_FALSE(spawner) << "the destroyed object is gone at the end of the frame";
    j.entries.clear();
    rt.Step();
    EXPECT_EQ(j.entries, (std::vector<std::string>{"new.Start", "new.Update", "new.LateUpdate"}));
    EXPECT_NE(rt->scenes().Find("spawned"), nullptr);
}

TEST(Lifecycle, HandlesReadEmptyOnceTheObjectIsGone) {
    Journal j;  // outlives the runtime, whose teardown still reports
    TestRuntime rt;
    auto& parent = rt->scenes().Active().CreateObject("parent");
    auto& child = rt->scenes().Active().CreateObject("child", &parent.transform());
    Handle<GameObject> hp(&parent), hc(&child);
    Handle<Recorder> hr(&child.AddComponent<Recorder>(j));
    // A handle to a derived component converts to one of its base class and follows the same
    // component: it empties together with hr.
    Handle<Component> asBase = hr;
    Destroy(&parent);
    EXPECT_TRUE(hp && hc && hr) << "still there until the end of the frame";
    rt.Step();
    EXPECT_FALSE(hp);
    EXPECT_FALSE(hc) << "children go with their parent";
    EXPECT_FALSE(hr);
    EXPECT_EQ(asBase.Get(), nullptr);
    EXPECT_EQ(j.entries.back(), "r.OnDestroy");
}

TEST(Lifecycle, TemplatesWakeComponentsOnlyWhenTheObjectIsComplete) {
    Journal j;  // outlives the runtime, whose teardown still reports
    TestRuntime rt;
    rt->templates().Register("Pair", [&](GameObject& o) {
        o.AddComponent<Recorder>(j, "a");
        // Marks the moment between the two AddComponent calls. On an ordinary active object
        // a.Awake would already stand before it; in a template both components wait until the
        // builder has returned.
        j.entries.push_back("between");
        o.AddComponent<Recorder>(j, "b");
    }, 42);
    // Instantiate applies the given position to the new object, and the 42 from the registration
    // is the number by which NameOf finds the template.
    auto* o = rt->templates().Instantiate("Pair", rt->scenes().Active(), {1, 2, 3});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(j.entries, (std::vector<std::string>{"between", "a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    EXPECT_EQ(o->transform().position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(rt->templates().NameOf(42), "Pair");
    // An unknown name gives null and one error line instead of an exception, so callers have to
    // check the pointer.
    EXPECT_EQ(rt->templates().Instantiate("Nope", rt->scenes().Active()), nullptr);
    EXPECT_EQ(rt.log.Count(LogLevel::Error, "Unknown template Nope"), 1);
}

// Throws in each Update, to show that a failing callback does not take the rest of the frame down.
class Thrower : public Component {
public:
    void Update() override { throw std::runtime_error("boom"); }
};

TEST(Lifecycle, AnExceptionInACallbackIsLoggedWithTheTypeAndTheFrameGoesOn) {
    Journal j;  // outlives the runtime, whose teardown still reports
    TestRuntime rt;
    rt->scenes().Active().CreateObject("bad").AddComponent<Thrower>();
    rt->scenes().Active().CreateObject("good").AddComponent<Recorder>(j);
    // Two frames give two error lines, so the throwing component stays enabled, and the other
    // object still gets both of its updates.
    rt.Step(2);
    EXPECT_EQ(rt.log.Count(LogLevel::Error, "Exception in Thrower.Update: boom"), 2);
    EXPECT_EQ(std::count(j.entries.begin(), j.entries.end(), "r.Update"), 2);
}

TEST(Scenes, LoadHappensAtFrameEndAndPersistentObjectsSurvive) {
    Journal j;  // outlives the runtime, whose teardown still reports
    TestRuntime rt;
    std::vector<std::string> loaded;
    // The builder fills the new scene when it is loaded, not when it is registered.
    rt->scenes().RegisterScene("Game", [&](Scene& s) { s.CreateObject("from builder"); });
    rt->scenes().sceneLoaded.Subscribe([&](Scene& s) { loaded.push_back(s.name()); });
    auto& keep = rt->scenes().Active().CreateObject("keep");
    // Takes the object out of the coming scene change; "lose" has no such protection and is
    // destroyed with the old scene.
    rt->scenes().DontDestroyOnLoad(keep);
    rt->scenes().Active().CreateObject("lose").AddComponent<Recorder>(j);
    rt->scenes().LoadScene("Game");
    // LoadScene just notes the request. The switch and the sceneLoaded event come with the next
    // step, so code running after the call still sees the old scene.
    EXPECT_TRUE(loaded.empty());
    rt.Step();
    EXPECT_EQ(loaded, std::vector<std::string>{"Game"});
    EXPECT_EQ(rt->scenes().ActiveName(), "Game");
    EXPECT_NE(rt->scenes().Find("keep"), nullptr);
    EXPECT_NE(rt->scenes().Find("from builder"), nullptr);
    EXPECT_EQ(rt->scenes().Find("lose"), nullptr);
    // The old scene's objects go through the normal teardown, so their components still get
    // OnDestroy.
    EXPECT_EQ(j.entries.back(), "r.OnDestroy");
}

TEST(Transforms, WorldPoseFollowsTheParent) {
    TestRuntime rt;
    auto& parent = rt->scenes().Active().CreateObject("p");
    auto& child = rt->scenes().Active().CreateObject("c", &parent.transform());
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetEulerAngles({0, 90, 0});
    child.transform().SetLocalPosition({0, 0, 1});
    const glm::vec3 p = child.transform().position();
    // A turn of 90 degrees about y takes the child's local (0, 0, 1) to world (1, 0, 0). Added to
    // the parent's (10, 0, 0) that gives x = 11 and z = 0.
    EXPECT_NEAR(p.x, 11, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    EXPECT_NEAR(parent.transform().eulerAngles().y, 90, 1e-3);
    // Detaching rewrites the local pose so that the world pose is kept; with the old local
    // position the child would jump to x = 0.
    child.transform().SetParent(nullptr);
    EXPECT_NEAR(child.transform().position().x, 11, 1e-5) << "world pose stays when detached";
    EXPECT_EQ(parent.transform().childCount(), 0);
}

}  // namespace
}  // namespace qs
