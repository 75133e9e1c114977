/*
 * Drives touch and mouse input frame by frame and checks which camera rays come out. A test posts
 * raw events to the global Input and steps the TestWorld, and the input object's loop, a detached
 * task on world.loop, picks them up. That loop builds a ray through the pointer, asks the
 * restrictions in order and raises RayCasted if none refuses. Recorded rays land in the fixture's
 * list, and exceptions that end a loop arrive through the Scheduler's unobserved handler. Events
 * must be posted before the step that should see them.
 */
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Scheduler.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Camera.h"
#include "game/input/InputLock.h"
#include "game/input/MobileInput.h"
#include "game/input/PCInput.h"
#include "support/TestWorld.h"

using namespace Engine;
using namespace GameInput;

namespace {

constexpr int ScreenWidth = 1000;
constexpr int ScreenHeight = 2000;

// Says yes or no as told and remembers being asked.
class Gate : public IInputRestriction {
public:
    // Several gates share one list, so the order of names in it is the order of asking across all
    // of them. The list is held by reference and must outlive the gate.
    Gate(std::string name, std::vector<std::string>& asked, bool allowRays)
        : allow(allowRays), _name(std::move(name)), _asked(asked) {}
    bool Validate(const Ray& ray) override {
        _asked.push_back(_name);
        // Stored before the answer is given, so a refused ray can be inspected as well.
        lastRay = ray;
        return allow;
    }
    bool allow;
    Ray lastRay;

private:
    std::string _name;
    std::vector<std::string>& _asked;
};

// Fails in the middle of the checks, before RayCasted is raised, so the exception leaves through
// the input's loop rather than through a handler.
class Throwing : public IInputRestriction {
public:
    bool Validate(const Ray&) override { throw std::runtime_error("restriction failed"); }
};

class PointerInputTest : public ::testing::Test {
protected:
    // Input and the Scheduler handler are global, so both are set up afresh here; otherwise events
    // or a handler from an earlier test would leak in. The camera looks 45 degrees down without
    // yaw, which keeps world x aligned with screen x.
    PointerInputTest() {
        Input::Reset();
        Camera::SetScreenSize(ScreenWidth, ScreenHeight);
        GameObject& go = world.scene.CreateGameObject("camera");
        go.transform().SetPosition({0, 10, -10});
        go.transform().SetEulerAngles({45, 0, 0});
        camera = &go.AddComponent<Camera>();
        Scheduler::SetUnobservedHandler([this](std::exception_ptr failure) {
            try {
                // Rethrowing is the way to get at the message inside an exception_ptr.
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                failures.emplace_back(e.what());
            }
        });
    }
    // The handler captures this fixture, so it is removed before the members, failures among them,
    // are destroyed.
    ~PointerInputTest() override {
        Scheduler::SetUnobservedHandler(nullptr);
        Input::Reset();
    }

    void Record(IInput& input) {
        input.RayCasted() += [this](const Ray& ray) { rays.push_back(ray); };
    }
    void TouchDown(int finger, float x, float y) { Input::PostTouch(finger, x, y, TouchEventKind::Down); }
    void TouchUp(int finger) { Input::PostTouch(finger, 0, 0, TouchEventKind::Up); }
    // Press and release are stepped separately so that they fall into different frames. One tap
    // therefore advances the world by two steps.
    void Tap(float x, float y) {
        TouchDown(0, x, y);
        world.Step();
        TouchUp(0);
        world.Step();
    }
    void Click(float x, float y) {
        Input::PostMouseMove(x, y);
        Input::PostMouseButton(0, true);
        world.Step();
        Input::PostMouseButton(0, false);
        world.Step();
    }
    void ExpectRayThrough(const Ray& ray, float x, float y) {
        const Ray expected = camera->ScreenPointToRay({x, y, 0});
        // For unit directions a dot product above 0.999999 means an angle below about 0.08
        // degrees.
        EXPECT_GT(glm::dot(ray.direction, expected.direction), 0.999999f)
            << "not through (" << x << ", " << y << ")";
        EXPECT_LT(glm::distance(ray.origin, expected.origin), 1e-4f);
    }
    // Counts all detached tasks of the world's loop, not those of one input, so a test that
    // creates inputs repeatedly has to compare with an earlier count.
    size_t RunningLoops() { return world.loop.Tasks().DetachedCount(); }

    // Declared before inputSystem, which is built on world.loop; members are destroyed in reverse,
    // so the loop outlives the system using it.
    TestWorld world;
    InputSystem inputSystem{world.loop};
    Camera* camera = nullptr;
    CancellationTokenSource cts;
    std::vector<Ray> rays;
    std::vector<std::string> failures;
};

}  // namespace

