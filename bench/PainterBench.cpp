#include <benchmark/benchmark.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchContext.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/headless/HeadlessGraphicsContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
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
    std::vector<std::string> paintingNames;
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
            paintingNames = config.PaintingNames();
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

struct Run {
    std::chrono::steady_clock::duration wall{};
    uint64_t pixels = 0;  // canvas pixels the steps' passes covered
};

// Steps `animation` at 60 frames a second until it ends.
void StepToTheEnd(CanvasAnimation& animation) {
    while (animation.MoveNext()) {
        Engine::Time::BeginFrame(FrameSeconds);
    }
}

// Runs `paint` with bounded or full passes from time 0: its wall time, GPU work included, and the pixels
// its passes covered.
template <class Paint>
Run Measure(bool bounded, Paint&& paint) {
    Brushes::AnimatedBrush::SetBoundedPasses(bounded);
    Engine::Time::Reset();
    Brushes::AnimatedBrush::ResetShadedPixels();
    const auto start = std::chrono::steady_clock::now();
    paint();
    Engine::Graphics::Finish();
    Run run{std::chrono::steady_clock::now() - start, Brushes::AnimatedBrush::ShadedPixels()};
    Brushes::AnimatedBrush::SetBoundedPasses(true);
    return run;
}

// Paints every blob of `painting` once on `canvas`, each with its own animation stepped at 60 frames a second
// until it ends (about 37 passes a blob at the configured paint time).
Run PaintEveryBlob(Painter& painter, PaintingCanvas& canvas, const Painting& painting, float paintTime,
                   bool bounded) {
    painter.ErasePaint(canvas);
    Engine::Graphics::Finish();
    return Measure(bounded, [&] {
        const std::vector<Blob>& blobs = painting.Blobs();
        const std::vector<Color>& palette = painting.ActivePalette();
        for (size_t i = 0; i < blobs.size(); ++i) {
            const Blob& blob = blobs[i];
            // A palette colour, as a dude would bring; a painting without a palette takes its mask colours.
            const Color& target =
                palette.empty() ? blobs[(i + 1) % blobs.size()].MaskColor() : palette[(i + 3) % palette.size()];
            StepToTheEnd(painter.PaintBlob(canvas, blob.MaskColor(), target, blob.CenterPosition(), paintTime));
        }
    });
}

Run PaintEveryBlob(PainterBench& b, bool bounded) {
    return PaintEveryBlob(*b.painter, *b.canvas, *b.painting, b.paintTime, bounded);
}

// Where two read-backs of one canvas differ; empty when they do not.
std::string Difference(const std::vector<Color>& bounded, const std::vector<Color>& full, int width) {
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
    const Color& x = bounded[first];
    const Color& y = full[first];
    return "bounded and full-canvas passes differ in " + std::to_string(differing) + " pixels, first at (" +
           std::to_string(static_cast<int>(first) % width) + ", " +
           std::to_string(static_cast<int>(first) / width) + "): (" + std::to_string(x.r) + ", " +
           std::to_string(x.g) + ", " + std::to_string(x.b) + ", " + std::to_string(x.a) + ") against (" +
           std::to_string(y.r) + ", " + std::to_string(y.g) + ", " + std::to_string(y.b) + ", " +
           std::to_string(y.a) + ")";
}

