#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/render/Camera.h"
#include "support/TestWorld.h"

using namespace Engine;

TEST(CameraTest, PointConversionsAgreeWithEachOtherAndWithTheProjection) {
    TestWorld world;
    Camera::SetScreenSize(1080, 1920);
    GameObject& go = world.scene.CreateGameObject("camera");
    go.transform().SetPosition({0, 10, -6});
    go.transform().SetEulerAngles({55, 0, 0});  // looking down at the ground
    Camera& cam = go.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), &cam);

    // The centre of the screen looks along forward.
    const Ray centre = cam.ScreenPointToRay({540, 960, 0});
    EXPECT_TRUE(glm::all(glm::epsilonEqual(centre.direction, go.transform().forward(), 1e-4f)));

    const glm::vec3 worldPoints[] = {{0, 0, 0}, {2, 0, 3}, {-3, 1, 1}, {1.5f, -0.5f, 4}};
    for (const glm::vec3& p : worldPoints) {
        const glm::vec3 s = cam.WorldToScreenPoint(p);
        // Back again through the point's depth, and along the ray through that pixel.
        EXPECT_TRUE(glm::all(glm::epsilonEqual(cam.ScreenToWorldPoint(s), p, 1e-3f)));
        const Ray r = cam.ScreenPointToRay({s.x, s.y, 0});
        const glm::vec3 toP = glm::normalize(p - r.origin);
        EXPECT_GT(glm::dot(toP, r.direction), 0.99999f);
        // The GL projection puts it at the same place in clip space.
        const glm::vec4 clip = cam.viewProjectionMatrix() * glm::vec4(p, 1);
        EXPECT_NEAR((clip.x / clip.w) * 0.5f + 0.5f, s.x / 1080.0f, 1e-4f);
        EXPECT_NEAR((clip.y / clip.w) * 0.5f + 0.5f, s.y / 1920.0f, 1e-4f);
    }
    // +X of the world is to the right on screen for an unrotated camera.
    go.transform().SetEulerAngles({0, 0, 0});
    go.transform().SetPosition({0, 0, 0});
    EXPECT_GT(cam.WorldToViewportPoint({1, 0, 5}).x, 0.5f);
    EXPECT_GT(cam.WorldToViewportPoint({0, 1, 5}).y, 0.5f);
}