TEST_F(PointerInputTest, EachTouchStartGivesOneRayAndAHeldTouchNoMore) {
    MobileInput input(*camera, cts.Token());
    EXPECT_EQ(input.RayCasted().Count(), 1u);  // the no-op handler it starts with
    Record(input);

    TouchDown(0, 100, 200);
    world.Step();
    ASSERT_EQ(rays.size(), 1u);
    ExpectRayThrough(rays[0], 100, 200);

    // The same finger stays down through idle frames, a move and the release; none of these may
    // add to the one ray from its start.
    world.Step(3);
    Input::PostTouch(0, 400, 500, TouchEventKind::Move);
    world.Step(2);
    TouchUp(0);
    world.Step(2);
    EXPECT_EQ(rays.size(), 1u);

    Tap(700, 1500);
    ASSERT_EQ(rays.size(), 2u);
    ExpectRayThrough(rays[1], 700, 1500);
    EXPECT_TRUE(failures.empty());
}

TEST_F(PointerInputTest, TwoTouchesBeginningInOneFrameRaiseTwoRaysInTouchOrder) {
    MobileInput input(*camera, cts.Token());
    Record(input);
    // The screen is 1000 wide, so x = 100 lies left of the centre at 500 and x = 900 right of it,
    // which gives the two rays opposite signs in x.
    TouchDown(0, 100, 1000);
    TouchDown(1, 900, 1000);
    world.Step();
    ASSERT_EQ(rays.size(), 2u);
    ExpectRayThrough(rays[0], 100, 1000);
    ExpectRayThrough(rays[1], 900, 1000);
    EXPECT_LT(rays[0].direction.x, 0.0f);  // left of the picture
    EXPECT_GT(rays[1].direction.x, 0.0f);
}

TEST_F(PointerInputTest, ATouchBeginningWhileAnotherIsHeldStillRaisesItsRay) {
    MobileInput input(*camera, cts.Token());
    Record(input);
    TouchDown(0, 500, 500);
    // Finger 0 has already given its ray and stays down, so the second ray has to come from finger
    // 1 starting, not from the number of touches changing from zero.
    world.Step(3);
    TouchDown(1, 200, 1800);
    world.Step();
    ASSERT_EQ(rays.size(), 2u);
    ExpectRayThrough(rays[1], 200, 1800);
    world.Step(2);
    EXPECT_EQ(rays.size(), 2u);
}

TEST_F(PointerInputTest, AnInputLockBlocksRaysUntilRemovedAsOftenAsAdded) {
    MobileInput input(*camera, cts.Token());
    Record(input);
    InputLock lock;
    InputLock otherLock;
    input.AddRestriction(lock);
    // Adding the same lock twice keeps two entries, and a removal takes away one: after two adds
    // and one remove the tap is still blocked, after the second remove it passes.
    input.AddRestriction(lock);
    input.RemoveRestriction(otherLock);  // not there: nothing happens

    Tap(500, 500);
    EXPECT_TRUE(rays.empty());
    input.RemoveRestriction(lock);
    Tap(500, 500);
    EXPECT_TRUE(rays.empty());
    input.RemoveRestriction(lock);
    Tap(500, 500);
    EXPECT_EQ(rays.size(), 1u);
}

TEST_F(PointerInputTest, RestrictionsAreAskedInOrderUntilTheFirstRefusal) {
    MobileInput input(*camera, cts.Token());
    Record(input);
    std::vector<std::string> asked;
    Gate first("first", asked, true);
    Gate refusing("refusing", asked, false);
    Gate last("last", asked, true);
    input.AddRestriction(first);
    input.AddRestriction(refusing);
    input.AddRestriction(last);

    Tap(300, 600);
    EXPECT_EQ(asked, (std::vector<std::string>{"first", "refusing"}));
    EXPECT_TRUE(rays.empty());
    // The first gate agreed and saw the ray, although the second then refused it.
    ExpectRayThrough(first.lastRay, 300, 600);

    asked.clear();
    // The input refers to the gate itself, so changing the flag takes effect without adding it
    // again.
    refusing.allow = true;
    Tap(300, 600);
    EXPECT_EQ(asked, (std::vector<std::string>{"first", "refusing", "last"}));
    EXPECT_EQ(rays.size(), 1u);
}

