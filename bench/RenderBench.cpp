#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchContext.h"
#include "engine/platform/headless/HeadlessGraphicsContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsError.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

using namespace Engine;

namespace {

constexpr int CanvasWidth = 1024;
constexpr int CanvasHeight = 2048;
const Rect Blob(448, 960, 128, 128);  // the bounding box of the painted region

// One headless context for the whole run, with a canvas, a mask and a painting-like material. Members are
// destroyed in reverse order, so every GL object goes before the context.
struct RenderBench {
    HeadlessGraphicsContext* context = nullptr;
    std::unique_ptr<RenderTexture> canvas;
    std::unique_ptr<Texture2D> mask;
    std::unique_ptr<Material> paint;
    std::string error;
    TextureFormat format = TextureFormat::None;

    RenderBench() {
        try {
            context = &BenchContext();
            const char* env = std::getenv("PD_ASSETS_DIR");
            std::filesystem::path assets =
                env != nullptr ? std::filesystem::path(env)
                               : std::filesystem::path(__FILE__).parent_path().parent_path() / "assets";
            Shader::SetSearchPath(assets / "shaders");
            format = GraphicsDevice::FirstSupported(
                {TextureFormat::RGBA32F, TextureFormat::RGBA32UI, TextureFormat::RGBA32I,
                 TextureFormat::RGBA16_SNorm, TextureFormat::RGBA16_UNorm, TextureFormat::RGBA16F,
                 TextureFormat::RGBA8, TextureFormat::RGBA8_SRGB, TextureFormat::RGBA8UI,
                 TextureFormat::RGBA8I},
                FormatUsage::Render | FormatUsage::ReadBack | FormatUsage::Sample | FormatUsage::Blend);
            canvas = std::make_unique<RenderTexture>(CanvasWidth, CanvasHeight, 0, format);
            // Mask: the blob is one colour, the rest a pattern of others, so the pass rejects most pixels
            // of the full canvas as a real painting does.
            mask = std::make_unique<Texture2D>(CanvasWidth, CanvasHeight, TextureFormat::RGBA8, false);
            mask->SetFilterMode(FilterMode::Point);
            std::vector<Color32> pixels(static_cast<size_t>(CanvasWidth) * CanvasHeight);
            for (int y = 0; y < CanvasHeight; ++y) {
                for (int x = 0; x < CanvasWidth; ++x) {
                    bool inBlob = Blob.Contains(glm::vec2(x + 0.5f, y + 0.5f));
                    pixels[static_cast<size_t>(y) * CanvasWidth + x] =
                        inBlob ? Color32(255, 0, 0, 255)
                               : Color32(0, static_cast<uint8_t>((x / 64) * 16),
                                         static_cast<uint8_t>((y / 64) * 8), 255);
                }
            }
            mask->SetPixels32(pixels);
            mask->Apply();
            paint = std::make_unique<Material>(Shader::Find("Test/MaskFill"));
            paint->SetTexture("_MaskTex", mask.get());
            paint->SetColor("_MaskColor", Color(1, 0, 0, 1));
            paint->SetColor(Color(0.2f, 0.6f, 0.3f, 1.0f));
            Graphics::SetRenderTarget(canvas.get());
            Graphics::Clear(Color::White());
        } catch (const GraphicsError& e) {
            error = e.what();
        }
    }
};

RenderBench& Bench() {
    static RenderBench bench;
    return bench;
}

void FullPass(RenderBench& b) {
    Graphics::Blit(nullptr, b.canvas.get(), b.paint.get(), 0);
    Graphics::Finish();
}

void BoundedPass(RenderBench& b) {
    Graphics::Blit(nullptr, b.canvas.get(), b.paint.get(), 0, Blob);
    Graphics::Finish();
}

bool Ready(benchmark::State& state, RenderBench& b) {
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return false;
    }
    state.SetLabel(std::string(ToString(b.format)) + " " + std::to_string(CanvasWidth) + "x" +
                   std::to_string(CanvasHeight));
    return true;
}

}  // namespace

// The painting pass over the whole canvas, as if nothing knew where the blob is.
static void BM_FullCanvasPass(benchmark::State& state) {
    RenderBench& b = Bench();
    if (!Ready(state, b)) {
        return;
    }
    for (auto _ : state) {
        FullPass(b);
    }
}
BENCHMARK(BM_FullCanvasPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same pass limited to the blob's 128x128 bounding box.
static void BM_BoundedPass(benchmark::State& state) {
    RenderBench& b = Bench();
    if (!Ready(state, b)) {
        return;
    }
    for (auto _ : state) {
        BoundedPass(b);
    }
}
BENCHMARK(BM_BoundedPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both, alternating in one loop, so the ratio is measured side by side under the same conditions. Real
// time throughout: llvmpipe rasterises on its own threads.
static void BM_FullVsBoundedPass(benchmark::State& state) {
    RenderBench& b = Bench();
    if (!Ready(state, b)) {
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration full{};
    Clock::duration bounded{};
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        FullPass(b);
        Clock::time_point t1 = Clock::now();
        BoundedPass(b);
        Clock::time_point t2 = Clock::now();
        full += t1 - t0;
        bounded += t2 - t1;
    }
    double fullUs = std::chrono::duration<double, std::micro>(full).count();
    double boundedUs = std::chrono::duration<double, std::micro>(bounded).count();
    auto n = static_cast<double>(state.iterations());
    state.counters["full_us"] = fullUs / n;
    state.counters["bounded_us"] = boundedUs / n;
    state.counters["full_over_bounded"] = boundedUs > 0 ? fullUs / boundedUs : 0.0;
}
BENCHMARK(BM_FullVsBoundedPass)->Unit(benchmark::kMillisecond)->UseRealTime();
