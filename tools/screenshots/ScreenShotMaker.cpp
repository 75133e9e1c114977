/*
 * A screenshot series runs as one coroutine: StartSeries launches CaptureSeries, which shows each
 * entry that passes PassesEntryTest on an off-screen texture, lets frames go by and writes the
 * picture. Meanwhile it holds state shared with the rest of the engine: screen size, safe area,
 * pipeline output and capture framerate. RestoreView gives that state back, reached through
 * EndSeries when the series ends by itself and from OnDestroy when the component goes first.
 * _seriesRunning guards the whole span, so the saved values always belong to one series.
 */
#include "tools/screenshots/ScreenShotMaker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <system_error>

#include "engine/core/Awaitables.h"
#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Screen.h"

namespace Corvane::ScreenshotMaker {

namespace {

// Game time stands all but still while a series runs: each frame lasts 1 / this.
constexpr int FrozenCaptureFramerate = std::numeric_limits<int>::max();

std::tm LocalNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// An exact comparison: CaptureSeries uses it to tell a safe area that just follows the window from
// one that was set to something smaller.
bool IsWholeScreen(const Engine::Rect& area) {
    const glm::vec2 size = Engine::Screen::size();
    return area == Engine::Rect(0.0f, 0.0f, size.x, size.y);
}

}  // namespace

ScreenShotMaker::ScreenShotMaker(Engine::RenderPipeline* pipeline) : _pipeline(pipeline) {}

// Defined here because the header only forward-declares RenderTexture, and the unique_ptr holding
// it needs the complete type to delete it.
ScreenShotMaker::~ScreenShotMaker() = default;

void ScreenShotMaker::SetScreenShotPath(std::string path) {
    // An empty folder would put the files in the root folder ("/Name_...png").
    _ScreenShotPath = path.empty() ? DefaultScreenShotPath() : std::move(path);
}

std::string ScreenShotMaker::DefaultScreenShotPath() {
    const std::string& data = Engine::Application::persistentDataPath();
    return data.empty() ? std::string("screenshots") : data + "/screenshots";
}

void ScreenShotMaker::Update() {
    using Engine::Input;
    if (Input::GetKeyDown(ScreenShotKey)) {
        StartSeries();
    }
    if (Input::GetKeyDown(CurResScreenShotKey)) {
        CaptureCurrentResolution();
    }
    // Works only with exactly two keys. One must go down in this frame while the other is held or
    // goes down too, so keeping both pressed does not start series after series.
    if (ScreenShotKeys.size() == 2) {
        const Engine::KeyCode k0 = ScreenShotKeys[0];
        const Engine::KeyCode k1 = ScreenShotKeys[1];
        if ((Input::GetKey(k0) && Input::GetKeyDown(k1)) || (Input::GetKeyDown(k0) && Input::GetKey(k1)) ||
            (Input::GetKeyDown(k0) && Input::GetKeyDown(k1))) {
            StartSeries();
        }
    }
    if (Input::anyKeyDown() && ScreenShotAnyKey) {
        StartSeries();
    }
}

void ScreenShotMaker::OnDestroy() {
    if (!_seriesRunning) {
        return;
    }
    // The series sees the cancellation at its next wait and ends there without touching this component:
    // what it changed is put back now.
    _seriesCts->Cancel();
    RestoreView();
    _seriesRunning = false;
}

void ScreenShotMaker::StartSeries() {
    if (_seriesRunning) {
        // Two series would share the frame counters and fight over the screen size.
        Engine::Log::Info("ScreenShotMaker: a screenshot series is already running");
        return;
    }
    // Set before the coroutine starts: a series without a pipeline ends without a single wait, and
    // EndSeries clears the flag there. Setting it afterwards could leave it stuck at true.
    _seriesRunning = true;
    _seriesCts = std::make_unique<Engine::CancellationTokenSource>();
    CaptureSeries(_seriesCts->Token()).Forget();
}

// Enable has the last word: a disabled entry is skipped even with MakeScreenshotsForAllPlatforms.
// An empty platform list means every platform, while a list holding just IPhonePlayer is skipped
// on LinuxPlayer unless that flag is set.
bool ScreenShotMaker::PassesEntryTest(const ScreenShotSize& entry) const {
    if (!entry.Enable) {
        return false;
    }
    return MakeScreenshotsForAllPlatforms || entry.EnabledPlatforms.empty() ||
           std::find(entry.EnabledPlatforms.begin(), entry.EnabledPlatforms.end(),
                     Engine::Application::platform()) != entry.EnabledPlatforms.end();
}

std::string ScreenShotMaker::FileNameFor(const ScreenShotSize& entry, const std::string& timeTag) const {
    return _ScreenShotPath + "/" + entry.Name + "_" + SizeText(entry.Size.x) + "x" + SizeText(entry.Size.y) +
           "_" + timeTag + ".png";
}

std::string ScreenShotMaker::GetCorrectedName(std::string_view name) {
    // Characters, not bytes: a cut never splits a UTF-8 sequence.
    size_t characters = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // UTF-8 continuation bytes look like 10xxxxxx and are not counted. In C3 A9 (one accented
        // letter) C3 masks to C0 and counts, A9 masks to 80 and does not.
        if ((byte & 0xC0) != 0x80) {
            // Tested before counting, at the first byte of character 40, so the cut keeps all
            // bytes of character 39. A name of exactly 39 characters never gets here and is
            // returned whole.
            if (characters == static_cast<size_t>(MaxNameLength)) {
                return std::string(name.substr(0, i));
            }
            ++characters;
        }
    }
    return std::string(name);
}

