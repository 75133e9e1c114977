// Flying pooled items: the progress a flight reports, the bent path of one item, the random draws an
// item takes, the pool's hand-outs, and what happens when objects go mid-flight; the config's loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "effects/CollectConfig.h"
#include "effects/CollectController.h"
#include "effects/CollectItem.h"
#include "effects/PoolCollectElements.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TemplateLibrary.h"
#include "support/TestWorld.h"

namespace EffectsTests {
namespace {

using Corvane::Core::Effects::CollectConfig;
using Corvane::Core::Effects::CollectController;
using Corvane::Core::Effects::CollectItem;
using Corvane::Core::Effects::CollectTypeFly;
using Corvane::Core::Effects::CollectTypeItem;
using Corvane::Core::Effects::PoolCollectElements;
using Range = CollectConfig::MinMaxValue;

// Checks how items are taken from a pool, flown along a bent path and given back, and how the
// config that shapes a flight is read from JSON. MakeFlight has to run before Fly or AllHome,
// because they use the pointers it sets. Fly sends items through the controller and gathers the
// progress in `reports`, while other tests drive a single item directly with SetInfo and SetState.
// Positions are compared within 0.001 per axis, since they come out of float arithmetic.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

// A pool of UI items built in code, a controller over it, and a start and a target object.
class CollectTest : public ::testing::Test {
protected:
    // A fixed seed gives each test the same flight times, delays and bends on every run.
    void SetUp() override { Engine::Random::InitState(5); }

    // The prototype must be set before CreateStartElements, which builds the first items with it.
    // Each item is created as a child of the transform that the pool passes in, and startCount and
    // maxCount set the initial size and the limit of growth.
    PoolCollectElements& MakePool(int startCount, int maxCount) {
        Engine::GameObject& go = world.scene.CreateGameObject("Pool");
        PoolCollectElements& p = go.AddComponent<PoolCollectElements>();
        p.ProtoUiInfo().SetStartCount(startCount);
        p.ProtoUiInfo().SetMaxCount(maxCount);
        p.ProtoUiInfo().SetProtoElement([this](Engine::Transform& parent) -> CollectItem& {
            Engine::GameObject& item = world.scene.CreateGameObject("Coin", &parent);
            return item.AddComponent<CollectItem>();
        });
        p.CreateStartElements();
        return p;
    }
    // Overwrites the fixture's pointers without destroying what they pointed to, so a test that
    // calls it repeatedly has to remove the previous objects itself. The target lies 100 units
    // along x, which makes the shares used for the bend easy to turn into coordinates.
    void MakeFlight(int startCount = 30, int maxCount = 30) {
        pool = &MakePool(startCount, maxCount);
        Engine::GameObject& go = world.scene.CreateGameObject("Controller");
        controller = &go.AddComponent<CollectController>();
        controller->Construct(*pool);
        from = &world.scene.CreateGameObject("From");
        to = &world.scene.CreateGameObject("To");
        to->transform().SetPosition({100.0f, 0.0f, 0.0f});
    }
    void Fly(int64_t count, const CollectConfig* config = nullptr) {
        controller->ResourceFlight(CollectTypeFly::UiToUi, from, to, count, config, nullptr,
                                   [this](float p) { reports.push_back(p); });
    }
    // Home means three things for every pooled item: not playing, inactive, and parented to the
    // pool again. The list of handed-out items must be empty as well, so an item that was put away
    // but is still listed counts as a failure.
    bool AllHome() const {
        for (CollectItem* item : pool->ProtoUiInfo().PoolObj()) {
            if (item->IsPlaying || item->gameObject().activeSelf() ||
                item->transform().parent() != &pool->transform()) {
                return false;
            }
        }
        return pool->ProtoUiInfo().OutPool().empty();
    }