TEST_F(PointerInputTest, AClickGivesOneRayThroughTheMouse) {
    PCInput input(*camera, cts.Token());
    EXPECT_EQ(input.RayCasted().Count(), 1u);
    Record(input);

    // The move goes first because the ray is taken through the mouse position at the time of the
    // press.
    Input::PostMouseMove(300, 400);
    Input::PostMouseButton(0, true);
    world.Step();
    ASSERT_EQ(rays.size(), 1u);
    ExpectRayThrough(rays[0], 300, 400);
    world.Step(3);  // held
    Input::PostMouseButton(0, false);
    world.Step();
    EXPECT_EQ(rays.size(), 1u);

    // Other buttons are not the pointer.
    Input::PostMouseButton(1, true);
    world.Step();
    Input::PostMouseButton(1, false);
    world.Step();
    EXPECT_EQ(rays.size(), 1u);

    InputLock lock;
    input.AddRestriction(lock);
    Click(600, 800);
    EXPECT_EQ(rays.size(), 1u);
    input.RemoveRestriction(lock);
    Click(600, 800);
    ASSERT_EQ(rays.size(), 2u);
    ExpectRayThrough(rays[1], 600, 800);
}

TEST_F(PointerInputTest, AFailureEndsTheLoopAndReachesTheUnobservedHandler) {
    struct Variant {
        const char* name;
        bool mobile;
        bool failInHandler;  // else in a restriction
    };
    const Variant variants[] = {
        {"touch, handler", true, true},
        {"touch, restriction", true, false},
        {"mouse, handler", false, true},
        {"mouse, restriction", false, false},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        failures.clear();
        // Baseline for this variant; the loop is expected to start in the input's constructor and
        // raise the count by one at once.
        const size_t before = RunningLoops();
        std::unique_ptr<IInput> input;
        if (v.mobile) {
            input = std::make_unique<MobileInput>(*camera, cts.Token());
        } else {
            input = std::make_unique<PCInput>(*camera, cts.Token());
        }
        ASSERT_EQ(RunningLoops(), before + 1);
        int calls = 0;
        Throwing throwing;
        if (v.failInHandler) {
            input->RayCasted() += [&calls](const Ray&) {
                ++calls;
                throw std::runtime_error("handler failed");
            };
        } else {
            // With the restriction throwing, the handler is never reached, so calls must stay 0 in
            // these variants.
            input->AddRestriction(throwing);
            input->RayCasted() += [&calls](const Ray&) { ++calls; };
        }
        auto press = [&] { v.mobile ? Tap(500, 500) : Click(500, 500); };

        press();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0], v.failInHandler ? "handler failed" : "restriction failed");
        EXPECT_EQ(RunningLoops(), before);
        // The loop is gone after the first failure, so a second press reaches neither handler nor
        // restriction: calls and failures keep their values.
        press();
        EXPECT_EQ(calls, v.failInHandler ? 1 : 0);
        EXPECT_EQ(failures.size(), 1u);
    }
}

TEST_F(PointerInputTest, CancellingTheTokenEndsTheLoopsSilently) {
    MobileInput mobile(*camera, cts.Token());
    PCInput pc(*camera, cts.Token());
    Record(mobile);
    Record(pc);
    ASSERT_EQ(RunningLoops(), 2u);

    cts.Cancel();
    // The count is checked after a step, which gives the waiting loops a frame to notice the
    // cancellation. Ending this way must not show up in failures.
    world.Step();
    EXPECT_EQ(RunningLoops(), 0u);
    Tap(500, 500);
    Click(500, 500);
    EXPECT_TRUE(rays.empty());
    EXPECT_TRUE(failures.empty());
}

TEST_F(PointerInputTest, ATokenCancelledBeforehandStartsNoLoop) {
    cts.Cancel();
    MobileInput input(*camera, cts.Token());
    Record(input);
    // Checked without a step, unlike after a later cancellation: with a cancelled token the
    // constructor starts nothing.
    EXPECT_EQ(RunningLoops(), 0u);
    Tap(500, 500);
    EXPECT_TRUE(rays.empty());
    EXPECT_TRUE(failures.empty());
}

TEST_F(PointerInputTest, DestroyingAnInputEndsItsLoop) {
    auto mobile = std::make_unique<MobileInput>(*camera, cts.Token());
    auto pc = std::make_unique<PCInput>(*camera, cts.Token());
    ASSERT_EQ(RunningLoops(), 2u);
    mobile.reset();
    pc.reset();
    // The loops must wake only to see they are over, touching nothing of the objects that are gone.
    TouchDown(0, 500, 500);
    Input::PostMouseButton(0, true);
    world.Step();
    EXPECT_EQ(RunningLoops(), 0u);
    EXPECT_TRUE(failures.empty());
    // The shared token is still live, so destroying an input ends its own loop without cancelling
    // others that use the same token.
    EXPECT_FALSE(cts.IsCancellationRequested());
}
