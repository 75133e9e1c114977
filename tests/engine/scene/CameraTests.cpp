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

// A portrait camera fitted to 9:16: narrower screens keep the width it sees at 9:16 and see more above and
// below; 9:16 itself and anything wider keep the vertical field of view.
TEST(CameraTest, FitWidthAspectWidensTheViewOnNarrowerScreensOnly) {
    TestWorld world;
    GameObject& go = world.scene.CreateGameObject("camera");
    go.transform().SetPosition({0, 10, -6});
    go.transform().SetEulerAngles({55, 0, 0});
    Camera& cam = go.AddComponent<Camera>();
    cam.SetFieldOfView(50);
    cam.SetFitWidthAspect(9.0f / 16.0f);
    Camera::SetScreenSize(1080, 1920);
    const glm::vec3 rightEdge = cam.ViewportToWorldPoint({1, 0.5f, 10});
    const glm::vec3 topEdge = cam.ViewportToWorldPoint({0.5f, 1, 10});

    struct Case {
        int width, height;
        bool narrower;
    };
    for (const Case c : {Case{1242, 2688, true}, Case{720, 1600, true}, Case{1080, 1920, false},
                         Case{2048, 2732, false}, Case{1920, 1080, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Camera::SetScreenSize(c.width, c.height);
        const glm::vec3 edge = cam.WorldToViewportPoint(rightEdge);
        const glm::vec3 top = cam.WorldToViewportPoint(topEdge);
        if (c.narrower) {
            EXPECT_NEAR(edge.x, 1.0f, 1e-4f);
            EXPECT_LT(top.y, 0.99f);
        } else {
            EXPECT_NEAR(top.y, 1.0f, 1e-4f);
        }
        // Drawing, rays and point conversions all use the widened view.
        const glm::vec4 clip = cam.viewProjectionMatrix() * glm::vec4(rightEdge, 1);
        EXPECT_NEAR((clip.x / clip.w) * 0.5f + 0.5f, edge.x, 1e-4f);
        EXPECT_NEAR((clip.y / clip.w) * 0.5f + 0.5f, edge.y, 1e-4f);
        const Ray ray = cam.ViewportPointToRay({edge.x, edge.y, 0});
        EXPECT_GT(glm::dot(glm::normalize(rightEdge - ray.origin), ray.direction), 0.99999f);
    }

    // Without the fit a tall phone loses the sides.
    cam.SetFitWidthAspect(0);
    Camera::SetScreenSize(1242, 2688);
    EXPECT_GT(cam.WorldToViewportPoint(rightEdge).x, 1.05f);
    EXPECT_NEAR(cam.WorldToViewportPoint(topEdge).y, 1.0f, 1e-4f);
    Camera::SetScreenSize(1080, 1920);
}
