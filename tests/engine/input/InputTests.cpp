/*
 * Posts raw touch, key and mouse events and checks the state that Input shows after the next
 * frame. Posting only queues an event; world.Step runs the loop the InputSystem was built on, and
 * the queue then becomes visible state. Input is static, so the fixture and the table-driven loops
 * reset it between runs. Touches and buttons are described as tables of frames, each with what is
 * posted and what must be seen, and the last test feeds the same path from a script.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInput.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {

class InputTest : public ::testing::Test {
protected:
    // Resetting both before and after keeps held keys, touches and queued events from passing
    // between tests in either direction.
    InputTest() { Input::Reset(); }
    ~InputTest() override { Input::Reset(); }

    TestWorld world;
    // Built from the world's loop, so it has to be declared after the world; it is then also
    // destroyed first.
    InputSystem inputSystem{world.loop};
};

struct TouchEvent {
    int finger;
    float x;
    float y;
    TouchEventKind kind;
};

struct SeenTouch {
    int finger;
    TouchPhase phase;
    glm::vec2 position;
    glm::vec2 delta;
};

// What is posted before one frame, and the touches that frame should show.
struct TouchFrame {
    std::vector<TouchEvent> posted;
    // Listed by touch index, so the order of the entries is checked as well.
    std::vector<SeenTouch> expected;
};

struct TouchCase {
    const char* name;
    std::vector<TouchFrame> frames;
};

// Turns a phase into text so that a failed comparison prints words instead of numbers. The switch
// has no default, which lets a compiler warn when a phase is added.
const char* PhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "Began";
        case TouchPhase::Moved:
            return "Moved";
        case TouchPhase::Stationary:
            return "Stationary";
        case TouchPhase::Ended:
            return "Ended";
        case TouchPhase::Canceled:
            return "Canceled";
    }
    return "?";
}

// These short names keep the tables below readable. Cancel is the posted event, whereas Canceled
// is the phase seen afterwards.
constexpr auto Down = TouchEventKind::Down;
constexpr auto Move = TouchEventKind::Move;
constexpr auto Up = TouchEventKind::Up;
constexpr auto Cancel = TouchEventKind::Cancel;
constexpr auto Began = TouchPhase::Began;
constexpr auto Moved = TouchPhase::Moved;
constexpr auto Stationary = TouchPhase::Stationary;
constexpr auto Ended = TouchPhase::Ended;
constexpr auto Canceled = TouchPhase::Canceled;

}  // namespace

TEST_F(InputTest, TouchPhasesFollowEachFingerFrameByFrame) {
    // Each frame is a pair: the posted events as finger, x, y, kind, then the touches seen as
    // finger, phase, position, delta. The delta runs from the position shown in the previous
    // frame: from (10, 20) to (15, 26) is (5, 6). A lift counts as movement too, so a move to (4,
    // 0) and a lift at (7, 1) in one frame end with (7, 1). A finger that goes down and up in one
    // frame shows its Ended phase one frame later.
    const std::vector<TouchCase> cases = {
        {"down, held, moved, lifted, gone",
         {{{{0, 10, 20, Down}}, {{0, Began, {10, 20}, {0, 0}}}},
          {{}, {{0, Stationary, {10, 20}, {0, 0}}}},
          {{{0, 15, 26, Move}}, {{0, Moved, {15, 26}, {5, 6}}}},
          {{{0, 15, 26, Up}}, {{0, Ended, {15, 26}, {0, 0}}}},
          {{}, {}}}},
        {"a touch that moves in the frame it goes down is Began, without delta",
         {{{{0, 10, 10, Down}, {0, 30, 10, Move}}, {{0, Began, {30, 10}, {0, 0}}}},
          {{}, {{0, Stationary, {30, 10}, {0, 0}}}}}},
        {"down and up in one frame: Began, then Ended the next frame",
         {{{{3, 5, 5, Down}, {3, 5, 5, Up}}, {{3, Began, {5, 5}, {0, 0}}}},
          {{}, {{3, Ended, {5, 5}, {0, 0}}}},
          {{}, {}}}},
        {"moved and lifted in one frame ends with its delta",
         {{{{0, 0, 0, Down}}, {{0, Began, {0, 0}, {0, 0}}}},
          {{{0, 4, 0, Move}, {0, 7, 1, Up}}, {{0, Ended, {7, 1}, {7, 1}}}}}},
        {"the system cancels a touch",
         {{{{0, 1, 1, Down}}, {{0, Began, {1, 1}, {0, 0}}}},
          {{{0, 1, 1, Cancel}}, {{0, Canceled, {1, 1}, {0, 0}}}},
          {{}, {}}}},
        {"two fingers keep the order they went down in",
         {{{{1, 50, 50, Down}, {0, 10, 10, Down}},
           {{1, Began, {50, 50}, {0, 0}}, {0, Began, {10, 10}, {0, 0}}}},
          {{{1, 50, 50, Up}, {0, 12, 10, Move}},
           {{1, Ended, {50, 50}, {0, 0}}, {0, Moved, {12, 10}, {2, 0}}}},
          {{{2, 90, 90, Down}}, {{0, Stationary, {12, 10}, {0, 0}}, {2, Began, {90, 90}, {0, 0}}}}}},
        {"a finger id used again right after lifting begins anew in the next frame",
         {{{{0, 1, 1, Down}}, {{0, Began, {1, 1}, {0, 0}}}},
          {{{0, 1, 1, Up}, {0, 8, 8, Down}}, {{0, Ended, {1, 1}, {0, 0}}}},
          {{}, {{0, Began, {8, 8}, {0, 0}}}}}},
        {"moves and lifts of fingers that are not down are ignored",
         {{{{7, 1, 1, Move}, {8, 1, 1, Up}, {9, 1, 1, Cancel}}, {}}}},
    };
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases end with a finger still down, which would show up in the next case.
        Input::Reset();
        for (size_t f = 0; f < c.frames.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            for (const TouchEvent& e : c.frames[f].posted) {
                Input::PostTouch(e.finger, e.x, e.y, e.kind);
            }
            world.Step();
            const auto& expected = c.frames[f].expected;
            // A wrong count must stop the test here, because GetTouch throws for an index outside
            // the current touches.
            ASSERT_EQ(Input::touchCount(), static_cast<int>(expected.size()));
            for (size_t i = 0; i < expected.size(); ++i) {
                const Touch t = Input::GetTouch(static_cast<int>(i));
                EXPECT_EQ(t.fingerId, expected[i].finger);
                EXPECT_STREQ(PhaseName(t.phase), PhaseName(expected[i].phase));
                EXPECT_EQ(t.position, expected[i].position);
                EXPECT_EQ(t.deltaPosition, expected[i].delta);
            }
        }
    }
}

TEST_F(InputTest, GetTouchOutsideTheTouchesThrows) {
    Input::PostTouch(0, 1, 1, Down);
    world.Step();
    EXPECT_NO_THROW(Input::GetTouch(0));
    // With one touch, index 1 is the first one past the end.
    EXPECT_THROW(Input::GetTouch(1), std::out_of_range);
    EXPECT_THROW(Input::GetTouch(-1), std::out_of_range);
}

TEST_F(InputTest, ButtonsAndKeysGoDownStayHeldAndGoUp) {
    // One control: how to press or release it, and its (down, held, up) flags this frame.
    struct Control {
        const char* name;
        std::function<void(bool)> post;
        std::function<std::array<bool, 3>()> read;
    };
    // The returned functions run long after this call has ended, so they capture the button by
    // value.
    auto mouse = [](int b) {
        return Control{"mouse", [b](bool down) { Input::PostMouseButton(b, down); },
                       [b] {
                           return std::array<bool, 3>{Input::GetMouseButtonDown(b), Input::GetMouseButton(b),
                                                      Input::GetMouseButtonUp(b)};
                       }};
    };
    auto key = [](KeyCode k) {
        return Control{
            "key", [k](bool down) { Input::PostKey(k, down); },
            [k] {
                return std::array<bool, 3>{Input::GetKeyDown(k), Input::GetKey(k), Input::GetKeyUp(k)};
            }};
    };
    const std::vector<Control> controls = {mouse(0),
                                           mouse(1),
                                           mouse(2),
                                           key(KeyCode::A),
                                           key(KeyCode::Space),
                                           key(KeyCode::F12),
                                           key(KeyCode::RightAlt)};

    using Flags = std::array<bool, 3>;
    struct Sequence {
        const char* name;
        // The order inside a frame matters: true then false is a full press, which must still be
        // seen even though it ends before the frame is shown.
        std::vector<std::vector<bool>> posted;  // presses (true) and releases per frame
        std::vector<Flags> expected;
    };
    // The flags read down, held, up. A press and release in one frame first gives down and held,
    // and the release is kept for the next frame, which shows only up.
    const std::vector<Sequence> sequences = {
        {"press, hold, release",
         {{true}, {}, {false}, {}},
         {{true, true, false}, {false, true, false}, {false, false, true}, {false, false, false}}},
        {"press and release within one frame: down, then up the next frame",
         {{true, false}, {}, {}},
         {{true, true, false}, {false, false, true}, {false, false, false}}},
        {"a repeated press while held changes nothing",
         {{true}, {true}, {false}},
         {{true, true, false}, {false, true, false}, {false, false, true}}},
        {"a release of what is not held is ignored", {{false}}, {{false, false, false}}},
    };
    // Every control runs through every sequence, so mouse buttons and keys are held to the same
    // rules.
    for (const Control& control : controls) {
        for (const Sequence& s : sequences) {
            SCOPED_TRACE(std::string(control.name) + ": " + s.name);
            Input::Reset();
            for (size_t f = 0; f < s.posted.size(); ++f) {
                SCOPED_TRACE("frame " + std::to_string(f));
                for (bool down : s.posted[f]) {
                    control.post(down);
                }
                world.Step();
                EXPECT_EQ(control.read(), s.expected[f]);
            }
        }
    }
}

TEST_F(InputTest, ControlsAreIndependentAndAnyKeyCoversKeysAndButtons) {
    EXPECT_FALSE(Input::anyKey());
    EXPECT_FALSE(Input::anyKeyDown());

    Input::PostKey(KeyCode::A, true);
    world.Step();
    EXPECT_TRUE(Input::anyKeyDown());
    EXPECT_TRUE(Input::anyKey());
    EXPECT_FALSE(Input::GetKey(KeyCode::B));
    EXPECT_FALSE(Input::GetMouseButton(0));

    // A frame without events ends the down flag, while the key stays held.
    world.Step();
    EXPECT_FALSE(Input::anyKeyDown());
    EXPECT_TRUE(Input::anyKey());

    Input::PostMouseButton(1, true);
    world.Step();
    // Key A is still held, yet the new mouse button counts as a fresh press.
    EXPECT_TRUE(Input::anyKeyDown());
    EXPECT_FALSE(Input::GetMouseButton(0));

    Input::PostKey(KeyCode::A, false);
    Input::PostMouseButton(1, false);
    world.Step();
    // Both went up in this frame, and a control that is just going up no longer counts as held.
    EXPECT_FALSE(Input::anyKey());
    EXPECT_FALSE(Input::anyKeyDown());

    // What drivers may pass through but the engine does not know stays silent.
    Input::PostKey(KeyCode::None, true);
    Input::PostMouseButton(3, true);
    Input::PostMouseButton(-1, true);
    world.Step();
    EXPECT_FALSE(Input::anyKey());
    EXPECT_FALSE(Input::GetMouseButton(3));
    EXPECT_FALSE(Input::GetKey(KeyCode::None));
}

TEST_F(InputTest, EventsTakeEffectAtTheNextFrameAndResetDropsThem) {
    Input::PostMouseMove(120, 340);
    // The move is only queued so far, so the old position still shows.
    EXPECT_EQ(Input::mousePosition(), glm::vec3(0, 0, 0));
    world.Step();
    EXPECT_EQ(Input::mousePosition(), glm::vec3(120, 340, 0));

    Input::PostKey(KeyCode::Return, true);
    Input::PostTouch(0, 1, 1, Down);
    // Both events are still waiting in the queue here, so the reset must drop them and not just
    // clear the visible state; the mouse goes back to the origin too.
    Input::Reset();
    world.Step();
    EXPECT_FALSE(Input::GetKey(KeyCode::Return));
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::mousePosition(), glm::vec3(0, 0, 0));
}

TEST_F(InputTest, ScriptedTapsAndClicksArriveOnTheirFrames) {
    ScriptedInput script(world.loop);
    // The next Step runs this frame, so the script begins with the first round of the loop below.
    const int64_t start = Time::frameCount() + 1;
    // The two overlap: the touch begins on the first frame, stays for two and ends on the fourth,
    // while the click goes down on the second and up on the third.
    script.Tap(start, {40, 60}, 5, 2).Click(start + 1, {7, 9});

    std::vector<std::string> seen;
    // The fifth frame lies past the end of the script and must show nothing.
    for (int f = 0; f < 5; ++f) {
        world.Step();
        std::string frame;
        for (int i = 0; i < Input::touchCount(); ++i) {
            frame += PhaseName(Input::GetTouch(i).phase);
        }
        frame += Input::GetMouseButtonDown(0) ? "+click" : "";
        frame += Input::GetMouseButtonUp(0) ? "+release" : "";
        seen.push_back(frame);
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"Began", "Stationary+click", "Stationary+release", "Ended", ""}));
    // The position comes from the click at (7, 9); the tap at (40, 60) leaves the mouse alone.
    EXPECT_EQ(Input::mousePosition(), glm::vec3(7, 9, 0));
    EXPECT_TRUE(script.Done());
}