// This narrows an entry: an empty list let it run on every platform, afterwards it runs on
// `target` alone. A second call with another target changes nothing, as no list is empty any more.
void ScreenShotMaker::AddEmptyPlatformsToTarget(Engine::RuntimePlatform target) {
    for (ScreenShotSize& entry : ScreenShotSizes) {
        if (entry.EnabledPlatforms.empty()) {
            entry.EnabledPlatforms.push_back(target);
            Engine::Log::Info("Added to " + entry.Name);
        }
    }
}

void ScreenShotMaker::AddEmptyPlatformsToIphone() {
    AddEmptyPlatformsToTarget(Engine::RuntimePlatform::IPhonePlayer);
}

bool ScreenShotMaker::CreateScreenShotFolder() {
    if (_ScreenShotPath.empty()) {
        _ScreenShotPath = DefaultScreenShotPath();
    }
    std::error_code ec;
    // A folder that already exists is not an error here, so later series reuse it.
    std::filesystem::create_directories(_ScreenShotPath, ec);
    if (ec || !std::filesystem::is_directory(_ScreenShotPath)) {
        Engine::Log::Error("ScreenShotMaker: cannot create the screenshots folder " + _ScreenShotPath + ": " +
                           (ec ? ec.message() : std::string("not a folder")));
        return false;
    }
    return true;
}

std::string ScreenShotMaker::TimeTag(const std::tm& local) {
    char text[64];
    // A four-digit year gives 19 characters, of which 14 digits stay after the erase, so file
    // names with equal beginnings sort by time.
    const size_t length = std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    std::string tag(text, length);
    std::erase_if(tag, [](char c) { return c == '/' || c == ' ' || c == ':'; });
    return tag;
}

std::string ScreenShotMaker::SizeText(float value) {
    return Engine::NumberText::FormatFixed(value);
}

Engine::Task<> ScreenShotMaker::CaptureSeries(Engine::CancellationToken ct) {
    m_i = 0;
    m_stangeInt = 0;
    // Taken once, so all files of a series carry the same tag however long it runs.
    const std::string timeTag = TimeTag(LocalNow());
    Engine::Time::SetCaptureFramerate(FrozenCaptureFramerate);
    // Saved ahead of the early exits below: they too go through EndSeries, and RestoreView would
    // otherwise put back the area of an earlier series.
    _savedSafeArea = Engine::Screen::safeArea();
    _savedSafeAreaWasWholeScreen = IsWholeScreen(_savedSafeArea);

    if (_pipeline == nullptr || !_pipeline->enabled()) {
        Engine::Log::Error("ScreenShotMaker: screenshots need rendering; none taken");
        EndSeries(0, true);
        co_return;
    }
    // The folder is made only when something will be written. With no matching entry the series
    // ends with 0 written and does not count as failed.
    const bool anyEntry = std::any_of(ScreenShotSizes.begin(), ScreenShotSizes.end(),
                                      [this](const ScreenShotSize& e) { return PassesEntryTest(e); });
    if (anyEntry && !CreateScreenShotFolder()) {
        EndSeries(0, true);
        co_return;
    }

    int written = 0;
    for (m_i = 0; m_i < static_cast<int>(ScreenShotSizes.size()); ++m_i) {
        // A copy: the list may be edited while the frames pass.
        const ScreenShotSize entry = ScreenShotSizes[static_cast<size_t>(m_i)];
        if (!PassesEntryTest(entry)) {
            continue;
        }
        ShowEntry(entry);
        co_await Engine::WaitForEndOfFrame(ct);
        const int waitFrames = std::max(frames, 0);  // a negative count would skip the capture
        // With frames = 30 the counter passes 0 to 29, waiting one frame each, and the picture is
        // written at 30; with 0 it is written right after the end-of-frame wait. The wait after
        // the write moves the next ShowEntry, or the restore, to a later frame.
        for (m_stangeInt = 0; m_stangeInt <= waitFrames; ++m_stangeInt) {
            if (m_stangeInt == waitFrames) {
                if (!Write(FileNameFor(entry, timeTag))) {
                    EndSeries(written, true);
                    co_return;
                }
                ++written;
            }
            co_await Engine::NextFrame(ct);
        }
    }
    EndSeries(written, false);
}

