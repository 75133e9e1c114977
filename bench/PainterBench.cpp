#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "bench/BenchContext.h"
#include "engine/platform/headless/HeadlessGraphicsContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "foundation/PaintingsConfig.h"
#include "game/paintings/AnimatedBrush.h"
#include "game/paintings/CanvasAnimation.h"
#include "game/paintings/CreateCanvasParameters.h"
#include "game/paintings/Painter.h"
#include "game/paintings/Painting.h"
#include "game/paintings/PaintingCanvas.h"

using namespace CoreMechanic::Paintings;
using Engine::Color;

namespace {

constexpr int MaskWidth = 1024;
constexpr int MaskHeight = 2048;
constexpr int RegionCount = 25;
constexpr double FrameSeconds = 1.0 / 60.0;
constexpr float LineHalfWidth = 5.0f;  // outlines of about 10 mask pixels, as the shipped art has

// A painting like the largest shipped one: 25 regions (the cells around 25 fixed seed points) parted by
// lines of alpha 0, each with a blob at its seed.
std::unique_ptr<Painting> MakePainting() {
    uint32_t state = 20240611u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    std::vector<glm::vec2> seeds;
    std::vector<Color> colors;
    std::vector<Blob> blobs;
    for (int i = 0; i < RegionCount; ++i) {
        // Jittered 5 x 5 grid: every cell has a seed well inside it.
        const glm::vec2 seed((static_cast<float>(i % 5) + 0.2f + 0.6f * next()) / 5.0f,
                             (static_cast<float>(i / 5) + 0.2f + 0.6f * next()) / 5.0f);
        const Color color(static_cast<float>(i % 5) / 4.0f, static_cast<float>(i / 5) / 4.0f, 0.6f, 1.0f);
        seeds.push_back(seed * glm::vec2(MaskWidth, MaskHeight));
        colors.push_back(color);
        blobs.emplace_back(color, seed, 1.0f / RegionCount, 40.0f);
    }
    std::vector<Engine::Color32> pixels(static_cast<size_t>(MaskWidth) * MaskHeight);
    for (int y = 0; y < MaskHeight; ++y) {
        for (int x = 0; x < MaskWidth; ++x) {
            const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            float nearest = 1e30f;
            float second = 1e30f;
            int owner = 0;
            for (int i = 0; i < RegionCount; ++i) {
                const float d = std::hypot(p.x - seeds[i].x, p.y - seeds[i].y);
                if (d < nearest) {
                    second = nearest;
                    nearest = d;
                    owner = i;
                } else if (d < second) {
                    second = d;
                }
            }
            // The distance to the cell border is (second - nearest) / 2 when the seeds are close to each
            // other, a good enough estimate for a line.
            const bool line = (second - nearest) * 0.5f < LineHalfWidth;
            pixels[static_cast<size_t>(y) * MaskWidth + x] =
                line ? Engine::Color32(0, 0, 0, 0) : Engine::Color32::FromColor(colors[owner]);
        }
    }
    auto mask = std::make_unique<Engine::Texture2D>(MaskWidth, MaskHeight);
    mask->SetPixels32(pixels);
    return std::make_unique<Painting>(std::move(mask), std::make_unique<Engine::Texture2D>(1, 1), nullptr,
                                      colors, blobs, BehaviourOverrides::Default, std::vector<Modifier>{}, 1);
}

// One headless context for the run, with a painter, the painting and its canvas. Members go in reverse
// order, so every GL object goes before the context.
struct PainterBench {
    Engine::HeadlessGraphicsContext* context = nullptr;
    std::unique_ptr<Painter> painter;
    std::unique_ptr<Painting> painting;
    std::unique_ptr<PaintingCanvas> canvas;
    float paintTime = 0.0f;
    double createCanvasMs = 0.0;
    std::string error;

