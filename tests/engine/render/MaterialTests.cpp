/*
 * Shows that a material whose colour was not set starts out white, both as a property and in the
 * pixels a fill draws.
 */
#include "RenderFixture.h"

#include "engine/render/Material.h"

using namespace Engine;

using MaterialTest = RenderTest;

TEST_F(MaterialTest, MainColourStartsWhite) {
    Material toon(Shader::Find("Toon"));
    EXPECT_EQ(toon.color(), Color::White());
    // A fresh fill material draws white, not transparent black.
    Material fill(Shader::Find("Hidden/Color"));
    RenderTexture target(4, 4);
    Graphics::Blit(nullptr, &target, &fill);
    EXPECT_EQ(Graphics::ReadPixels32(&target, Rect(0, 0, 4, 4))[5], Color32(255, 255, 255, 255));
}
