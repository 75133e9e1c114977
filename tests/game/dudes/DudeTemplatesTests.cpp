#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/nav/NavMeshSurface.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/scene/Transform.h"
#include "game/dudes/Bomb.h"
#include "game/dudes/Dude.h"
#include "game/dudes/DudeTemplates.h"
#include "support/TestWorld.h"

namespace {

using nlohmann::json;

// The game's own Dude, Bomb and Ground templates, copied to a scratch folder where a case may break one
// field before building it.
class DudeTemplatesTest : public ::testing::Test {
protected:
    DudeTemplatesTest()
        : _root(std::filesystem::temp_directory_path() / ("pd_dude_templates_" + std::to_string(::getpid()))),
          _library(_root) {
        Engine::Application::SetAssetsPath(PD_ASSETS_DIR);  // textures and the animator controller
        std::filesystem::create_directories(_root);
        CoreMechanic::Dudes::RegisterDudeTemplates(_library);
    }
    ~DudeTemplatesTest() override { std::filesystem::remove_all(_root); }

    // Writes the template with the field at `pointer` set to `value` (removed when there is none).
    void Write(const std::string& name, const std::string& pointer = "", std::optional<json> value = {}) {
        json data = json::parse(std::ifstream(std::filesystem::path(PD_ASSETS_DIR) / "templates" / (name + ".json")));
        if (!pointer.empty()) {
            const json::json_pointer at(pointer);
            if (value) {
                data[at] = *value;
            } else {
                data[at.parent_pointer()].erase(at.back());
            }
        }
        std::ofstream(_root / (name + ".json")) << data.dump(2);
    }

    Engine::GameObject& Build(const std::string& name) { return _library.Build(name, _world.scene, nullptr); }

