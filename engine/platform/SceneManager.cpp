/*
 * Loads scenes step by step and swaps the finished one in for the active one. Begin makes the
 * scene and its plan, RunStep works through the plan, Activate brings the scene to life and
 * SwitchTo replaces the old one. LoadScene does all this in one call, while LoadSceneAsync parks
 * the load in a member that Step advances frame by frame. Scene code runs inside the scene's own
 * task scope, so that its tasks can be destroyed before it.
 */
#include "engine/platform/SceneManager.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "engine/core/Log.h"

namespace Engine {

namespace {
// The share of the progress that loading fills; the activation adds the rest.
constexpr float LoadedProgress = 0.9f;
}  // namespace

void SceneLoadPlan::Add(std::string what, float weight, std::function<void()> work) {
    // With 0 as the first argument, a NaN weight also becomes 0.
    _steps.push_back({std::move(what), std::max(0.0f, weight), std::move(work)});
}

SceneManager::SceneManager(PlayerLoop& loop) : _loop(loop) {
    // The callback holds `this`, so the destructor has to remove it, and the loop must outlive the
    // manager.
    _system = _loop.AddSystem(LoopPhase::Cleanup, CleanupOrder, [this] { Step(); });
}

SceneManager::~SceneManager() {
    _loop.RemoveSystem(_system);
    UnloadAll();
}

int SceneManager::AddToBuild(Factory factory) {
    _build.push_back(std::move(factory));
    return static_cast<int>(_build.size()) - 1;
}

std::unique_ptr<SceneManager::Loading> SceneManager::Begin(int buildIndex) {
    // Both ways of loading come through here, so LoadScene is refused too while a background load
    // runs.
    if (_loading) {
        throw std::logic_error("SceneManager: scene '" + _loading->owned.scene->name() + "' is still loading");
    }
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        throw std::out_of_range("SceneManager: no scene with build index " + std::to_string(buildIndex));
    }
    auto loading = std::make_unique<Loading>();
    loading->owned.tasks = std::make_unique<TaskScope>();
    // Entered before the factory runs, so tasks started while the scene is built or planned
    // already belong to it.
    const TaskScope::Enter scope(*loading->owned.tasks);
    loading->owned.scene = _build[static_cast<size_t>(buildIndex)]();
    loading->operation = std::make_shared<AsyncOperation>();
    loading->operation->_sceneName = loading->owned.scene->name();
    loading->owned.scene->PlanLoading(loading->plan);
    if (loading->plan.steps().empty()) {
        // With no steps RunStep never runs, so the loaded mark is set here.
        loading->operation->_progress = LoadedProgress;
    }
    return loading;
}

void SceneManager::RunStep(Loading& loading) {
    // A copy: the step may add steps, which moves the list.
    const SceneLoadPlan::Step step = loading.plan.steps()[loading.next];
    Log::Debug("loading " + loading.owned.scene->name() + ": " + step.what);
    {
        const TaskScope::Enter scope(*loading.owned.tasks);
        step.work();
    }
    // Reached only if the work did not throw; a failed step is never counted as done.
    ++loading.next;
    loading.weightDone += step.weight;
    float total = 0.0f;
    for (const SceneLoadPlan::Step& s : loading.plan.steps()) {
        total += s.weight;
    }
    const size_t count = loading.plan.steps().size();
    const bool last = loading.next == count;
    // Weightless plans count steps instead, so the bar still moves.
    const float share = total > 0.0f ? loading.weightDone / total
                                     : static_cast<float>(loading.next) / static_cast<float>(count);
    const float progress = last ? LoadedProgress : std::min(share, 1.0f) * LoadedProgress;
    // Steps that add steps lower the share done; what was shown stays shown.
    loading.operation->_progress = std::max(loading.operation->_progress, progress);
}

void SceneManager::LoadScene(int buildIndex) {
    std::unique_ptr<Loading> loading = Begin(buildIndex);
    // The size is read anew each time because a step may have added others.
    while (loading->next < loading->plan.steps().size()) {
        RunStep(*loading);
    }
    // Until SwitchTo the load is held only by this function, so a throw here or in a step drops it
    // and leaves the active scene alone.
    Activate(*loading);
    loading->operation->_progress = 1.0f;
    loading->operation->_done = true;
    SwitchTo(std::move(loading->owned));
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    _loading = Begin(buildIndex);
    return _loading->operation;
}

void SceneManager::Step() {
    if (!_loading) {
        return;
    }
    Loading& loading = *_loading;
    // Taken before any step runs: steps added during this frame wait for the next, even if budget
    // is left.
    const size_t count = loading.plan.steps().size();
    try {
        if (loading.next < count) {
            // The activation gets a frame of its own: both may be long.
            using Clock = std::chrono::steady_clock;
            const auto start = Clock::now();
            do {
                RunStep(loading);
            } while (_frameBudget > 0.0 && loading.next < count &&
                     std::chrono::duration<double>(Clock::now() - start).count() < _frameBudget);
            return;
        }
        if (!loading.operation->allowSceneActivation()) {
            return;
        }
        Activate(loading);
    } catch (...) {
        // Moving the load out empties the member before Fail raises its events, so a handler may
        // start another load.
        Fail(std::move(_loading), std::current_exception());
        return;
    }
    // Emptied before the events for the same reason as on failure. `loading` refers to the moved
    // object, which `done` now owns.
    std::unique_ptr<Loading> done = std::move(_loading);
    done->operation->_progress = 1.0f;
    done->operation->_done = true;
    SwitchTo(std::move(done->owned));
    done->operation->_completed.Invoke(*done->operation);
    _loadCompleted.Invoke(*done->operation);
}

void SceneManager::Fail(std::unique_ptr<Loading> loading, std::exception_ptr failure) {
    // A reference of its own keeps the operation alive for the events after the load is gone.
    std::shared_ptr<AsyncOperation> operation = loading->operation;
    operation->_failure = std::move(failure);
    operation->_done = true;
    // The half-loaded scene goes, its tasks first (an activation may have started some before it failed);
    // the active one stays.
    loading->owned.Reset();
    loading.reset();
    operation->_completed.Invoke(*operation);
    _loadCompleted.Invoke(*operation);
}

void SceneManager::Activate(Loading& loading) {
    const TaskScope::Enter scope(*loading.owned.tasks);
    loading.owned.scene->Activate();
}

void SceneManager::SwitchTo(Owned scene) {
    // The old scene is moved out first because assigning over it would destroy the scene before
    // its tasks. On the first switch `old` is empty and its Reset does nothing.
    Owned old = std::move(_active);
    _active = std::move(scene);
    // Handlers already get the new scene from activeScene(), while `old` still keeps the previous
    // one alive.
    _activeSceneChanged.Invoke(*_active.scene);
    old.Reset();
}

void SceneManager::UnloadAll() {
    if (_loading) {
        _loading->owned.Reset();
        _loading.reset();
    }
    _active.Reset();
}

void SceneManager::Owned::Reset() {
    // Tasks go first because their clean-ups may still use the scene.
    tasks.reset();
    scene.reset();
}

}  // namespace Engine