void ScreenShotMaker::ShowEntry(const ScreenShotSize& entry) {
    // Entries set from code may have fractional or tiny sides: 1242.5 becomes 1243, and 0.2 rounds
    // to 0 and is raised to 1.
    const glm::ivec2 size(std::max(1, static_cast<int>(std::lround(entry.Size.x))),
                          std::max(1, static_cast<int>(std::lround(entry.Size.y))));
    Engine::Camera::OverrideScreenSize(size);
    if (_picture == nullptr || _picture->width() != size.x || _picture->height() != size.y) {
        // The pipeline holds a plain pointer, so it lets go of the old texture before the
        // assignment below destroys it. Entries of equal size in a row share one texture.
        _pipeline->SetOutputTarget(nullptr);
        _picture = std::make_unique<Engine::RenderTexture>(size.x, size.y);
    }
    _pipeline->SetOutputTarget(_picture.get());
    // The koefficients are fractions of the picture: (0, 0.05, 1, 0.9) on 1000x2000 gives (0, 100,
    // 1000, 1800) in pixels. The reset in the other branch keeps the previous entry's area from
    // leaking into this one.
    if (entry.UseSafeArea) {
        const Engine::Rect& k = entry.SafeAreaKoefficient;
        const auto w = static_cast<float>(size.x);
        const auto h = static_cast<float>(size.y);
        Engine::Screen::SetSafeArea(Engine::Rect(k.x * w, k.y * h, k.width * w, k.height * h));
    } else {
        Engine::Screen::ResetSafeArea();
    }
}

// Needs the picture made by ShowEntry. An exception from the writer becomes false, so that
// CaptureSeries still reaches EndSeries and the view is restored.
bool ScreenShotMaker::Write(const std::string& file) {
    try {
        if (_writer) {
            _writer(*_picture, file);
        } else {
            Engine::ScreenCapture::CaptureToPng(_picture.get(), file);
        }
    } catch (const std::exception& e) {
        Engine::Log::Error("ScreenShotMaker: cannot write a screenshot to " + _ScreenShotPath + ": " +
                           e.what());
        return false;
    }
    Engine::Log::Info(file);
    return true;
}

void ScreenShotMaker::RestoreView() {
    Engine::Camera::OverrideScreenSize(std::nullopt);
    // Cleared only while it is still this series' texture, so an output set by someone else in the
    // meantime stays. This comes before the reset, which destroys the texture.
    if (_pipeline != nullptr && _picture != nullptr && _pipeline->outputTarget() == _picture.get()) {
        _pipeline->SetOutputTarget(nullptr);
    }
    _picture.reset();
    // A whole-screen area was saved as numbers; setting those back would pin it to the window size
    // at the start of the series, even if the window was resized since.
    if (_savedSafeAreaWasWholeScreen) {
        Engine::Screen::ResetSafeArea();  // follows the window again
    } else {
        Engine::Screen::SetSafeArea(_savedSafeArea);
    }
    Engine::Time::SetCaptureFramerate(0);
}

// The view is restored and the flag cleared before the event is raised, so a handler sees the
// normal screen and can start the next series. CaptureSeries does nothing more after calling this.
void ScreenShotMaker::EndSeries(int written, bool failed) {
    RestoreView();
    _seriesRunning = false;
    Engine::Log::Info("ScreenShotMaker: " + std::to_string(written) + " screenshot(s) written" +
                      (failed ? " before a failure" : "") + (written > 0 ? " to " + _ScreenShotPath : ""));
    SeriesFinished(written, failed);
}

ScreenShotMaker& AddScreenShotMaker(Engine::Scene& scene, Engine::RenderPipeline* pipeline,
                                    const std::filesystem::path& sizesFile, const std::string& folder) {
    // Loaded first: bad data throws before any object is added to the scene.
    std::vector<ScreenShotSize> sizes = LoadScreenShotSizes(sizesFile);
    Engine::GameObject& object = scene.CreateGameObject("ScreenShotMaker");
    auto& maker = object.AddComponent<ScreenShotMaker>(pipeline);
    maker.ScreenShotSizes = std::move(sizes);
    maker.SetScreenShotPath(folder);
    return maker;
}

}  // namespace Corvane::ScreenshotMaker
