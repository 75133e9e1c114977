#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/input/KeyCode.h"
#include "engine/math/Rect.h"
#include "engine/platform/Application.h"
#include "engine/scene/Component.h"
#include "tools/screenshots/ScreenShotSize.h"

namespace Engine {
class RenderPipeline;
class RenderTexture;
class Scene;
}  // namespace Engine

namespace Corvane::ScreenshotMaker {

// Takes the store screenshots: on a key (or key combination, or any key) it captures one PNG per entry
// of ScreenShotSizes, with game time frozen meanwhile. Each entry is laid out and drawn off-screen at its
// own size (and safe area, when it asks for one) for `frames` frames before its capture, so the pictures
// do not depend on the window. One series runs at a time.
class ScreenShotMaker : public Engine::Component {
public:
    static constexpr int MaxNameLength = 39;

    // Writes the picture (an off-screen texture of the entry's size) to the file; throws when it cannot.
    using Writer = std::function<void(Engine::RenderTexture& picture, const std::string& file)>;

    // `pipeline` draws the frames; without one (no rendering) a series only says that it cannot work.
    explicit ScreenShotMaker(Engine::RenderPipeline* pipeline = nullptr);
    ~ScreenShotMaker() override;

    // Keep the object across scene loads inside a desktop editor. This engine runs one scene and no
    // editor, so it changes nothing here.
    bool DontDestroy = true;
    // Ignore each entry's platform list.
    bool MakeScreenshotsForAllPlatforms = false;
    // the key that will trigger a screenshot
    Engine::KeyCode ScreenShotKey = Engine::KeyCode::F1;
    // the key that will trigger a current resolution screenshot
    Engine::KeyCode CurResScreenShotKey = Engine::KeyCode::F1;
    // the keys that will trigger a screenshot if pressed at the same time
    std::vector<Engine::KeyCode> ScreenShotKeys{Engine::KeyCode::None, Engine::KeyCode::None};
    // any key will trigger a screenshot
    bool ScreenShotAnyKey = false;
    // a List of ScreenShotsSizes
    std::vector<ScreenShotSize> ScreenShotSizes;
    // number of frames between resizing and taking the screenshot
    int frames = 30;

    // The folder the screenshots go to; empty until set or until a series needs it, then
    // DefaultScreenShotPath(). Setting an empty path brings the default back.
    const std::string& ScreenShotPath() const { return _ScreenShotPath; }
    void SetScreenShotPath(std::string path);
    // "<persistent data path>/screenshots" ("screenshots" in the working folder when there is no data path).
    static std::string DefaultScreenShotPath();

    void SetPipeline(Engine::RenderPipeline* pipeline) { _pipeline = pipeline; }
    // Null: PNG files through ScreenCapture.
    void SetWriter(Writer writer) { _writer = std::move(writer); }

    // Raised when a series ends by itself: the number of screenshots written and whether it failed (no
    // rendering, a folder that cannot be made, a file that cannot be written). Not raised when the
    // component goes in the middle of a series.
    Engine::Event<int, bool> SeriesFinished;

    // Starts a capture series (what the keys do). Ignored, with a log line, while one runs.
    void StartSeries();
    bool IsSeriesRunning() const { return _seriesRunning; }

    // Whether an entry is captured on the running platform.
    bool PassesEntryTest(const ScreenShotSize& entry) const;
    // ScreenShotPath() + "/" + Name + "_" + width + "x" + height + "_" + timeTag + ".png".
    std::string FileNameFor(const ScreenShotSize& entry, const std::string& timeTag) const;

    // The first MaxNameLength characters of `name`.
    static std::string GetCorrectedName(std::string_view name);
    // Every entry without platforms gets `target`, with a log line each.
    void AddEmptyPlatformsToTarget(Engine::RuntimePlatform target);
    void AddEmptyPlatformsToIphone();
    // Makes ScreenShotPath() (the default when empty) exist. False, with an error line naming the folder,
    // when it cannot be made.
    bool CreateScreenShotFolder();

    // A local date and time as it appears in file names: "2024/03/07 14:05:09" without '/', ' ' and ':'.
    static std::string TimeTag(const std::tm& local);
    // A size in file names: the shortest text that reads back as the same float, no exponent, so 1080.0f
    // is "1080" and 1242.5f is "1242.5".
    static std::string SizeText(float value);

    // Frame counters of the running series: the entry index and the frame within the entry.
    int CurrentEntryIndex() const { return m_i; }
    int CurrentEntryFrame() const { return m_stangeInt; }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    Engine::Task<> CaptureSeries(Engine::CancellationToken ct);
    // The current-resolution capture: nothing to do.
    void CaptureCurrentResolution() {}
    // The screen of one entry: its size, its safe area, and the picture the cameras draw into.
    void ShowEntry(const ScreenShotSize& entry);
    bool Write(const std::string& file);
    // Screen size, safe area, output and time as they were before the series.
    void RestoreView();
    void EndSeries(int written, bool failed);

    Engine::RenderPipeline* _pipeline;
    Writer _writer;
    std::unique_ptr<Engine::RenderTexture> _picture;
    std::unique_ptr<Engine::CancellationTokenSource> _seriesCts;
    bool _seriesRunning = false;
    Engine::Rect _savedSafeArea;
    bool _savedSafeAreaWasWholeScreen = true;

    std::string _ScreenShotPath;
    int m_i = 0;
    int m_stangeInt = 0;
};

// Adds an object "ScreenShotMaker" to `scene` with the sizes of `sizesFile` (see LoadScreenShotSizes,
// which throws Configs::ConfigError on bad data) writing to `folder` (empty: the default folder).
ScreenShotMaker& AddScreenShotMaker(Engine::Scene& scene, Engine::RenderPipeline* pipeline,
                                    const std::filesystem::path& sizesFile, const std::string& folder = {});

}  // namespace Corvane::ScreenshotMaker