    TestWorld world;
    PoolCollectElements* pool = nullptr;
    CollectController* controller = nullptr;
    Engine::GameObject* from = nullptr;
    Engine::GameObject* to = nullptr;
    std::vector<float> reports;
};

TEST_F(CollectTest, FiveItemsReportFifthsAsTheyArriveAndGoHome) {
    MakeFlight();
    Fly(5);
    EXPECT_EQ(controller->AnimCount(), 5);
    // Items leave the pool as soon as the flight is requested, before any frame has run.
    EXPECT_EQ(pool->ProtoUiInfo().OutPool().size(), 5u);
    world.Step(5);
    EXPECT_TRUE(reports.empty());  // the shortest flight lasts 0.9 s
    // Long enough for a start delay of up to 0.3 s followed by a flight of up to 1.4 s.
    world.Step(120);
    ASSERT_EQ(reports.size(), 5u);
    // Each arrival reports arrived / total, so the third of five gives 3 / 5 = 0.6. Fifths have no
    // exact float form, hence the tolerant comparison.
    const float expected[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(reports[i], expected[i]) << "report " << i;
    }
    EXPECT_EQ(controller->AnimCount(), 0);
    EXPECT_TRUE(AllHome());
}

TEST_F(CollectTest, OverlappingFlightsEachReportTheirOwnShare) {
    MakeFlight();
    std::vector<float> first;
    std::vector<float> second;
    // Equal ends of a range take the chance out of a draw. All items of a flight then take the
    // same time, and the quick flight lands while the slow one is still under way.
    CollectConfig quick;
    quick.SetDelayStartTime({0.0f, 0.0f});
    quick.SetDelayTime({0.5f, 0.5f});
    controller->ResourceFlight(CollectTypeFly::UiToUi, from, to, 2, &quick, nullptr,
                               [&](float p) { first.push_back(p); });
    world.Step(10);
    CollectConfig slow = quick;
    slow.SetDelayTime({1.0f, 1.0f});
    controller->ResourceFlight(CollectTypeFly::UiToUi, from, to, 4, &slow, nullptr,
                               [&](float p) { second.push_back(p); });
    // A flight of none, meanwhile, must not turn the others' shares into a division by zero.
    controller->ResourceFlight(CollectTypeFly::UiToUi, from, to, 0, &slow, nullptr,
                               [&](float p) { reports.push_back(p); });
    world.Step(90);
    // Halves and quarters are exact in float, so whole vectors can be compared with ==. A total
    // shared between the flights would give other fractions, such as 1 / 6 for the first arrival.
    EXPECT_EQ(first, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(second, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(AllHome());
}

TEST_F(CollectTest, NoItemsStartsNothingAndReportsNothing) {
    MakeFlight();
    // A negative count must behave like zero: no item leaves the pool and the callback stays
    // silent.
    for (int64_t count : {int64_t{0}, int64_t{-3}}) {
        Fly(count);
        EXPECT_EQ(controller->AnimCount(), 0);
        EXPECT_TRUE(pool->ProtoUiInfo().OutPool().empty());
        world.Step(120);
        EXPECT_TRUE(reports.empty()) << count;
    }
}

// The path of one UI item from (0, 0) to (100, 0) with its bend half-way along and half the distance out.
TEST_F(CollectTest, UiItemFollowsTheBentPathAndAMovingTarget) {
    MakeFlight();
    CollectConfig config;
    config.SetPosPerp({0.5f, 0.5f});
    config.SetLenghtPerp({0.5f, 0.5f});
    // Taken straight from the pool and driven by hand, so the exact progress is known and no frame
    // has to run.
    CollectItem& item = *pool->GetObjFromPool(CollectTypeItem::Ui, nullptr);
    item.SetInfo(CollectTypeFly::UiToUi, from, to, &config, std::nullopt);
    // Half-way along the 100 units gives x = 50, and half that distance to the side gives y = 50.
    ExpectNear(item.PosBezierData().addPoint, {50.0f, 50.0f, 0.0f});

    item.SetState(0.0f);
    ExpectNear(item.transform().position(), {0.0f, 0.0f, 0.0f});
    item.SetState(0.5f);
    // A quadratic curve at 0.5 weighs start, bend and end by 0.25, 0.5 and 0.25: x = 0.5 * 50 +
    // 0.25 * 100 = 50 and y = 0.5 * 50 = 25.
    ExpectNear(item.transform().position(), {50.0f, 25.0f, 0.0f});
    // The default scale curve runs 0..1 over the flight; a UI item keeps a z scale of 1.
    ExpectNear(item.transform().localScale(), {0.5f, 0.5f, 1.0f});
    item.SetState(1.0f);
    ExpectNear(item.transform().position(), {100.0f, 0.0f, 0.0f});

    // SetState must read the target's position anew and rebuild the bend, not only the end point.
    // The line now runs 80 units up, so its middle is (0, 40), and half its length to the left
    // gives (-40, 40).
    to->transform().SetPosition({0.0f, 80.0f, 0.0f});
    item.SetState(1.0f);
    ExpectNear(item.transform().position(), {0.0f, 80.0f, 0.0f});
    ExpectNear(item.PosBezierData().addPoint, {-40.0f, 40.0f, 0.0f});
}

// The item's draws come from the global generator in a fixed order: flight time, start delay, turn,
// bend position, bend length, and then (with a camera and a two-way direction) the side.
TEST_F(CollectTest, SetInfoDrawsInItsOrderFromTheGlobalGenerator) {
    MakeFlight();
    Engine::GameObject& cameraObject = world.scene.CreateGameObject("Camera");
    cameraObject.AddComponent<Engine::Camera>().SetAsMain();
    CollectConfig config;
    config.SetNeedRotate(true);
    config.SetPathDir(CollectConfig::PathDirection::UpAndDown);

    // Repeats the draws by hand with the same seed and keeps the generator's state after them. The
    // ranges are those of a fresh CollectConfig, so a change to its defaults has to be made here
    // too.
    Engine::Random::InitState(99);
    const float delayTime = Engine::Random::Range(0.9f, 1.4f);
    const float delayStart = Engine::Random::Range(0.0f, 0.3f);
    const float turn = Engine::Random::Range(0.0f, 1080.0f);
    const float perpPos = Engine::Random::Range(0.25f, 0.75f);
    const float perpLength = Engine::Random::Range(0.0f, 0.2f);
    const bool down = Engine::Random::Value() > 0.5f;
    const Engine::RandomState after = Engine::Random::State();

    // Seeding again comes after all the set-up, so only the pool's hand-out and SetInfo lie
    // between the seed and the state check.
    Engine::Random::InitState(99);
    CollectItem& item = *pool->GetObjFromPool(CollectTypeItem::Ui, nullptr);
    item.SetInfo(CollectTypeFly::UiToUi, from, to, &config, std::nullopt);
    // Equal states show that nothing was drawn beyond the six values, by the pool either. An extra
    // draw would shift every later random result in a seeded run.
    EXPECT_EQ(Engine::Random::State(), after);
    EXPECT_FLOAT_EQ(item.DelayTime(), delayTime);
    EXPECT_FLOAT_EQ(item.DelayStartTime(), delayStart);
    ExpectNear(item.RotateBezierData().addPoint, {0.0f, 0.0f, turn});
    // Both draws are shares of the 100 unit distance: 0.5 and 0.1 would give (50, 10, 0). The bend
    // point is expected on the positive y side whichever side was drawn; that draw shows in
    // Direction.
    ExpectNear(item.PosBezierData().addPoint, {100.0f * perpPos, 100.0f * perpLength, 0.0f});
    ExpectNear(item.Direction(), down ? glm::vec3(0, -1, 0) : glm::vec3(0, 1, 0));
}

TEST_F(CollectTest, AGoneTargetOrStartReturnsTheItemWithAWarningAndReportsZero) {
    struct Case {
        bool destroyTarget;
        const char* warning;
    };
    for (const Case& c : {Case{true, " endObject Was destroyed in animation"},
                          Case{false, " fromObject Was destroyed in animation"}}) {
        SCOPED_TRACE(c.warning);
        reports.clear();
        Engine::LogCapture log;
        MakeFlight();
        CollectConfig config;
        // Without a start delay the item is already in flight after ten frames, so the object goes
        // while it is being used.
        config.SetDelayStartTime({0.0f, 0.0f});
        Fly(1, &config);
        world.Step(10);
        EXPECT_TRUE(pool->ProtoUiInfo().PoolObj()[0]->gameObject().activeSelf());
        Engine::GameObject::Destroy(c.destroyTarget ? *to : *from);
        world.Step(3);
        // An arrival of the only item would report 1; a broken-off flight reports 0 instead, so
        // the caller still hears that it has ended.
        EXPECT_EQ(reports, std::vector<float>{0.0f});
        EXPECT_EQ(log.Count(Engine::LogLevel::Warning, c.warning), 1u);
        // Exactly one line in total: the warning must not repeat on later frames, and nothing else
        // may be logged.
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(AllHome());
        EXPECT_EQ(controller->AnimCount(), 0);
        // Clears away this pass's pool, controller and remaining end point before the next
        // MakeFlight builds new ones. The extra step gives the destruction a frame to take effect.
        for (Engine::GameObject* go : {&pool->gameObject(), &controller->gameObject(), c.destroyTarget ? from : to}) {
            Engine::GameObject::Destroy(*go);
        }
        world.Step();
    }
}

// Unlike a lost target, which reports 0, a lost controller reports nothing at all. The items
// belong to the pool, so they have to get back to it even though the object that was flying them
// is gone.
TEST_F(CollectTest, DestroyingTheControllerEndsItsFlightsAndTheItemsGoHome) {
    MakeFlight();
    Fly(3);
    world.Step(20);
    Engine::GameObject::Destroy(controller->gameObject());
    world.Step(120);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(AllHome());
}

TEST_F(CollectTest, PoolHandsOutIdleItemsThenGrowsThenAtItsCapTheFirstItem) {
    PoolCollectElements& p = MakePool(1, 2);
    auto& info = p.ProtoUiInfo();
    ASSERT_EQ(info.PoolObj().size(), 1u);
    EXPECT_FALSE(info.PoolObj()[0]->gameObject().activeSelf());

    CollectItem* a = p.GetObjFromPool(CollectTypeItem::Ui, nullptr);
    EXPECT_EQ(a, info.PoolObj()[0]);
    // Set by hand because no controller runs here. The flag keeps the item from being picked as
    // idle, so the next request has to grow the pool from one item to its limit of two.
    a->IsPlaying = true;
    CollectItem* b = p.GetObjFromPool(CollectTypeItem::Ui, nullptr);
    EXPECT_NE(b, a);
    b->IsPlaying = true;
    EXPECT_EQ(info.PoolObj().size(), 2u);
    // At the cap: the first item, though it still flies.
    EXPECT_EQ(p.GetObjFromPool(CollectTypeItem::Ui, nullptr), a);
    EXPECT_EQ(info.PoolObj().size(), 2u);
    // The first item has now been handed out twice but is listed once; a double entry would be
    // left behind after a single return.
    EXPECT_EQ(info.OutPool().size(), 2u);

    // A new parent keeps the scene position; going home keeps the local values.
    Engine::GameObject& holder = world.scene.CreateGameObject("Holder");
    holder.transform().SetPosition({5.0f, 0.0f, 0.0f});
    // With b idle and a still marked as playing, the next request has to choose b, even though a
    // comes first in the pool.
    b->IsPlaying = false;
    b->transform().SetPosition({7.0f, 1.0f, 0.0f});
    ASSERT_EQ(p.GetObjFromPool(CollectTypeItem::Ui, &holder.transform()), b);
    EXPECT_EQ(b->transform().parent(), &holder.transform());
    ExpectNear(b->transform().position(), {7.0f, 1.0f, 0.0f});
    p.ReturnToPool(*b, CollectTypeItem::Ui);
    EXPECT_EQ(b->transform().parent(), &p.transform());
    // Under the holder at (5, 0, 0), the scene position (7, 1, 0) is (2, 1, 0) locally, and that
    // local value is what remains after the return.
    ExpectNear(b->transform().localPosition(), {2.0f, 1.0f, 0.0f});
    EXPECT_EQ(info.OutPool(), std::vector<CollectItem*>{a});

    // A kind without prototype hands out nothing; an item that goes with its holder is forgotten.
    EXPECT_EQ(p.GetObjFromPool(CollectTypeItem::World, nullptr), nullptr);
    ASSERT_EQ(p.GetObjFromPool(CollectTypeItem::Ui, &holder.transform()), b);
    // b is a child of the holder and goes with it. The pool has to drop it from both lists, or a
    // later request could hand out a destroyed item. The pointer b must not be used from here on.
    Engine::GameObject::Destroy(holder);
    world.Step();
    EXPECT_EQ(info.PoolObj(), std::vector<CollectItem*>{a});
    EXPECT_EQ(info.OutPool(), std::vector<CollectItem*>{a});
}

TEST(CollectConfigTest, StartsWithTheAssetValuesAndReadsEveryField) {
    // An empty object is valid input: each field that is absent keeps its default.
    const CollectConfig fresh = CollectConfig::FromJson(nlohmann::json::object(), "Coins.json");
    EXPECT_FLOAT_EQ(fresh.DelayTime().MinValue(), 0.9f);
    EXPECT_FLOAT_EQ(fresh.DelayTime().MaxValue(), 1.4f);
    EXPECT_FLOAT_EQ(fresh.DelayStartTime().MaxValue(), 0.3f);
    EXPECT_FLOAT_EQ(fresh.PosPerp().MinValue(), 0.25f);
    EXPECT_FLOAT_EQ(fresh.PosPerp().MaxValue(), 0.75f);
    EXPECT_FLOAT_EQ(fresh.LenghtPerp().MaxValue(), 0.2f);
    EXPECT_EQ(fresh.PathDir(), CollectConfig::PathDirection::LeftAndRight);
    EXPECT_FLOAT_EQ(fresh.DefaultScale(), 1.0f);
    EXPECT_FALSE(fresh.NeedRotate());
    EXPECT_FLOAT_EQ(fresh.Rotate().MaxValue(), 1080.0f);
    // Both default curves return their input, so progress and scale follow time evenly.
    EXPECT_FLOAT_EQ(fresh.ProgressCurve().Evaluate(0.3f), 0.3f);
    EXPECT_FLOAT_EQ(fresh.ScaleProgress().Evaluate(0.7f), 0.7f);

    const CollectConfig read = CollectConfig::FromJson(
        nlohmann::json::parse(R"({"delayTime": [2, 3], "delayStartTime": [0.1, 0.1], "posPerp": [0.5, 0.6],
            "lenghtPerp": [0.3, 0.4], "pathDirection": "ForwardAndBack", "defaultScale": 2.5, "needRotate": true,
            "rotate": [90, 180], "progressCurve": [{"time": 0, "value": 0}, {"time": 1, "value": 2}],
            "scaleProgress": [{"time": 0, "value": 1}]})"),
        "Coins.json");
    EXPECT_FLOAT_EQ(read.DelayTime().MaxValue(), 3.0f);
    EXPECT_FLOAT_EQ(read.DelayStartTime().MinValue(), 0.1f);
    EXPECT_FLOAT_EQ(read.PosPerp().MaxValue(), 0.6f);
    EXPECT_FLOAT_EQ(read.LenghtPerp().MinValue(), 0.3f);
    EXPECT_EQ(read.PathDir(), CollectConfig::PathDirection::ForwardAndBack);
    EXPECT_FLOAT_EQ(read.DefaultScale(), 2.5f);
    EXPECT_TRUE(read.NeedRotate());
    EXPECT_FLOAT_EQ(read.Rotate().MinValue(), 90.0f);
    // The curve runs from 0 to 2, so half-way it gives 1; results above 1 are accepted.
    EXPECT_FLOAT_EQ(read.ProgressCurve().Evaluate(0.5f), 1.0f);
    // A curve with a single key has the same value everywhere, here 1.
    EXPECT_FLOAT_EQ(read.ScaleProgress().Evaluate(0.5f), 1.0f);
}

TEST(CollectConfigTest, ABadValueFailsNamingFileAndField) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Each message joins file name, prefix and field. For input that is no object there is no
    // field to name, so the prefix appears without its trailing dot. The curve case is checked
    // only up to the colon, which leaves the detail after it free to change.
    const Case cases[] = {
        {R"({"delayTime": "slow"})", "Coin.json: collect.delayTime: not a pair of numbers"},
        {R"({"posPerp": [0.8, 0.2]})", "Coin.json: collect.posPerp: min is above max"},
        {R"({"delayStartTime": [-1, 0]})", "Coin.json: collect.delayStartTime: must not be negative"},
        {R"({"pathDirection": "Sideways"})", "Coin.json: collect.pathDirection: no direction \"Sideways\""},
        {R"({"needRotate": 1})", "Coin.json: collect.needRotate: not true or false"},
        {R"({"progressCurve": [{"time": 1}, {"time": 0}]})", "Coin.json: collect.progressCurve:"},
        {R"([1, 2])", "Coin.json: collect: not an object"},
    };
    for (const Case& c : cases) {
        try {
            CollectConfig::FromJson(nlohmann::json::parse(c.json), "Coin.json", "collect.");
            // Reached only when nothing was thrown; without it, a value that is wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const Engine::TemplateError& e) {
            // Searches for the text within the message, so words around it do not matter. Only
            // TemplateError is caught; an exception of an unrelated type fails the test.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace EffectsTests
