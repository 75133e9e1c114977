#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchContext.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/headless/HeadlessGraphicsContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "foundation/PaintingsConfig.h"
#include "game/paintings/AnimatedBrush.h"
#include "game/paintings/CanvasAnimation.h"
#include "game/paintings/CreateCanvasParameters.h"
#include "game/paintings/Painter.h"
#include "game/paintings/Painting.h"
#include "game/paintings/PaintingCanvas.h"
#include "game/paintings/PaintingLoader.h"

using namespace CoreMechanic::Paintings;
using Engine::Color;

namespace {

constexpr double FrameSeconds = 1.0 / 60.0;

// PD_ASSETS_DIR in the environment wins over the folder the build was configured with.
std::filesystem::path AssetsDir() {
    const char* env = std::getenv("PD_ASSETS_DIR");
    return env != nullptr ? std::filesystem::path(env) : std::filesystem::path(PD_DEFAULT_ASSETS);
}

// The configured painting that costs most to paint through: the most blobs, then the largest mask.
// Returns its index in `paintings`.
size_t Largest(const std::vector<std::unique_ptr<Painting>>& paintings) {
    auto weight = [](const Painting& p) {
        const glm::ivec2 size = p.MaskSize();
        return std::make_pair(p.Blobs().size(), static_cast<long long>(size.x) * size.y);
    };
    size_t best = 0;
    for (size_t i = 1; i < paintings.size(); ++i) {
        if (weight(*paintings[i]) > weight(*paintings[best])) {
            best = i;
        }
    }
    return best;
}

// One headless context for the run, with a painter, the largest shipped painting and its canvas. Members
// go in reverse order, so every GL object goes before the context.
struct PainterBench {
    Engine::HeadlessGraphicsContext* context = nullptr;
    std::unique_ptr<Painter> painter;
    std::unique_ptr<Painting> painting;
    std::unique_ptr<PaintingCanvas> canvas;
    std::string paintingName;
    float paintTime = 0.0f;
    double createCanvasMs = 0.0;
    std::string error;

    PainterBench() {
        try {
            context = &BenchContext();
            const std::filesystem::path assets = AssetsDir();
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
            std::vector<std::unique_ptr<Painting>> all = PaintingLoader(assets / "paintings").LoadAll(config);
            if (all.empty()) {
                error = "the configuration lists no painting";
                return;
            }
            const size_t largest = Largest(all);
            paintingName = config.PaintingNames()[largest];
            painting = std::move(all[largest]);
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
    const std::vector<Blob>& blobs = b.painting->Blobs();
    const std::vector<Color>& palette = b.painting->ActivePalette();
    for (size_t i = 0; i < blobs.size(); ++i) {
        const Blob& blob = blobs[i];
        // A palette colour, as a dude would bring; a painting without a palette takes its mask colours.
        const Color& target =
            palette.empty() ? blobs[(i + 1) % blobs.size()].MaskColor() : palette[(i + 3) % palette.size()];
        CanvasAnimation& animation =
            b.painter->PaintBlob(*b.canvas, blob.MaskColor(), target, blob.CenterPosition(), b.paintTime);
        while (animation.MoveNext()) {
            Engine::Time::BeginFrame(FrameSeconds);
        }
    }
    Engine::Graphics::Finish();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    Brushes::AnimatedBrush::SetBoundedPasses(true);
    return elapsed;
}

// Paints everything both ways and compares the canvases, so that the ratio compares equal work. Empty when
// they match, else what differs. Also warms up: shaders and the mask reach the GPU here, not in a timing.
std::string CheckSamePixels(PainterBench& b) {
    PaintEveryBlob(b, true);
    const std::vector<Color> bounded = b.canvas->ColorTexture().ReadPixels();
    PaintEveryBlob(b, false);
    const std::vector<Color> full = b.canvas->ColorTexture().ReadPixels();
    if (bounded.size() != full.size()) {
        return "the read-backs differ in size";
    }
    size_t differing = 0;
    size_t first = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        if (!(bounded[i] == full[i])) {
            first = differing == 0 ? i : first;
            ++differing;
        }
    }
    if (differing == 0) {
        return {};
    }
    const int width = b.canvas->ColorTexture().width();
    const Color& x = bounded[first];
    const Color& y = full[first];
    return "bounded and full-canvas passes differ in " + std::to_string(differing) + " pixels, first at (" +
           std::to_string(static_cast<int>(first) % width) + ", " +
           std::to_string(static_cast<int>(first) / width) + "): (" + std::to_string(x.r) + ", " +
           std::to_string(x.g) + ", " + std::to_string(x.b) + ", " + std::to_string(x.a) + ") against (" +
           std::to_string(y.r) + ", " + std::to_string(y.g) + ", " + std::to_string(y.b) + ", " +
           std::to_string(y.a) + ")";
}

}  // namespace

// Every blob of the largest shipped painting, with bounded passes (each step draws only what its blob and
// focus area can cover) against full-canvas passes, alternating in one loop so that the ratio is measured
// side by side. Real time: llvmpipe rasterises on its own threads.
static void BM_PainterPaintEveryBlob(benchmark::State& state) {
    PainterBench& b = Bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    static const std::string mismatch = CheckSamePixels(b);
    if (!mismatch.empty()) {
        state.SkipWithError(mismatch.c_str());
        return;
    }
    const glm::ivec2 size = b.painting->MaskSize();
    state.SetLabel(b.paintingName + ", " + std::string(Engine::ToString(PaintingCanvas::TextureFormat())) +
                   " " + std::to_string(size.x) + "x" + std::to_string(size.y) + ", " +
                   std::to_string(b.painting->Blobs().size()) + " blobs");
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
