#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scheduler.h"

namespace Engine {

class LoadableScene;

// The work of loading a scene, in steps that each fit in one frame: decoding a picture, building and
// checking a template, reading a config. Each step has a weight, its share of the progress. A step may add
// further steps (what to load can depend on what a step read); they run after those already listed.
class SceneLoadPlan {
public:
    // `what` names the step in logs and errors. Weights below 0 count as 0.
    void Add(std::string what, float weight, std::function<void()> work);

    struct Step {
        std::string what;
        float weight;
        std::function<void()> work;
    };
    const std::vector<Step>& steps() const { return _steps; }

private:
    std::vector<Step> _steps;
};

// A scene as the scene manager loads it: first its loading steps, any number of frames long, during which
// the scene has no live objects; then its activation, which makes them and starts it.
class LoadableScene {
public:
    virtual ~LoadableScene() = default;
    virtual const std::string& name() const = 0;
    // Called once, when loading starts: lists the loading work.
    virtual void PlanLoading(SceneLoadPlan& plan) = 0;
    // Called once, after every step ran, when the activation is allowed. The scene's objects come to life
    // here; a throw fails the load like a failing step.
    virtual void Activate() = 0;
};

// One background load, as the code that asked for it sees it.
//
// progress: the weight of the steps done over the whole weight, scaled to 0..0.9 while loading (never going
// back when steps add steps); it stays at 0.9 while the activation is held back and becomes 1 with the
// activation. isDone: activated (or failed).
class AsyncOperation {
public:
    float progress() const { return _progress; }
    bool isDone() const { return _done; }
    // While false, a loaded scene waits; the scene manager activates it in the first frame it is true.
    bool allowSceneActivation() const { return _allowActivation; }
    void SetAllowSceneActivation(bool allow) { _allowActivation = allow; }
    // A step or the activation threw: the scene is dropped, the previous scene stays, isDone is true.
    bool failed() const { return static_cast<bool>(_failure); }
    const std::exception_ptr& failure() const { return _failure; }
    const std::string& sceneName() const { return _sceneName; }
    // Raised once, when the operation is done (activated or failed).
    Event<AsyncOperation&>& completed() { return _completed; }

private:
    friend class SceneManager;
    std::string _sceneName;
    float _progress = 0.0f;
    bool _done = false;
    bool _allowActivation = true;
    std::exception_ptr _failure;
    Event<AsyncOperation&> _completed;
};

// The scenes of the build, by index, and the one active scene. A background load runs its steps at the
// end of frames (after the frame has drawn, so a loading screen keeps showing), and switches scenes there
// too: the new scene is activated, then the old one is destroyed.
//
// Each scene owns the tasks it starts (in its loading steps and its activation, and whatever those tasks
// start in turn): when the scene goes (switched away, failed, unloaded) its suspended tasks are destroyed
// first, so that their clean-ups still find the scene's services.
class SceneManager {
public:
    using Factory = std::function<std::unique_ptr<LoadableScene>()>;

    explicit SceneManager(PlayerLoop& loop);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Appends a scene to the build; returns its build index.
    int AddToBuild(Factory factory);
    int sceneCountInBuildSettings() const { return static_cast<int>(_build.size()); }

    // Real seconds of loading work per frame: steps run until it is used up, at least one a frame. 0 (the
    // default): exactly one step a frame, so that a run with fixed frames is reproducible.
    void SetFrameBudget(double seconds) { _frameBudget = seconds; }

    // Loads, activates and switches to the scene now. Rethrows a failing step's or activation's error
    // (the active scene then stays).
    void LoadScene(int buildIndex);
    // Starts loading the scene in the background; the switch comes once it has loaded and its
    // activation is allowed. One load at a time: a second request while one runs throws logic_error.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);

    LoadableScene* activeScene() const { return _active.scene.get(); }
    // The tasks the active scene started and that still run (for tests and diagnostics).
    size_t ActiveSceneTaskCount() const { return _active.tasks ? _active.tasks->DetachedCount() : 0; }
    // Every background load, when it is done (activated or failed), after the operation's own event.
    Event<AsyncOperation&>& loadCompleted() { return _loadCompleted; }
    // After every switch, with the new active scene (the old one still exists).
    Event<LoadableScene&>& activeSceneChanged() { return _activeSceneChanged; }

    // The active scene goes (at exit: before what its objects point at).
    void UnloadAll();

    // The loading work of one frame (the loop runs this at the end of each frame; tests may call it).
    void Step();

    static constexpr int CleanupOrder = 50;  // after the scenes' own end-of-frame removal

private:
    // A scene and the tasks it started; the tasks go first.
    struct Owned {
        std::unique_ptr<LoadableScene> scene;
        std::unique_ptr<TaskScope> tasks;
        void Reset();
    };
    struct Loading {
        Owned owned;
        SceneLoadPlan plan;
        size_t next = 0;
        float weightDone = 0.0f;
        std::shared_ptr<AsyncOperation> operation;
    };

    std::unique_ptr<Loading> Begin(int buildIndex);
    void RunStep(Loading& loading);
    void Activate(Loading& loading);
    void Fail(std::unique_ptr<Loading> loading, std::exception_ptr failure);
    void SwitchTo(Owned scene);

    PlayerLoop& _loop;
    PlayerLoop::SystemId _system = 0;
    std::vector<Factory> _build;
    Owned _active;
    std::unique_ptr<Loading> _loading;
    double _frameBudget = 0.0;
    Event<LoadableScene&> _activeSceneChanged;
    Event<AsyncOperation&> _loadCompleted;
};

}  // namespace Engine
