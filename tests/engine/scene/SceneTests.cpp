/*
 * Steps a small scene frame by frame and checks when component hooks, destruction, cancellation,
 * transforms, service lookup and template building take effect. The lifecycle tests attach a
 * component that appends a tagged entry for the hooks it receives to a shared vector, run a frame,
 * and compare the vector with an exact sequence; clearing it between steps isolates one stretch of
 * time. The component holds that vector by reference, so it has to be declared before the world or
 * scene that will tear the component down. The template test at the end joins the parts: a
 * container supplies services to components built under a scene object, and those components note
 * whether they were supplied before they woke.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/Awaitables.h"
#include "engine/scene/Container.h"
#include "engine/scene/TemplateLibrary.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {

// Records every hook it gets, tagged with its name.
class Recorder : public Component {
public:
    // The log is held by reference so that several recorders can interleave their entries in one
    // vector; the tag tells them apart. The tag is taken by value and moved in.
    Recorder(std::vector<std::string>& log, std::string tag) : _log(log), _tag(std::move(tag)) {}
    // Lets a test act from inside Update. It runs after the ":Update" entry, so whatever it causes
    // is logged behind that entry.
    std::function<void()> onUpdate;

protected:
    void Awake() override { _log.push_back(_tag + ":Awake"); }
    void OnEnable() override { _log.push_back(_tag + ":OnEnable"); }
    void Start() override { _log.push_back(_tag + ":Start"); }
    void Update() override {
        _log.push_back(_tag + ":Update");
        // Most recorders have no callback, and calling an empty std::function throws
        // std::bad_function_call.
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { _log.push_back(_tag + ":LateUpdate"); }
    void OnDisable() override { _log.push_back(_tag + ":OnDisable"); }
    void OnDestroy() override { _log.push_back(_tag + ":OnDestroy"); }

private:
    std::vector<std::string>& _log;
    std::string _tag;
};

using Log = std::vector<std::string>;

// Compares component by component with an absolute tolerance, so one axis that is off by eps or
// more fails the whole vector.
bool Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    return glm::all(glm::epsilonEqual(a, b, eps));
}

}  // namespace

TEST(SceneTest, LifecycleRunsInOrderAcrossFrames) {
    Log log;  // outlives the world: teardown hooks still write to it
    TestWorld world;
    GameObject& go = world.scene.CreateGameObject("a");
    go.AddComponent<Recorder>(log, "a");
    // On an active object both hooks run inside AddComponent, before any frame; Start waits for
    // the first Step.
    EXPECT_EQ(log, (Log{"a:Awake", "a:OnEnable"}));
    world.Step();
    EXPECT_EQ(log, (Log{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}));
    log.clear();
    go.SetActive(false);
    // A frame spent inactive must leave no entry: the expected log holds just the two entries made
    // by the SetActive calls around it.
    world.Step();
    go.SetActive(true);
    EXPECT_EQ(log, (Log{"a:OnDisable", "a:OnEnable"}));  // Awake and Start only once
    log.clear();
    world.Step();
    EXPECT_EQ(log, (Log{"a:Update", "a:LateUpdate"}));
}

TEST(SceneTest, InactiveParentHoldsBackChildrenUntilActivated) {
    Log log, log2;  // outlive the world: teardown hooks still write to them
    TestWorld world;
    // The third argument creates the parent inactive. The child below keeps its own active flag
    // but is not active in the hierarchy, and that is enough to hold back even Awake.
    GameObject& parent = world.scene.CreateGameObject("p", nullptr, false);
    GameObject& child = world.scene.CreateGameObject("c", &parent.transform());
    child.AddComponent<Recorder>(log, "c");
    world.Step();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());
    parent.SetActive(true);
    // The held-back hooks run inside SetActive itself, with no Step in between.
    EXPECT_EQ(log, (Log{"c:Awake", "c:OnEnable"}));
    // A disabled component still wakes but is not enabled or updated.
    GameObject& other = world.scene.CreateGameObject("o");
    auto& rec = other.AddComponent<Recorder>(log2, "o");
    // AddComponent has already run Awake and OnEnable, so disabling adds OnDisable at once. The
    // Step that follows adds nothing, not even Start.
    rec.SetEnabled(false);
    world.Step();
    EXPECT_EQ(log2, (Log{"o:Awake", "o:OnEnable", "o:OnDisable"}));
}

TEST(SceneTest, ComponentsAddedDuringUpdateStartNextFrame) {
    Log log;  // outlives the world: teardown hooks still write to it
    TestWorld world;
    GameObject& go = world.scene.CreateGameObject("a");
    auto& rec = go.AddComponent<Recorder>(log, "a");
    bool made = false;
    rec.onUpdate = [&] {
        // The callback runs in both frames, and without the guard the second one would create
        // another "b" and change the expected log.
        if (!made) {
            made = true;
            world.scene.CreateGameObject("b").AddComponent<Recorder>(log, "b");
        }
    };
    world.Step();
    // "b" wakes in the middle of a's Update, yet gets no LateUpdate in this frame although that
    // phase is still to come: it has not started.
    EXPECT_EQ(log, (Log{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "b:Awake", "b:OnEnable", "a:LateUpdate"}));
    log.clear();
    world.Step();
    // The pending Start of "b" runs before the Update of "a", so starts are finished ahead of the
    // frame's updates rather than just before each object's own.
    EXPECT_EQ(log, (Log{"b:Start", "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}));
}

TEST(SceneTest, DestroyTakesEffectAtTheEndOfTheFrameWithTheDestroyToken) {
    Log log;  // outlives the world: teardown hooks still write to it
    TestWorld world;
    GameObject& parent = world.scene.CreateGameObject("p");
    GameObject& child = world.scene.CreateGameObject("c", &parent.transform());
    parent.AddComponent<Recorder>(log, "p");
    child.AddComponent<Recorder>(log, "c");
    // Taken from the child, while Destroy is called on the parent, so the test also covers
    // cancellation reaching down the hierarchy.
    CancellationToken token = child.GetCancellationTokenOnDestroy();
    world.Step();
    log.clear();
    bool sawCancelInLate = false;
    bool taskCancelled = false;
    // The predicate is never true, so cancellation is the only way out of this wait. The captures
    // live in the lambda object and not in the coroutine frame, which is why the lambda is a named
    // local that outlives the task.
    auto waiter = [&]() -> Task<> {
        try {
            co_await WaitUntil([] { return false; }, PlayerLoopTiming::LateUpdate, token);
        } catch (const OperationCanceledException&) {
            taskCancelled = true;
        }
    };
    auto t = waiter();
    // Samples the token during LateUpdate; the |= keeps a single early cancellation visible after
    // later samples.
    world.loop.AddSystem(LoopPhase::LateUpdate, 50, [&] { sawCancelInLate |= token.IsCancellationRequested(); });
    GameObject::Destroy(parent);
    // Destroy marks the child at once, but both objects still count as part of the scene until the
    // frame ends.
    EXPECT_TRUE(child.IsDestroyed());
    EXPECT_EQ(world.scene.ObjectCount(), 2u);
    // Updates run parent first, while teardown runs child first, so a child's OnDestroy comes
    // before its parent has been through its own hooks.
    world.Step();
    // Still updated in the frame of Destroy, removed at its end.
    EXPECT_EQ(log, (Log{"p:Update", "c:Update", "p:LateUpdate", "c:LateUpdate", "c:OnDisable", "c:OnDestroy",
                        "p:OnDisable", "p:OnDestroy"}));
    EXPECT_FALSE(sawCancelInLate);
    EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_EQ(world.scene.ObjectCount(), 0u);
    EXPECT_FALSE(taskCancelled);  // a wait sees it at its next check
    // Cancellation came after the first frame's LateUpdate, which is when this wait checks its
    // token, so it takes a second frame for the exception to reach the coroutine.
    world.Step();
    EXPECT_TRUE(taskCancelled);
}

TEST(SceneTest, DestroyingAComponentLeavesItsObject) {
    Log log;  // outlives the world: teardown hooks still write to it
    TestWorld world;
    GameObject& go = world.scene.CreateGameObject("a");
    auto& rec = go.AddComponent<Recorder>(log, "a");
    world.Step();
    log.clear();
    // Given a component instead of an object, Destroy follows the same timing: one more Update and
    // LateUpdate, then the teardown hooks at the end of the frame.
    GameObject::Destroy(rec);
    world.Step();
    EXPECT_EQ(log, (Log{"a:Update", "a:LateUpdate", "a:OnDisable", "a:OnDestroy"}));
    EXPECT_EQ(go.GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(world.scene.ObjectCount(), 1u);
}

TEST(SceneTest, UnloadCancelsTheSceneTokenAndTearsDownEverything) {
    PlayerLoop loop;
    Log log;
    // Declared outside the block so that they can be queried once the scene and its object are
    // gone; a token stays usable after its source's owner dies.
    CancellationToken unload, destroyed;
    {
        // The scene is built directly on a separate loop, rather than through TestWorld, so that
        // it can be destroyed while the loop lives on.
        Scene scene(loop);
        GameObject& go = scene.CreateGameObject("a");
        go.AddComponent<Recorder>(log, "a");
        unload = scene.GetCancellationTokenOnUnload();
        destroyed = go.GetCancellationTokenOnDestroy();
        loop.RunFrame(1.0 / 60);
    }
    EXPECT_TRUE(unload.IsCancellationRequested());
    EXPECT_TRUE(destroyed.IsCancellationRequested());
    EXPECT_EQ(log.back(), "a:OnDestroy");
    // Running the loop once more would call into a destroyed scene if its destructor had left
    // anything registered.
    loop.RunFrame(1.0 / 60);  // the scene's systems are gone
}

TEST(TransformTest, HierarchyAndPointConversions) {
    TestWorld world;
    GameObject& p = world.scene.CreateGameObject("p");
    GameObject& c = world.scene.CreateGameObject("c", &p.transform());
    p.transform().SetLocalPosition({1, 2, 3});
    p.transform().SetLocalEulerAngles({0, 90, 0});
    p.transform().SetLocalScale({2, 2, 2});
    // Worked through: (0,0,1) scaled by 2 is (0,0,2), turned 90° about Y it is (2,0,0), and adding
    // the parent's (1,2,3) gives (3,2,3).
    c.transform().SetLocalPosition({0, 0, 1});
    // +Z turned 90° about Y points along +X; scaled by 2.
    EXPECT_TRUE(Near(c.transform().position(), {3, 2, 3}));
    EXPECT_TRUE(Near(c.transform().forward(), {1, 0, 0}));
    EXPECT_TRUE(Near(p.transform().InverseTransformPoint(c.transform().position()), {0, 0, 1}));
    // Re-parenting with the world position kept.
    c.transform().SetParent(nullptr);
    EXPECT_TRUE(Near(c.transform().position(), {3, 2, 3}));
    // With no parent left to contribute the factor of 2, the child's own local scale has to take
    // it over.
    EXPECT_TRUE(Near(c.transform().localScale(), {2, 2, 2}));
    c.transform().SetParent(&p.transform());
    // The parent has not moved since, so attaching again must undo the detachment exactly and give
    // back the first local position.
    EXPECT_TRUE(Near(c.transform().localPosition(), {0, 0, 1}));
    // Moving the parent moves the child (cached world matrices are refreshed).
    p.transform().SetPosition({0, 0, 0});
    // The child's offset from its parent is still (2,0,0), now measured from the origin.
    EXPECT_TRUE(Near(c.transform().position(), {2, 0, 0}));
    // No cycles.
    p.transform().SetParent(&c.transform());
    // "c" is a child of "p" at this point, so the request is ignored and "p" stays a root.
    EXPECT_EQ(p.transform().parent(), nullptr);
}

TEST(TransformTest, EulerAnglesRoundTripAndLookAt) {
    // Angles are expected back as they were given, so ToEuler has to return 350 and not the
    // equivalent -10. The tolerance is a hundredth of a degree.
    for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(0, 270, 0), glm::vec3(45, 0, 300), glm::vec3(350, 5, 0)}) {
        const glm::vec3 back = Transform::ToEuler(Transform::FromEuler(e));
        EXPECT_TRUE(Near(back, e, 1e-2f)) << e.x << "," << e.y << "," << e.z;
    }
    TestWorld world;
    Transform& t = world.scene.CreateGameObject("t").transform();
    t.SetPosition({1, 0, 1});
    t.LookAt({1, 0, 5});
    EXPECT_TRUE(Near(t.forward(), {0, 0, 1}));
    // From (1,0,1) the target lies at an offset of (-4,0,0), which normalizes to -X.
    t.LookAt({-3, 0, 1});
    EXPECT_TRUE(Near(t.forward(), {-1, 0, 0}));
    EXPECT_TRUE(Near(t.up(), {0, 1, 0}));
    // Forward is now parallel to world up, so their cross product has no length and cannot supply
    // a right axis.
    t.LookAt({1, 10, 1});  // straight up: still a valid rotation
    EXPECT_TRUE(Near(t.forward(), {0, 1, 0}));
}

namespace {

struct IGreeter {
    virtual ~IGreeter() = default;
    virtual std::string Greet() = 0;
};
struct Greeter : IGreeter {
    std::string Greet() override { return "hi"; }
};
struct Counter {
    int value = 0;
};

// Probe for injection: it keeps what it was handed and whether Awake had already run by then.
class Injected : public Component {
public:
    void Construct(IGreeter& greeter, Counter& counter, CancellationToken token) {
        _greeting = greeter.Greet();
        // Keeps the address, so a test can tell the bound instance from a copy.
        _counter = &counter;
        _token = token;
        // Snapshot of the flag that Awake sets. It stays false only if injection came first.
        _awokeBeforeConstruct = _awoke;
    }
    void Inject(Container& c) override { InjectInto(c, *this, &Injected::Construct); }
    std::string _greeting;
    Counter* _counter = nullptr;
    CancellationToken _token;
    bool _awoke = false;
    // Starts as true so that a component that was never injected fails the check instead of
    // passing by default.
    bool _awokeBeforeConstruct = true;

protected:
    void Awake() override { _awoke = true; }
};

}  // namespace

TEST(ContainerTest, ParentChainLazyServicesAndDestructionOrder) {
    std::vector<std::string> order;
    // Reports its own destruction, which makes the order in which the container releases services
    // observable.
    struct Tracked {
        Tracked(std::vector<std::string>& l, std::string n) : log(l), name(std::move(n)) {}
        ~Tracked() { log.push_back(name); }
        std::vector<std::string>& log;
        std::string name;
    };
    struct A : Tracked {
        using Tracked::Tracked;
    };
    struct B : Tracked {
        using Tracked::Tracked;
    };
    Container project;
    project.Emplace<Greeter, IGreeter>();
    int made = 0;
    {
        Container scene(&project);
        scene.Bind(std::make_unique<A>(order, "a"));
        // The factory runs at the first Resolve and its result is kept: "made" is 0 before, and 1
        // after two calls that return the same object.
        scene.BindLazy<B>([&](Container&) {
            ++made;
            return std::make_unique<B>(order, "b");
        });
        EXPECT_EQ(scene.Resolve<IGreeter>().Greet(), "hi");  // from the parent
        EXPECT_EQ(made, 0);
        B& b1 = scene.Resolve<B>();
        B& b2 = scene.Resolve<B>();
        EXPECT_EQ(&b1, &b2);
        EXPECT_EQ(made, 1);
        EXPECT_EQ(project.TryResolve<A>(), nullptr);  // children are not visible from the parent
        // A missing service makes Resolve throw, where TryResolve gives null.
        EXPECT_THROW(scene.Resolve<Counter>(), std::logic_error);
    }
    // "a" was bound first and "b" was made later, so release runs in reverse and a service can
    // still use earlier ones in its destructor.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
}

TEST(TemplateTest, InstantiateBuildsInjectsThenActivates) {
    const auto dir = std::filesystem::temp_directory_path() / "pd-templates-test";
    std::filesystem::create_directories(dir / "Things");
    {
        // Each stream is a temporary, closed at the end of its statement, so the files are
        // complete before the library reads them.
        std::ofstream(dir / "Things" / "Greeting.json") << R"({"builder":"Greeting","layer":8,"children":2})";
        std::ofstream(dir / "Broken.json") << R"({"builder":"Greeting",)";
        std::ofstream(dir / "NoBuilder.json") << R"({"builder":"Nope"})";
        // A directory whose name looks like a template file, to reach the "not a regular file"
        // error.
        std::filesystem::create_directories(dir / "Folder.json");
    }
    TestWorld world;
    TemplateLibrary lib(dir);
    lib.Register("Greeting", [](GameObject& root, const nlohmann::json& data, TemplateLibrary::Context& ctx) {
        root.AddComponent<Injected>();
        for (int i = 0; i < data.at("children").get<int>(); ++i) {
            // Creating the child under the root makes it part of what is injected and activated
            // together.
            ctx.scene.CreateGameObject("child", &root.transform()).AddComponent<Injected>();
        }
    });
    Container container;
    container.Emplace<Greeter, IGreeter>();
    Counter counter;
    container.BindInstance(counter);
    CancellationTokenSource sceneCts;
    CancellationToken sceneToken = sceneCts.Token();
    container.BindInstance(sceneToken);
    GameObject& parent = world.scene.CreateGameObject("parent");
    GameObject& root = Instantiate(lib, "Things/Greeting", world.scene, container, &parent.transform());
    // The object is named after the last part of the template's path, without the folder.
    EXPECT_EQ(root.name(), "Greeting");
    EXPECT_EQ(root.layer(), 8);
    EXPECT_TRUE(root.activeSelf());
    EXPECT_EQ(root.transform().parent(), &parent.transform());
    std::vector<Injected*> all;
    root.GetComponentsInChildren(all);
    // One component on the root plus two from "children":2. The size is asserted so that the loop
    // below cannot pass on an empty list.
    ASSERT_EQ(all.size(), 3u);
    for (Injected* c : all) {
        EXPECT_EQ(c->_greeting, "hi");
        EXPECT_EQ(c->_counter, &counter);
        EXPECT_EQ(c->_token, sceneToken);
        EXPECT_FALSE(c->_awokeBeforeConstruct);
        EXPECT_TRUE(c->_awoke);
    }
    // Returns the error text, or a text that matches none of the searches below, so a template
    // that unexpectedly loads fails the test.
    auto message = [&](const std::string& name) {
        try {
            Instantiate(lib, name, world.scene, container);
        } catch (const TemplateError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_NE(message("Missing").find("Missing.json: template \"Missing\" not found"), std::string::npos);
    EXPECT_NE(message("Broken").find("Broken.json: malformed JSON: parse error at line 1"), std::string::npos);
    EXPECT_NE(message("Folder").find("Folder.json: not a regular file"), std::string::npos);
    EXPECT_NE(message("NoBuilder").find("field \"builder\": no builder named \"Nope\""), std::string::npos);
    EXPECT_NE(message("../etc/passwd").find("is not a name under"), std::string::npos);
    std::filesystem::remove_all(dir);
}
