#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchContext.h"
#include "engine/core/PlayerLoop.h"
#include "engine/platform/Application.h"
#include "engine/platform/headless/HeadlessGraphicsContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsError.h"
#include "engine/render/Material.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateLibrary.h"
#include "game/dudes/Dude.h"
#include "game/dudes/DudeTemplates.h"
#include "game/rendering/InstallFeatures.h"

using namespace Engine;

namespace {

constexpr int CanvasWidth = 1024;
constexpr int CanvasHeight = 2048;
const Rect Blob(448, 960, 128, 128);  // the bounding box of the painted region

// PD_ASSETS_DIR in the environment wins over the folder the build was configured with.
std::filesystem::path AssetsDir() {
    const char* env = std::getenv("PD_ASSETS_DIR");
    return env != nullptr ? std::filesystem::path(env) : std::filesystem::path(PD_DEFAULT_ASSETS);
}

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
            Shader::SetSearchPath(AssetsDir() / "shaders");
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

namespace {

double ThreadCpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// A busy level as the game draws it: 60 dudes and 10 bombs from the game's templates, animated, seen by
// the game's camera in a 540 x 960 picture through the game's outline features.
struct BusyLevel {
    static constexpr int Dudes = 60;
    static constexpr int Bombs = 10;

    PlayerLoop loop;
    Scene scene{loop, "RenderBench"};
    RenderPipeline pipeline{loop};
    RenderTexture target{540, 960};
    std::unique_ptr<TemplateLibrary> library;
    std::string error;

