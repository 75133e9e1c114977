#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/math/Color.h"
#include "engine/platform/headless/HeadlessGraphicsContext.h"
#include "engine/render/Color32.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"

// One headless GL context for the whole test executable (made before the first test, gone after the last).
class RenderEnvironment : public ::testing::Environment {
public:
    static constexpr int ScreenWidth = 64;
    static constexpr int ScreenHeight = 48;

    void SetUp() override;
    void TearDown() override;
    static Engine::HeadlessGraphicsContext* context() { return s_context.get(); }
    static const std::string& failure() { return s_failure; }

private:
    static inline std::unique_ptr<Engine::HeadlessGraphicsContext> s_context;
    static inline std::string s_failure;
};

// Each test starts with the default framebuffer as target, no global properties and zeroed stats; files it
// writes go to a directory of its own, removed afterwards.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(RenderEnvironment::context(), nullptr) << RenderEnvironment::failure();
        Engine::Shader::ClearGlobalProperties();
        Engine::Graphics::SetRenderTarget(nullptr);
        Engine::Graphics::ResetStats();
    }
    void TearDown() override {
        if (!_dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(_dir, ec);
        }
    }

    const std::filesystem::path& TempDir() {
        if (_dir.empty()) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->test_suite_name()) + "_" + info->name();
            for (char& c : name) {
                c = c == '/' ? '_' : c;  // parameterised tests have slashes in their names
            }
            _dir = std::filesystem::temp_directory_path() / ("pd_render_" + name);
            std::filesystem::create_directories(_dir);
        }
        return _dir;
    }

    static void Fill(Engine::RenderTexture* target, const Engine::Color& color) {
        Engine::Graphics::SetRenderTarget(target);
        Engine::Graphics::Clear(color);
    }

private:
    std::filesystem::path _dir;
};
