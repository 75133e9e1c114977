/*
 * Creates the headless context and sets the shader path before the first test, and drops the
 * context after the last.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsError.h"

using namespace Engine;

void RenderEnvironment::SetUp() {
    try {
        s_context = std::make_unique<HeadlessGraphicsContext>(ScreenWidth, ScreenHeight);
        Shader::SetSearchPath(std::filesystem::path(PD_ASSETS_DIR) / "shaders");
        std::printf("render tests on: %s\n", s_context->description().c_str());
    } catch (const GraphicsError& e) {
        // Kept as text so that tests can fail with the reason.
        s_failure = e.what();
    }
}

void RenderEnvironment::TearDown() {
    s_context.reset();
}

namespace {
// Registered during static initialisation; GoogleTest takes ownership of the object and deletes
// it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new RenderEnvironment);
}  // namespace