// Paints everything both ways and compares the canvases, so that the ratio compares equal work. Empty when
// they match, else what differs. Also warms up: shaders and the mask reach the GPU here, not in a timing.
std::string CheckSamePixels(PainterBench& b) {
    PaintEveryBlob(b, true);
    const std::vector<Color> bounded = b.canvas->ColorTexture().ReadPixels();
    PaintEveryBlob(b, false);
    return Difference(bounded, b.canvas->ColorTexture().ReadPixels(), b.canvas->ColorTexture().width());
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
    uint64_t boundedPixels = 0;
    uint64_t fullPixels = 0;
    for (auto _ : state) {
        Engine::Graphics::ResetStats();
        const Run boundedRun = PaintEveryBlob(b, true);
        passes = Engine::Graphics::stats().passes;
        const Run fullRun = PaintEveryBlob(b, false);
        bounded += boundedRun.wall;
        full += fullRun.wall;
        boundedPixels = boundedRun.pixels;
        fullPixels = fullRun.pixels;
    }
    const double n = static_cast<double>(state.iterations());
    const double fullMs = std::chrono::duration<double, std::milli>(full).count() / n;
    const double boundedMs = std::chrono::duration<double, std::milli>(bounded).count() / n;
    state.counters["bounded_ms"] = boundedMs;
    state.counters["full_ms"] = fullMs;
    state.counters["full_over_bounded"] = boundedMs > 0.0 ? fullMs / boundedMs : 0.0;
    state.counters["passes"] = passes;
    state.counters["bounded_px"] = static_cast<double>(boundedPixels);
    state.counters["full_px"] = static_cast<double>(fullPixels);
    state.counters["px_full_over_bounded"] =
        boundedPixels > 0 ? static_cast<double>(fullPixels) / static_cast<double>(boundedPixels) : 0.0;
    state.counters["create_canvas_ms"] = b.createCanvasMs;
}
BENCHMARK(BM_PainterPaintEveryBlob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

namespace {

// Canvas pixels the paint passes of one painting cover, bounded and full: every blob painted as in
// BM_PainterPaintEveryBlob, then the wash of a completed level. The exact figures are the pixels a pass could
// change at all, the ceiling of any cover: those of the region whose centres lie within the focus disc's
// largest radius (noise aside), summed over the steps.
struct PixelCounts {
    uint64_t blobBounded = 0;
    uint64_t blobFull = 0;
    uint64_t blobExact = 0;
    uint64_t washBounded = 0;
    uint64_t washFull = 0;
    uint64_t washExact = 0;
    uint64_t boundedSteps = 0;  // steps of the bounded paints and wash that drew something
    uint64_t boundedDraws = 0;  // the draws they made
    int mostDraws = 0;          // in one step
    std::string error;
};

double Ratio(uint64_t full, uint64_t bounded) {
    return bounded > 0 ? static_cast<double>(full) / static_cast<double>(bounded) : 0.0;
}

// Steps an animation on a canvas with bounded passes and its twin on another with full ones side by side at
// 60 frames a second, and after every step marks on the GPU (Test/CanvasDiff, 4 x 4 blocks, min blending)
// where the two canvases differ, with the first step at which they did.
class Lockstep {
public:
    static constexpr float NoDifference = 1e9f;

    Lockstep(PaintingCanvas& bounded, PaintingCanvas& full)
        : _bounded(bounded),
          _full(full),
          _diff((bounded.ColorTexture().width() + 3) / 4, (bounded.ColorTexture().height() + 3) / 4, 0,
                Engine::TextureFormat::RGBA32F),
          _material(Engine::Shader::Find("Test/CanvasDiff")) {
        _material.SetTexture("_Bounded", &bounded.ColorTexture());
        _material.SetTexture("_Full", &full.ColorTexture());
        Engine::Graphics::SetRenderTarget(&_diff);
        Engine::Graphics::Clear(Color(NoDifference, NoDifference, NoDifference, NoDifference));
        Engine::Time::Reset();
    }

    // `start` makes the same animation on a canvas; `what` names it in the error. The pixels each side's
    // passes covered go to `bounded` and `full`, and the `progress` of each step to `steps`.
    template <class Start>
    void Play(const std::string& what, Start&& start, uint64_t& bounded, uint64_t& full,
              std::vector<float>& steps, PixelCounts& counts) {
        _names.push_back(what);
        CanvasAnimation& b = start(_bounded);
        CanvasAnimation& f = start(_full);
        for (bool running = true; running;) {
            Brushes::AnimatedBrush::SetBoundedPasses(true);
            Brushes::AnimatedBrush::ResetShadedPixels();
            const int blits = Engine::Graphics::stats().blits;
            running = b.MoveNext();
            const int draws = Engine::Graphics::stats().blits - blits;
            bounded += Brushes::AnimatedBrush::ShadedPixels();
            Brushes::AnimatedBrush::SetBoundedPasses(false);
            Brushes::AnimatedBrush::ResetShadedPixels();
            const bool fullRunning = f.MoveNext();
            full += Brushes::AnimatedBrush::ShadedPixels();
            Brushes::AnimatedBrush::SetBoundedPasses(true);
            if (fullRunning != running) {
                _mismatch = what + ": the full-canvas twin ended at another step";
            }
            if (Brushes::AnimatedBrush::ShadedPixels() > 0) {  // a step that drew (not the first)
                steps.push_back(b.Current() != nullptr ? b.Current()->Current() : 1.0f);
                counts.boundedSteps += draws > 0 ? 1 : 0;
                counts.boundedDraws += static_cast<uint64_t>(draws);
                counts.mostDraws = std::max(counts.mostDraws, draws);
                _material.SetFloat("_Code", static_cast<float>(++_step));
                _stepNames.push_back(_names.size() - 1);
                Engine::Graphics::Blit(nullptr, &_diff, &_material);
            }
            Engine::Time::BeginFrame(FrameSeconds);
        }
    }

    // Empty when the canvases never differed; else where and when they first did.
    std::string Differences() const {
        if (!_mismatch.empty()) {
            return _mismatch;
        }
        const std::vector<Color> codes = _diff.ReadPixels();
        size_t count = 0;
        size_t first = 0;
        for (size_t i = 0; i < codes.size(); ++i) {
            if (codes[i].r < NoDifference) {
                first = count == 0 || codes[i].r < codes[first].r ? i : first;
                ++count;
            }
        }
        if (count == 0) {
            return {};
        }
        const int step = static_cast<int>(codes[first].r);
        return "bounded and full-canvas passes differ in " + std::to_string(count) +
               " blocks of 4 x 4 pixels; the first at (" +
               std::to_string(static_cast<int>(first) % _diff.width() * 4) + ", " +
               std::to_string(static_cast<int>(first) / _diff.width() * 4) + "), in " +
               _names[_stepNames[static_cast<size_t>(step - 1)]];
    }

private:
    PaintingCanvas& _bounded;
    PaintingCanvas& _full;
    Engine::RenderTexture _diff;
    Engine::Material _material;
    std::vector<std::string> _names;
    std::vector<size_t> _stepNames;  // by step code - 1, the animation it belongs to
    int _step = 0;
    std::string _mismatch;
};

// Canvas pixels of `painting`'s mask whose texel `maskColor` picks (the shaders' test: RGBA distance below
// the colour tolerance; every pixel for a null colour), as runs [x0, x1) of row y.
struct Run1 {
    int y, x0, x1;
};
std::vector<Run1> MatchingRuns(const Engine::Texture2D& mask, const Color* maskColor) {
    std::vector<Run1> runs;
    for (int y = 0; y < mask.height(); ++y) {
        int start = -1;
        for (int x = 0; x <= mask.width(); ++x) {
            bool in = false;
            if (x < mask.width()) {
                if (maskColor == nullptr) {
                    in = true;
                } else {
                    const Color c = mask.GetPixel(x, y);
                    const double dr = double(c.r) - maskColor->r, dg = double(c.g) - maskColor->g;
                    const double db = double(c.b) - maskColor->b, da = double(c.a) - maskColor->a;
                    in = std::sqrt(dr * dr + dg * dg + db * db + da * da) < 0.01;
                }
            }
            if (in && start < 0) {
                start = x;
            } else if (!in && start >= 0) {
                runs.push_back({y, start, x});
                start = -1;
            }
        }
    }
    return runs;
}

// Of `runs`, the pixels whose centres lie within the largest focus disc at each of `steps` (all at 1).
uint64_t ExactPixels(const std::vector<Run1>& runs, glm::vec2 canvasSize, glm::vec2 origin,
                     const std::vector<float>& steps) {
    const glm::vec2 center = origin * canvasSize;
    const double farthest = glm::length(glm::max(center, canvasSize - center));
    uint64_t total = 0;
    for (const float p : steps) {
        const double r = p >= 1.0f ? 1e30 : double(p) * p * farthest;
        for (const Run1& run : runs) {
            const double dy = run.y + 0.5 - center.y;
            if (std::abs(dy) > r) {
                continue;
            }
            const double half = std::sqrt(r * r - dy * dy);
            // Whole x with |x + 0.5 - cx| <= half.
            const double lo = std::max<double>(run.x0, std::ceil(center.x - half - 0.5));
            const double hi = std::min<double>(run.x1 - 1, std::floor(center.x + half - 0.5));
            total += hi >= lo ? static_cast<uint64_t>(hi - lo + 1) : 0;
        }
    }
    return total;
}

// Measured once per painting and kept, so that the total row reuses the rows before it.
const PixelCounts& Counts(PainterBench& b, const std::string& name) {
    static std::map<std::string, PixelCounts> measured;
    auto found = measured.find(name);
    if (found != measured.end()) {
        return found->second;
    }
    PixelCounts counts;
    try {
        const std::unique_ptr<Painting> painting = PaintingLoader(AssetsDir() / "paintings").Load(name);
        const std::unique_ptr<PaintingCanvas> bounded =
            b.painter->CreateCanvas(CreateCanvasParameters(*painting));
        const std::unique_ptr<PaintingCanvas> full =
            b.painter->CreateCanvas(CreateCanvasParameters(*painting));
        const glm::vec2 size(bounded->ColorTexture().width(), bounded->ColorTexture().height());
        Lockstep run(*bounded, *full);
        const std::vector<Blob>& blobs = painting->Blobs();
        const std::vector<Color>& palette = painting->ActivePalette();
        for (size_t i = 0; i < blobs.size(); ++i) {
            const Blob& blob = blobs[i];
            const Color& target = palette.empty() ? blobs[(i + 1) % blobs.size()].MaskColor()
                                                  : palette[(i + 3) % palette.size()];
            std::vector<float> steps;
            run.Play(
                "blob " + std::to_string(i),
                [&](PaintingCanvas& c) -> CanvasAnimation& {
                    return b.painter->PaintBlob(c, blob.MaskColor(), target, blob.CenterPosition(),
                                                b.paintTime);
                },
                counts.blobBounded, counts.blobFull, steps, counts);
            counts.blobExact += ExactPixels(MatchingRuns(painting->MaskTexture(), &blob.MaskColor()), size,
                                            blob.CenterPosition(), steps);
        }
        std::vector<float> steps;
        run.Play(
            "the wash",
            [&](PaintingCanvas& c) -> CanvasAnimation& {
                return b.painter->ClearAllBlobs(c, {0.5f, 0.5f}, 2.0f * b.paintTime);
            },
            counts.washBounded, counts.washFull, steps, counts);
        counts.washExact =
            ExactPixels(MatchingRuns(painting->MaskTexture(), nullptr), size, {0.5f, 0.5f}, steps);
        counts.error = run.Differences();
    } catch (const std::exception& e) {
        counts.error = e.what();
    }
    return measured.emplace(name, std::move(counts)).first->second;
}

void Report(benchmark::State& state, const PixelCounts& c) {
    state.counters["blob_bounded_px"] = static_cast<double>(c.blobBounded);
    state.counters["blob_full_px"] = static_cast<double>(c.blobFull);
    state.counters["blob_full_over_bounded"] = Ratio(c.blobFull, c.blobBounded);
    state.counters["wash_bounded_px"] = static_cast<double>(c.washBounded);
    state.counters["wash_full_px"] = static_cast<double>(c.washFull);
    state.counters["wash_full_over_bounded"] = Ratio(c.washFull, c.washBounded);
    state.counters["blob_exact_px"] = static_cast<double>(c.blobExact);
    state.counters["blob_full_over_exact"] = Ratio(c.blobFull, c.blobExact);
    state.counters["wash_exact_px"] = static_cast<double>(c.washExact);
    state.counters["wash_full_over_exact"] = Ratio(c.washFull, c.washExact);
    state.counters["draws_per_step"] = Ratio(c.boundedDraws, c.boundedSteps);
    state.counters["most_draws_in_a_step"] = c.mostDraws;
}

// One row per configured painting, then the total over all of them (name "all"). Pixel counts, not times:
// they say how much work the bounds save whatever the machine.
void BM_PainterShadedPixels(benchmark::State& state, const std::string& name) {
    PainterBench& b = Bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    PixelCounts total;
    double worst = 0.0;
    for (auto _ : state) {
        const bool all = name == "all";
        for (const std::string& painting : all ? b.paintingNames : std::vector<std::string>{name}) {
            const PixelCounts& c = Counts(b, painting);
            if (!c.error.empty()) {
                total.error = painting + ": " + c.error;
                break;
            }
            total.blobBounded += c.blobBounded;
            total.blobFull += c.blobFull;
            total.washBounded += c.washBounded;
            total.washFull += c.washFull;
            total.blobExact += c.blobExact;
            total.washExact += c.washExact;
            total.boundedSteps += c.boundedSteps;
            total.boundedDraws += c.boundedDraws;
            total.mostDraws = std::max(total.mostDraws, c.mostDraws);
            const double ratio = Ratio(c.blobFull, c.blobBounded);
            worst = worst == 0.0 ? ratio : std::min(worst, ratio);
        }
    }
    if (!total.error.empty()) {
        state.SkipWithError(total.error.c_str());
        return;
    }
    Report(state, total);
    if (name == "all") {
        state.counters["worst_blob_full_over_bounded"] = worst;
    }
}

// The rows are made when the program starts, from the configured painting list.
const bool ShadedPixelRows = [] {
    std::vector<std::string> names;
    try {
        names = Configs::PaintingsConfig::Load(AssetsDir() / "configs" / Configs::PaintingsConfig::FileName)
                    .PaintingNames();
    } catch (const std::exception&) {
        // The row of the total reports the error when it runs (the bench fixture loads the same file).
    }
    for (const std::string& name : names) {
        benchmark::RegisterBenchmark(("BM_PainterShadedPixels/" + name).c_str(), BM_PainterShadedPixels, name)
            ->Iterations(1);
    }
    benchmark::RegisterBenchmark("BM_PainterShadedPixels/all", BM_PainterShadedPixels, std::string("all"))
        ->Iterations(1);
    return true;
}();

}  // namespace
