/*
 * Exercises an object pool that builds scene copies from a JSON template, parents them under one
 * named pool object and hands out a component of each. The fixture writes two template files and
 * registers a builder for each, so a Get can run the whole path from file to component. Returned
 * copies wait in a queue and are reused before another is built.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "foundation/ScenePool.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {

// Counts its activations, so a test can tell a copy that was switched on once from one toggled
// several times while being built.
class Marker : public Component {
public:
    int enables = 0;

protected:
    void OnEnable() override { ++enables; }
};

struct ScenePoolTest : ::testing::Test {
    // The process id keeps test processes that run at the same time out of each other's files.
    // Both dir and templates call this, and they must get the same path.
    static std::filesystem::path Dir() {
        return std::filesystem::temp_directory_path() / ("pd-scenepool-" + std::to_string(::getpid()));
    }
    void SetUp() override {
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "Thing.json") << R"({"builder":"Thing"})";
        std::ofstream(dir / "Plain.json") << R"({"builder":"Plain"})";
        templates.Register("Thing", [](GameObject& root, const nlohmann::json&, TemplateLibrary::Context&) {
            root.AddComponent<Marker>();
        });
        // Adds no Marker on purpose: a pool of Marker built from this template has no component to
        // hand out.
        templates.Register("Plain", [](GameObject&, const nlohmann::json&, TemplateLibrary::Context&) {});
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir = Dir();
    TestWorld world;
    TemplateLibrary templates{Dir()};
};

}  // namespace

TEST_F(ScenePoolTest, GetOnEmptyMakesOneActiveCopyUnderThePoolObject) {
    Tools::ScenePool<Marker> pool(world.scene, templates, "Thing", "Things");
    EXPECT_EQ(pool.PoolTransform().gameObject().name(), "Things");
    Marker* a = pool.Get();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pool.PoolTransform().childCount(), 1u);
    EXPECT_TRUE(a->gameObject().activeSelf());
    EXPECT_EQ(a->enables, 1);
    EXPECT_EQ(&a->transform().parent()->gameObject(), &pool.PoolTransform().gameObject());
    Marker* b = pool.Get();
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.PoolTransform().childCount(), 2u);
}

TEST_F(ScenePoolTest, ReturnTwiceQueuesOnceAndDeactivates) {
    Tools::ScenePool<Marker> pool(world.scene, templates, "Thing", "Things");
    Marker* a = pool.Get();
    pool.Return(a);
    pool.Return(a);
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_EQ(pool.IdleCount(), 1u);
    // The second Return added no entry, so this Get empties the queue and the next one has to
    // build the second child.
    EXPECT_EQ(pool.Get(), a);  // reused, first in first out
    EXPECT_NE(pool.Get(), a);  // not handed out twice
    EXPECT_EQ(pool.PoolTransform().childCount(), 2u);
}

TEST_F(ScenePoolTest, TemplateWithoutTheComponentIsAnAssetError) {
    Tools::ScenePool<Marker> pool(world.scene, templates, "Plain", "Plains");
    try {
        pool.Get();
        FAIL() << "expected a TemplateError";
    } catch (const TemplateError& e) {
        EXPECT_NE(std::string(e.what()).find("Plain.json: template \"Plain\" has no"), std::string::npos) << e.what();
    }
}