    TestWorld _world;
    std::filesystem::path _root;
    Engine::TemplateLibrary _library;
};

// The object at "A/B/C" below `root`, or null.
Engine::Transform* Find(Engine::GameObject& root, const std::string& path) {
    Engine::Transform* at = &root.transform();
    size_t start = 0;
    while (at != nullptr && start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        at = at->Find(std::string_view(path).substr(start, end - start));
        start = end + 1;
    }
    return at;
}

TEST_F(DudeTemplatesTest, TheShippedTemplatesBuild) {
    for (const char* name : {"Dude", "Bomb", "Ground"}) {
        Write(name);
    }
    Engine::GameObject& dude = Build("Dude");
    ASSERT_NE(dude.GetComponent<CoreMechanic::Dudes::Dude>(), nullptr);
    // The footprints and the death burst hang on these.
    for (const char* part : {"Model/Body", "Model/Head/EyeL", "Model/Head/EyeR", "Model/ArmL", "Model/ArmR",
                             "Model/FootL", "Model/FootR"}) {
        EXPECT_NE(Find(dude, part), nullptr) << part;
    }
    Engine::GameObject& bomb = Build("Bomb");
    ASSERT_NE(bomb.GetComponent<CoreMechanic::Dudes::Bomb>(), nullptr);
    EXPECT_NE(Find(bomb, "Fuse/Cord/Glow"), nullptr);
    EXPECT_NE(Find(bomb, "Fuse/Cord/Spark"), nullptr);
    EXPECT_NO_THROW(Build("Ground"));
}

// The renderer draws one part of every copy in one go, and the sparks of every fuse, only if the copies
// share that part's mesh and texture; copies of other data get their own.
TEST_F(DudeTemplatesTest, CopiesOfOneTemplateShareTheirMeshesAndTextures) {
    Write("Dude");
    Write("Bomb");
    const auto mesh = [](Engine::GameObject& root, const char* part) {
        return Find(root, part)->gameObject().GetComponent<Engine::MeshRenderer>()->mesh();
    };
    const auto spark = [](Engine::GameObject& root) {
        return Find(root, "Fuse/Cord/Spark")
            ->gameObject()
            .GetComponent<Engine::ParticleSystem>()
            ->renderer.texture;
    };
    Engine::GameObject& first = Build("Dude");
    Engine::GameObject& second = Build("Dude");
    for (const char* part : {"Model/Body", "Model/Head", "Model/Head/EyeL", "Model/ArmR", "Model/FootL"}) {
        EXPECT_EQ(mesh(first, part), mesh(second, part)) << part;
    }
    EXPECT_NE(mesh(first, "Model/Body"), mesh(first, "Model/Head"));
    Engine::GameObject& bomb = Build("Bomb");
    Engine::GameObject& otherBomb = Build("Bomb");
    EXPECT_EQ(mesh(bomb, "Model"), mesh(otherBomb, "Model"));
    EXPECT_EQ(spark(bomb), spark(otherBomb));

    Write("Dude", "/model/head/radius", 0.4);
    Engine::TemplateLibrary rereading(_root);  // a library reads each template once
    CoreMechanic::Dudes::RegisterDudeTemplates(rereading);
    EXPECT_NE(mesh(rereading.Build("Dude", _world.scene, nullptr), "Model/Head"), mesh(first, "Model/Head"));
}

// Dudes and bombs enter just beyond the left and right edges of the view, between 35 % and 80 % of its
// height, where the spawn rays meet the ground. The shipped ground must hold those points on every screen
// shape the game is played on (an agent off the walkable ground stands still for good), with the shipped
// camera.
TEST_F(DudeTemplatesTest, TheShippedGroundHoldsWhereDudesEnterOnEveryScreenShape) {
    Write("Ground");
    Build("Ground").SetActive(true);
    const json data =
        json::parse(std::ifstream(std::filesystem::path(PD_ASSETS_DIR) / "templates" / "MainCamera.json"));
    Engine::GameObject& cameraObject = _world.scene.CreateGameObject("Camera");
    const auto triple = [&](const char* key) {
        return glm::vec3(data.at(key).at(0).get<float>(), data.at(key).at(1).get<float>(),
                         data.at(key).at(2).get<float>());
    };
    cameraObject.transform().SetPosition(triple("position"));
    cameraObject.transform().SetEulerAngles(triple("rotation"));
    auto& camera = cameraObject.AddComponent<Engine::Camera>();
    camera.SetFieldOfView(data.at("fieldOfView").get<float>());
    camera.SetFitWidthAspect(data.at("fitWidthAspect").get<float>());

    const glm::ivec2 screens[] = {{1080, 2400}, {1242, 2688}, {1080, 1920}, {540, 960},
                                  {1600, 2560}, {2048, 2732}, {1920, 1080}};
    for (const glm::ivec2 screen : screens) {
        Engine::Camera::SetScreenSize(screen.x, screen.y);
        for (const glm::vec2 entry : {glm::vec2(-0.05f, 0.35f), glm::vec2(-0.05f, 0.8f),
                                      glm::vec2(1.05f, 0.35f), glm::vec2(1.05f, 0.8f)}) {
            Engine::RaycastHit hit;
            ASSERT_TRUE(Engine::Physics::Raycast(camera.ViewportPointToRay(glm::vec3(entry, 0.0f)), hit));
            EXPECT_NE(Engine::NavMeshSurface::Find(hit.point), nullptr)
                << screen.x << "x" << screen.y << " at viewport (" << entry.x << ", " << entry.y << "): ("
                << hit.point.x << ", " << hit.point.z << ")";
        }
    }
    Engine::Camera::SetScreenSize(1080, 1920);
}

struct BadField {
    const char* file;
    const char* pointer;
    std::optional<json> value;  // none: the field is missing
    const char* field;          // as the message must name it
};

void PrintTo(const BadField& c, std::ostream* os) { *os << c.file << c.pointer; }

class BadTemplateField : public DudeTemplatesTest, public ::testing::WithParamInterface<BadField> {};

// Every kind of field the builders read, missing or wrong, in each part: start-up then stops naming the
// file and the field (the program turns this error into exit status 2).
TEST_P(BadTemplateField, FailsNamingFileAndField) {
    const BadField& c = GetParam();
    Write(c.file, c.pointer, c.value);
    try {
        Build(c.file);
        FAIL() << "built with " << c.pointer << " broken";
    } catch (const Engine::TemplateError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr(std::string(c.file) + ".json: " + c.field + ":"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    DudeTemplates, BadTemplateField,
    ::testing::Values(
        BadField{"Dude", "/model/scale", std::nullopt, "model.scale"},
        BadField{"Dude", "/model/segments", 2.5, "model.segments"},
        // Too few for the eyes, which get a quarter of them: this must not reach the mesh maker.
        BadField{"Dude", "/model/sphereSegments", 6, "model.sphereSegments"},
        BadField{"Dude", "/model/body/size", json::array({0.6, 0, 0.5}), "model.body.size"},
        BadField{"Dude", "/model/body/squash", 1, "model.body.squash"},
        BadField{"Dude", "/model/head/offset", "up", "model.head.offset"},
        BadField{"Dude", "/model/eyes/color", "blue", "model.eyes.color"},
        BadField{"Dude", "/model/arms/flatten", std::nullopt, "model.arms.flatten"},
        BadField{"Dude", "/model/arms/flatten/towards", json::array({0, 0, 0}), "model.arms.flatten.towards"},
        BadField{"Dude", "/model/feet/flatten/amount", 1, "model.feet.flatten.amount"},
        BadField{"Dude", "/model/shade", 3, "model.shade"},
        BadField{"Dude", "/collider/radius", 0, "collider.radius"},
        BadField{"Dude", "/agent/updateRotation", "yes", "agent.updateRotation"},
        BadField{"Dude", "/agent/avoidancePriority", 120, "agent.avoidancePriority"},
        BadField{"Dude", "/animatorController", "templates/Animators/Missing.json", "animatorController"},
        BadField{"Dude", "/deathAnimator/curve", 3, "deathAnimator.curve"},
        BadField{"Dude", "/footsteps/effect", std::nullopt, "footsteps.effect"},
        BadField{"Dude", "/deathEffect/anchor", "Model/Tail", "deathEffect.anchor"},
        BadField{"Dude", "/animators", json::array({"Dance"}), "animators"},
        BadField{"Bomb", "/model/radius", -1, "model.radius"},
        BadField{"Bomb", "/model/band/color", 7, "model.band.color"},
        BadField{"Bomb", "/fuse/cord/flatten", std::nullopt, "fuse.cord.flatten"},
        BadField{"Bomb", "/fuse/spark/lifetime", json::array({0.5, 0.2}), "fuse.spark.lifetime"},
        BadField{"Bomb", "/fuse/spark/maxParticles", 0, "fuse.spark.maxParticles"},
        BadField{"Bomb", "/fuse/glow/texture", "textures/fx/none", "fuse.glow.texture"},
        BadField{"Bomb", "/fuse/glow/sizeOverLifetime", json::array({{{"value", 1}}}), "fuse.glow.sizeOverLifetime"},
        BadField{"Bomb", "/scaleCurve", std::nullopt, "scaleCurve"},
        BadField{"Bomb", "/speedMultiplier", "fast", "speedMultiplier"},
        BadField{"Ground", "/size", json::array({23}), "size"},
        BadField{"Ground", "/verticalTolerance", std::nullopt, "verticalTolerance"},
        BadField{"Ground", "/layer", 8, "layer"}));

}  // namespace