    PainterBench() {
        try {
            context = &BenchContext();
            const char* env = std::getenv("PD_ASSETS_DIR");
            const std::filesystem::path assets =
                env != nullptr ? std::filesystem::path(env)
                               : std::filesystem::path(__FILE__).parent_path().parent_path() / "assets";
            Engine::Shader::SetSearchPath(assets / "shaders");
            Engine::Application::SetAssetsPath(assets.string());
            using Engine::Shader;
            painter = std::make_unique<Painter>(
                PainterShaders(Shader::Find("Painting/Color"), Shader::Find("Painting/Clear"),
                               Shader::Find("Painting/Animated"), Shader::Find("Painting/AnimatedAll"),
                               Shader::Find("Painting/Highlight")));
            const auto config =
                Configs::PaintingsConfig::Load(assets / "configs" / Configs::PaintingsConfig::FileName);
            painter->Construct(config);
            paintTime = config.PaintTime();
            painting = MakePainting();
            // A new canvas looks up the regions of its painting's mask for the bounded passes.
            const auto t0 = std::chrono::steady_clock::now();
            canvas = painter->CreateCanvas(CreateCanvasParameters(*painting));
            Engine::Graphics::Finish();
            createCanvasMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
};

PainterBench& Bench() {
    static PainterBench bench;
    return bench;
}

// Paints every blob once, each with its own animation stepped at 60 frames a second until it ends (about
// 37 passes a blob at the configured paint time). Returns the wall time, GPU work included.
std::chrono::steady_clock::duration PaintEveryBlob(PainterBench& b, bool bounded) {
    Brushes::AnimatedBrush::SetBoundedPasses(bounded);
    b.painter->ErasePaint(*b.canvas);
    Engine::Graphics::Finish();
    Engine::Time::Reset();
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Color>& palette = b.painting->ActivePalette();
    for (size_t i = 0; i < b.painting->Blobs().size(); ++i) {
        const Blob& blob = b.painting->Blobs()[i];
        CanvasAnimation& animation =
            b.painter->PaintBlob(*b.canvas, blob.MaskColor(), palette[(i + 3) % palette.size()],
                                 blob.CenterPosition(), b.paintTime);
        while (animation.MoveNext()) {
            Engine::Time::BeginFrame(FrameSeconds);
        }
    }
    Engine::Graphics::Finish();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    Brushes::AnimatedBrush::SetBoundedPasses(true);
    return elapsed;
}

}  // namespace

// Bounded passes (each step draws only what its blob and focus area can cover) against full-canvas passes,
// alternating in one loop so that the ratio is measured side by side. Real time: llvmpipe rasterises on
// its own threads.
static void BM_PainterPaintEveryBlob(benchmark::State& state) {
    PainterBench& b = Bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    state.SetLabel(std::string(Engine::ToString(PaintingCanvas::TextureFormat())) + " " +
                   std::to_string(MaskWidth) + "x" + std::to_string(MaskHeight) + ", " +
                   std::to_string(RegionCount) + " blobs");
    std::chrono::steady_clock::duration full{};
    std::chrono::steady_clock::duration bounded{};
    int passes = 0;
    for (auto _ : state) {
        Engine::Graphics::ResetStats();
        bounded += PaintEveryBlob(b, true);
        passes = Engine::Graphics::stats().passes;
        full += PaintEveryBlob(b, false);
    }
    const double n = static_cast<double>(state.iterations());
    const double fullMs = std::chrono::duration<double, std::milli>(full).count() / n;
    const double boundedMs = std::chrono::duration<double, std::milli>(bounded).count() / n;
    state.counters["bounded_ms"] = boundedMs;
    state.counters["full_ms"] = fullMs;
    state.counters["full_over_bounded"] = boundedMs > 0.0 ? fullMs / boundedMs : 0.0;
    state.counters["passes"] = passes;
    state.counters["create_canvas_ms"] = b.createCanvasMs;
}
BENCHMARK(BM_PainterPaintEveryBlob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