    BusyLevel() {
        try {
            BenchContext();
            const std::filesystem::path assets = AssetsDir();
            Shader::SetSearchPath(assets / "shaders");
            Application::SetAssetsPath(assets.string());
            library = std::make_unique<TemplateLibrary>(assets / "templates");
            CoreMechanic::Dudes::RegisterDudeTemplates(*library);
            GameObject& cameraObject = scene.CreateGameObject("MainCamera");
            cameraObject.transform().SetPosition({0.0f, 23.5f, -16.9f});  // templates/MainCamera.json
            cameraObject.transform().SetEulerAngles({55.0f, 0.0f, 0.0f});
            auto& camera = cameraObject.AddComponent<Camera>();
            camera.SetFieldOfView(50.0f);
            camera.SetClipPlanes(0.3f, 100.0f);
            camera.SetTargetTexture(&target, {target.width(), target.height()});
            Outlines::InstallFeatures(pipeline, assets / "render" / "Renderer.json");
            const Color palette[] = {Color(0.9f, 0.3f, 0.3f),   Color(0.4f, 0.8f, 0.4f),
                                     Color(0.95f, 0.85f, 0.3f), Color(0.5f, 0.7f, 0.95f),
                                     Color(0.6f, 0.4f, 0.3f),   Color(1.0f, 1.0f, 1.0f)};
            for (int i = 0; i < Dudes + Bombs; ++i) {
                const bool bomb = i >= Dudes;
                GameObject& go = library->Build(bomb ? "Bomb" : "Dude", scene, nullptr);
                go.transform().SetPosition({-4.2f + 1.2f * static_cast<float>(i % 8), 0.0f,
                                            -5.0f + 1.5f * static_cast<float>(i / 8)});
                go.transform().SetEulerAngles({0.0f, 37.0f * static_cast<float>(i), 0.0f});
                if (auto* dude = go.GetComponent<CoreMechanic::Dudes::Dude>()) {
                    dude->SetColor(palette[i % 6]);
                }
                go.SetActive(true);
            }
            pipeline.Prepare(scene);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }

    struct Frame {
        int drawCalls;
        double cpuUs;   // this thread: the game's update and the renderer's submission
        double wallUs;  // until the GPU (llvmpipe's threads) has finished
    };

    enum class Mode { NotDrawn, OneDrawPerRenderer, Batched };

    Frame RunFrame(Mode mode) {
        pipeline.SetEnabled(mode != Mode::NotDrawn);
        pipeline.SetInstancing(mode == Mode::Batched);
        const RenderStats before = Graphics::stats();
        const auto wall = std::chrono::steady_clock::now();
        const double cpu = ThreadCpuMicroseconds();
        loop.RunFrame(1.0 / 60.0);
        Graphics::Finish();
        const double cpuUs = ThreadCpuMicroseconds() - cpu;
        const double wallUs =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - wall).count();
        return {Graphics::stats().drawCalls - before.drawCalls, cpuUs, wallUs};
    }
};

BusyLevel& Busy() {
    static BusyLevel level;
    return level;
}

// The value below which the given share of the samples lie (nearest rank); 0 with no samples.
double Percentile(std::vector<double> samples, double share) {
    if (samples.empty()) {
        return 0.0;
    }
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<size_t>(share * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(rank, samples.size() - 1)];
}

}  // namespace

// Frames of the busy level drawn with batching and without, alternating in one loop with a frame that is
// not drawn at all (the game's own share of a frame): draw calls per frame, and the frame's cost on this
// thread and until the GPU is done, each way. llvmpipe shades vertices on the calling thread, so the
// drawn frames' cost here includes that work, which batching leaves as it is.
static void BM_BusyLevelBatchedVsOneDrawPerRenderer(benchmark::State& state) {
    BusyLevel& b = Busy();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    state.SetLabel(std::to_string(BusyLevel::Dudes) + " dudes, " + std::to_string(BusyLevel::Bombs) +
                   " bombs, 540x960, outlined");
    using Mode = BusyLevel::Mode;
    constexpr Mode Modes[] = {Mode::NotDrawn, Mode::OneDrawPerRenderer, Mode::Batched};
    double draws[3] = {};
    double cpu[3] = {};
    double wall[3] = {};
    // Each frame's cost as the game draws (batched) and the game's own share (not drawn), for the spread.
    std::vector<double> cpuBatched;
    std::vector<double> cpuNotDrawn;
    int64_t batchedFrames = 0;
    int64_t slowFrames = 0;  // batched frames after the first over 100 ms until the GPU is done
    for (auto _ : state) {
        for (int m = 0; m < 3; ++m) {
            const BusyLevel::Frame f = b.RunFrame(Modes[m]);
            draws[m] += f.drawCalls;
            cpu[m] += f.cpuUs;
            wall[m] += f.wallUs;
            if (Modes[m] == Mode::Batched) {
                cpuBatched.push_back(f.cpuUs);
                slowFrames += batchedFrames++ > 0 && f.wallUs > 100000.0 ? 1 : 0;
            } else if (Modes[m] == Mode::NotDrawn) {
                cpuNotDrawn.push_back(f.cpuUs);
            }
        }
    }
    state.counters["cpu_us_batched_p50"] = Percentile(cpuBatched, 0.5);
    state.counters["cpu_us_batched_p99"] = Percentile(cpuBatched, 0.99);
    state.counters["cpu_us_not_drawn_p50"] = Percentile(cpuNotDrawn, 0.5);
    state.counters["cpu_us_not_drawn_p99"] = Percentile(cpuNotDrawn, 0.99);
    state.counters["batched_frames"] = static_cast<double>(batchedFrames);
    state.counters["batched_frames_over_100ms"] = static_cast<double>(slowFrames);
    b.pipeline.SetEnabled(true);
    const auto n = static_cast<double>(state.iterations());
    state.counters["draws_single"] = draws[1] / n;
    state.counters["draws_batched"] = draws[2] / n;
    state.counters["cpu_us_not_drawn"] = cpu[0] / n;
    state.counters["cpu_us_single"] = cpu[1] / n;
    state.counters["cpu_us_batched"] = cpu[2] / n;
    state.counters["wall_us_single"] = wall[1] / n;
    state.counters["wall_us_batched"] = wall[2] / n;
    // What drawing adds to a frame on this thread, one way over the other.
    const double drawnSingle = cpu[1] - cpu[0];
    const double drawnBatched = cpu[2] - cpu[0];
    state.counters["draw_cpu_single_over_batched"] = drawnBatched > 0 ? drawnSingle / drawnBatched : 0.0;
}
BENCHMARK(BM_BusyLevelBatchedVsOneDrawPerRenderer)->Unit(benchmark::kMillisecond)->UseRealTime();

// Batched frames of the busy level only, as the game draws them, for a profiler to split each frame's CPU on
// this thread between our code and the GL driver's (llvmpipe's shading runs on this thread too, which a
// phone's GPU does not). With PD_FRAME_LOG set, each frame's start and end on CLOCK_MONOTONIC (as
// `perf record -k CLOCK_MONOTONIC` stamps its samples), in seconds, and its CPU time on this thread, in
// microseconds, are written there, one frame a line.
static void BM_BusyLevelBatchedFrames(benchmark::State& state) {
    BusyLevel& b = Busy();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    std::FILE* log = nullptr;
    if (const char* path = std::getenv("PD_FRAME_LOG")) {
        log = std::fopen(path, "w");
        if (log == nullptr) {
            state.SkipWithError("cannot write PD_FRAME_LOG");
            return;
        }
    }
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    };
    std::vector<double> cpu;
    for (auto _ : state) {
        const double start = now();
        const BusyLevel::Frame f = b.RunFrame(BusyLevel::Mode::Batched);
        const double end = now();
        cpu.push_back(f.cpuUs);
        if (log != nullptr) {
            std::fprintf(log, "%.9f %.9f %.1f\n", start, end, f.cpuUs);
        }
    }
    if (log != nullptr && std::fclose(log) != 0) {
        state.SkipWithError("PD_FRAME_LOG could not be written");
        return;
    }
    state.counters["frames"] = static_cast<double>(cpu.size());
    state.counters["cpu_us_p50"] = Percentile(cpu, 0.5);
    state.counters["cpu_us_p99"] = Percentile(cpu, 0.99);
}
BENCHMARK(BM_BusyLevelBatchedFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);
