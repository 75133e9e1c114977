#include "app/Autoplayer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <system_error>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/SphereCollider.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "foundation/AssetPath.h"
#include "foundation/Utils.h"
#include "game/dudes/Bomb.h"
#include "game/dudes/BombManager.h"
#include "game/dudes/Dude.h"
#include "game/dudes/DudeManager.h"
#include "game/dudes/WaypointManager.h"
#include "game/flow/Gameplay.h"
#include "game/flow/LevelManager.h"
#include "game/flow/PaintingProvider.h"
#include "game/input/MobileInput.h"
#include "game/paintings/Painting.h"
#include "game/paintings/PaintingCanvasUI.h"
#include "game/paintings/PaintingLoader.h"
#include "game/ui/IUIFactory.h"
#include "game/ui/LevelUI.h"
#include "game/ui/NextButton.h"
#include "game/ui/InterstitialPanel.h"
#include "game/ui/RateUs.h"

namespace {

// Pacing, in seconds of game time. A player needs a moment to see a new painting, taps a few times a
// second at most, and needs a moment to find the next button.
constexpr float FirstTapMin = 0.8f, FirstTapMax = 1.5f;
constexpr float TapGapMin = 0.25f, TapGapMax = 0.6f;
constexpr float LookAgainMin = 0.05f, LookAgainMax = 0.15f;  // nothing to tap yet: look again soon
constexpr float ButtonDelayMin = 0.3f, ButtonDelayMax = 0.8f;
// The next button is asked for half a second after the last blob and pops up; past this long without one
// on screen, something is wrong (said once).
constexpr double NextButtonPatience = 10.0;
// No dude on an unpainted blob of its own colour for this long: any dude on an unpainted blob will do.
constexpr double OwnColourPatience = 8.0;
// How often a bomb that stands on a blob is tapped, when one does.
constexpr float BombChance = 0.1f, ChaosBombChance = 0.35f;
// Chaos: how often an action is a tap anywhere, and how likely a level's first attempt is restarted.
constexpr float ChaosRandomTapChance = 0.04f;  // per look, a few looks a second
constexpr float ChaosRestartChance = 0.35f;
constexpr float ChaosRestartMin = 1.0f, ChaosRestartMax = 10.0f;

float Distance(const Engine::Color& a, const Engine::Color& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da;
}

// The colour a blob is meant to be painted in: the palette colour nearest to its mask colour. Masks tell
// regions of one colour apart by tiny shifts of the mask colour, which the dudes' colours do not carry.
const Engine::Color* IntendedColour(const std::vector<Engine::Color>& palette, const Engine::Color& blob) {
    const Engine::Color* best = nullptr;
    for (const Engine::Color& c : palette) {
        if (best == nullptr || Distance(c, blob) < Distance(*best, blob)) {
            best = &c;
        }
    }
    return best;
}

// Whether `text` holds `lowerHint` (lower case), ignoring case.
bool ContainsIgnoringCase(std::string_view text, std::string_view lowerHint) {
    const auto it = std::search(text.begin(), text.end(), lowerHint.begin(), lowerHint.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
    });
    return it != text.end() || lowerHint.empty();
}

// The first live, active component of that type in the scene. The player looks every few frames: its
// lists keep their room from one look to the next (one thread only).
// Room for the lists of a look, made when the player starts: a level's scene holds far fewer top objects,
// and a panel far fewer buttons or panels of one kind.
constexpr size_t MostRoots = 512;
constexpr size_t MostFound = 32;

template <class T>
T* FindActive(const Engine::Scene& scene) {
    static std::vector<Engine::GameObject*> roots;
    static std::vector<T*> found;
    if (roots.capacity() < MostRoots) {
        roots.reserve(MostRoots);
        found.reserve(MostFound);
    }
    scene.GetRootObjects(roots);
    for (Engine::GameObject* root : roots) {
        found.clear();
        root->GetComponentsInChildren(found, /*includeInactive=*/false);
        for (T* t : found) {
            if (t->enabled() && !t->gameObject().IsDestroyed()) {
                return t;
            }
        }
    }
    return nullptr;
}

bool IsUnder(const Engine::GameObject& object, const Engine::GameObject& ancestor) {
    for (const Engine::Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
        if (&t->gameObject() == &ancestor) {
            return true;
        }
    }
    return false;
}

const Engine::Canvas* CanvasAbove(const Engine::GameObject& object) {
    for (const Engine::Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
        const auto* canvas = t->gameObject().GetComponent<Engine::Canvas>();
        if (canvas != nullptr && canvas->enabled()) {
            return canvas;
        }
    }
    return nullptr;
}

bool OnScreen(const glm::vec3& screen) {
    const glm::ivec2 size = Engine::Camera::ScreenSize();
    return screen.z > 0.0f && screen.x >= 0.0f && screen.y >= 0.0f && screen.x < static_cast<float>(size.x) &&
           screen.y < static_cast<float>(size.y);
}

}  // namespace

// --- Generator

Autoplayer::Generator::Generator(uint64_t seed) : _state(0) {
    Next();
    _state += seed;
    Next();
}

uint32_t Autoplayer::Generator::Next() {
    const uint64_t old = _state;
    _state = old * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Autoplayer::Generator::Range(float min, float max) {
    const float unit = static_cast<float>(Next() >> 8) / static_cast<float>(1u << 24);
    return min + (max - min) * unit;
}

bool Autoplayer::Generator::Chance(float p) { return Range(0.0f, 1.0f) < p; }

size_t Autoplayer::Generator::Index(size_t count) {
    return count == 0 ? 0 : static_cast<size_t>(Next() % static_cast<uint32_t>(count));
}

// --- Autoplayer

Autoplayer::Autoplayer(Engine::PlayerLoop& loop, Engine::Scene& scene, Engine::Container& services,
                       Settings settings)
    : _loop(loop),
      _scene(scene),
      _settings(std::move(settings)),
      _input(loop),
      _random(_settings.seed),
      _gameplay(services.Resolve<CoreMechanic::Gameplay>()),
      _levelManager(services.Resolve<CoreMechanic::LevelManager>()),
      _dudes(services.Resolve<CoreMechanic::Dudes::DudeManager>()),
      _bombs(services.Resolve<CoreMechanic::Dudes::BombManager>()),
      _waypoints(services.Resolve<CoreMechanic::Dudes::WaypointManager>()),
      _prefs(services.Resolve<Engine::PlayerPrefs>()) {
    // Tap the way the bound input service listens: fingers, or else the mouse.
    _touch = services.HasBinding<GameInput::MobileInput>();

    _startedId = _gameplay.LevelStarted().Subscribe([this] { OnLevelStarted(); });
    _completedId = _levelManager.Completed().Subscribe([this] { OnCompleted(); });
    _levelCompletedId = _gameplay.LevelCompleted().Subscribe([this] { OnLevelCompleted(); });
    _restartedId = _gameplay.LevelRestarted().Subscribe([this] { OnLevelRestarted(); });
    if (_settings.taps) {
        _system = _loop.AddSystem(Engine::LoopPhase::LateUpdate, LateUpdateOrder, [this] { Step(); });
    } else {
        _settings.printWins = false;
        _settings.levels = 0;
    }
    // The lists of its looks get their room now, not in the middle of a level.
    constexpr size_t MostTargets = 256;  // dudes and bombs on screen at once, with room to spare
    _targets.reserve(MostTargets);
    _dudeTargets.reserve(MostTargets);
    _bombTargets.reserve(MostTargets);
    _buttons.reserve(MostFound);
    FindActive<GameUI::LevelUI>(_scene);
    FindActive<GameUI::NextButton>(_scene);
    FindActive<GameUI::RateUs>(_scene);
    FindActive<GameUI::InterstitialPanel>(_scene);
    // The first level usually started while the game scene was made, before anyone could listen.
    OnLevelStarted();
}

Autoplayer::~Autoplayer() {
    if (_settings.taps) {
        _loop.RemoveSystem(_system);
    }
    _gameplay.LevelStarted().Unsubscribe(_startedId);
    _levelManager.Completed().Unsubscribe(_completedId);
    _gameplay.LevelCompleted().Unsubscribe(_levelCompletedId);
    _gameplay.LevelRestarted().Unsubscribe(_restartedId);
}

std::map<int32_t, std::string> Autoplayer::PaintingNames(const std::filesystem::path& paintingsDir) {
    std::map<int32_t, std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(paintingsDir, ec)) {
        // Only what the game would load: a folder or description that links out of the paintings is not.
        const Tools::AssetFile file = Tools::ResolveAssetPath(
            paintingsDir, entry.path().filename().string() + "/" +
                              std::string(CoreMechanic::Paintings::PaintingLoader::DescriptionFile));
        if (file.Refused() || !file.exists) {
            continue;
        }
        nlohmann::json description;
        try {
            description = Engine::JsonFile::Read(file.path);  // bounded nesting: any folder may sit here
        } catch (const Engine::JsonFileError&) {
            continue;
        }
        if (description.is_object() && description.contains("hashCode") &&
            description["hashCode"].is_number_integer()) {
            names[description["hashCode"].get<int32_t>()] = entry.path().filename().string();
        }
    }
    return names;
}

void Autoplayer::OnLevelStarted() {
    _now = Engine::Time::time();
    const int level = CoreMechanic::PaintingProvider::PaintingsCollected(_prefs);
    if (_phase == Phase::Starting && level == _level && _attempts > 0) {
        ++_restarts;  // the same level again, after a restart
        if (Engine::Log::MinimumLevel() <= Engine::LogLevel::Debug) {  // no text made for a line not written
            Engine::Log::Debug("autoplay: level " + std::to_string(level) + " started again");
        }
    } else if (level != _level || _attempts == 0) {
        _level = level;
        _levelStart = _now;
        _levelTaps = 0;
        _restarts = 0;
        _attempts = 0;
    }
    ++_attempts;
    _phase = Phase::Playing;
    _lastHit = _now;
    _ownColourSeen = _now;
    _waitLogged = false;
    Wait(FirstTapMin, FirstTapMax);
    // Chaos restarts only a level's first attempt, so that every level is won in the end.
    _restartAt = -1.0;
    if (_settings.chaos && _attempts == 1 && _random.Chance(ChaosRestartChance)) {
        _restartAt = _now + _random.Range(ChaosRestartMin, ChaosRestartMax);
    }
}

void Autoplayer::OnCompleted() {
    if (_phase == Phase::Playing) {
        _phase = Phase::Celebrating;
        _completedAt = Engine::Time::time();
        _nextAction = std::max(_nextAction, _completedAt + _random.Range(ButtonDelayMin, ButtonDelayMax));
    }
}

void Autoplayer::OnLevelCompleted() {
    _phase = Phase::Starting;
    ++_won;
    if (_settings.printWins) {
        const auto& painting = _gameplay.CurrentPainting();
        const auto name = _settings.paintingNames.find(painting.HashCode());
        const std::string title =
            name != _settings.paintingNames.end() ? name->second : "painting " + std::to_string(painting.HashCode());
        std::string restarts;
        if (_restarts > 0) {
            restarts = ", " + std::to_string(_restarts) + (_restarts == 1 ? " restart" : " restarts");
        }
        // The win's save ran just before this: a store that did not take it is said so.
        std::string unsaved;
        if (!_prefs.IsPersistent()) {
            unsaved = std::string("; not saved: ") + Engine::PrefsFaultText(_prefs.Fault());
        }
        std::printf("level %d won: %s in %.1f s, %d taps%s%s\n", _level, title.c_str(),
                    Engine::Time::time() - _levelStart, _levelTaps, restarts.c_str(), unsaved.c_str());
        std::fflush(stdout);
    }
    if (_settings.levels > 0 && _won >= _settings.levels) {
        Engine::Application::Quit(0);
    }
}

void Autoplayer::OnLevelRestarted() {
    Engine::Log::Debug("autoplay: level restarted");
    _phase = Phase::Starting;
}

void Autoplayer::Wait(float min, float max) { _nextAction = _now + _random.Range(min, max); }

void Autoplayer::Tap(glm::vec2 screen) {
    const int64_t frame = Engine::Time::frameCount() + 1;
    if (_touch) {
        _input.Tap(frame, screen, /*fingerId=*/0);
    } else {
        _input.Click(frame, screen);
    }
}

void Autoplayer::Step() {
    _now = Engine::Time::time();
    if (_now < _nextAction || Engine::Application::isQuitting()) {
        return;
    }
    // Prompts first: while one is shown the world does not take taps.
    if (DismissPanels()) {
        Wait(ButtonDelayMin, ButtonDelayMax);
        return;
    }
    if (_settings.chaos && _phase != Phase::Starting && _restartAt >= 0.0 && _now >= _restartAt) {
        _restartAt = -1.0;
        if (Restart()) {
            Wait(ButtonDelayMin, ButtonDelayMax);
            return;
        }
    }
    if (_phase == Phase::Celebrating && PressNext()) {
        Wait(ButtonDelayMin, ButtonDelayMax);
        return;
    }
    if (_settings.chaos && _random.Chance(ChaosRandomTapChance)) {
        const glm::ivec2 size = Engine::Camera::ScreenSize();
        Tap({_random.Range(0.0f, static_cast<float>(size.x)), _random.Range(0.0f, static_cast<float>(size.y))});
        ++_levelTaps;
        Wait(TapGapMin, TapGapMax);
        return;
    }
    if (_phase != Phase::Playing) {
        Wait(LookAgainMin, LookAgainMax);
        return;
    }
    FindTargets(/*anyColour=*/_now - _lastHit > OwnColourPatience, _targets);
    std::vector<Target>& dudes = _dudeTargets;
    std::vector<Target>& bombs = _bombTargets;
    dudes.clear();
    bombs.clear();
    for (const Target& t : _targets) {
        (t.bomb ? bombs : dudes).push_back(t);
    }
    const Target* chosen = nullptr;
    if (!bombs.empty() && _random.Chance(_settings.chaos ? ChaosBombChance : BombChance)) {
        chosen = &bombs[_random.Index(bombs.size())];
    } else if (!dudes.empty()) {
        chosen = &dudes[_random.Index(dudes.size())];
    }
    if (chosen == nullptr) {
        Wait(LookAgainMin, LookAgainMax);
        return;
    }
    if (!chosen->ownColour) {
        Engine::Log::Debug("autoplay: no dude on a blob of its own colour for a while; tapping another one");
    }
    Tap(chosen->screen);
    ++_levelTaps;
    _lastHit = _now;
    Wait(TapGapMin, TapGapMax);
}

void Autoplayer::FindTargets(bool anyColour, std::vector<Target>& targets) const {
    targets.clear();
    Engine::Camera* camera = Engine::Camera::main();
    if (camera == nullptr) {
        return;
    }
    auto& painting = _gameplay.CurrentPainting();
    const auto& view = _gameplay.PaintingCanvasView();
    const auto& unpainted = _waypoints.NotVisitedWaypoints();
    const auto isUnpainted = [&unpainted](const Engine::Color& blob) {
        return std::any_of(unpainted.begin(), unpainted.end(),
                           [&blob](const auto& w) { return Tools::Utils::Compare(w.Color, blob); });
    };
    // The same rule as the tap resolution: the blob colour under the thing, ahead along its facing.
    const auto blobUnder = [&](const CoreMechanic::Dudes::IClickable& thing) {
        return CoreMechanic::Gameplay::GetMaskColor(painting.MaskTexture(), view.GetViewportPosition(thing.Position()),
                                                    thing.Direction());
    };
    for (CoreMechanic::Dudes::Dude* dude : _dudes.Dudes()) {
        if (dude == nullptr || !dude->gameObject().activeInHierarchy() || dude->gameObject().IsDestroyed()) {
            continue;
        }
        const Engine::Color blob = blobUnder(*dude);
        if (blob.a == 0.0f || !isUnpainted(blob)) {
            continue;
        }
        const Engine::Color* intended = IntendedColour(painting.ActivePalette(), blob);
        const bool own = Tools::Utils::Compare(blob, dude->Color()) ||
                         (intended != nullptr && Tools::Utils::Compare(*intended, dude->Color()));
        if (!own && !anyColour) {
            continue;
        }
        if (auto screen = TapPoint(dude->gameObject(), *camera)) {
            targets.push_back({*screen, false, own});
        }
    }
    for (CoreMechanic::Dudes::Bomb* bomb : _bombs.Bombs()) {
        if (bomb == nullptr || !bomb->gameObject().activeInHierarchy() || bomb->gameObject().IsDestroyed()) {
            continue;
        }
        const Engine::Color blob = blobUnder(*bomb);
        // Outside chaos only bombs that cost nothing: on a blob that is white anyway.
        if (blob.a == 0.0f || (!_settings.chaos && !isUnpainted(blob))) {
            continue;
        }
        if (auto screen = TapPoint(bomb->gameObject(), *camera)) {
            targets.push_back({*screen, true, true});
        }
    }
}

// The middle of the thing's collider on screen, if a tap there would reach it: on screen, not under a
// screen widget, and the nearest tappable thing along the ray.
std::optional<glm::vec2> Autoplayer::TapPoint(const Engine::GameObject& object, Engine::Camera& camera) const {
    glm::vec3 centre = object.transform().position();
    if (const auto* capsule = object.GetComponent<Engine::CapsuleCollider>()) {
        glm::vec3 a, b;
        capsule->WorldSegment(a, b);
        centre = 0.5f * (a + b);
    } else if (const auto* sphere = object.GetComponent<Engine::SphereCollider>()) {
        centre = sphere->worldCenter();
    }
    const glm::vec3 screen = camera.WorldToScreenPoint(centre);
    if (!OnScreen(screen) || OverScreenUI(glm::vec2(screen))) {
        return std::nullopt;
    }
    Engine::RaycastHit hit;
    const Engine::Ray ray = camera.ScreenPointToRay({screen.x, screen.y, 0.0f});
    constexpr int clickable = 1 << CoreMechanic::LevelManager::ClickableLayer;
    if (!Engine::Physics::Raycast(ray, hit, Engine::Physics::Infinity, clickable) ||
        hit.gameObject != &object) {
        return std::nullopt;
    }
    return glm::vec2(screen);
}

bool Autoplayer::OverScreenUI(glm::vec2 screen) const {
    // The painting itself is a world-space panel: only screen-space widgets are in the way of a tap.
    Engine::Camera* seenBy = nullptr;
    return Engine::EventSystem::Raycast(screen, &seenBy) != nullptr && seenBy == nullptr;
}

std::optional<glm::vec2> Autoplayer::ScreenCentre(const Engine::RectTransform& rect) const {
    const Engine::Canvas* canvas = CanvasAbove(rect.gameObject());
    if (canvas == nullptr) {
        return std::nullopt;
    }
    std::array<glm::vec3, 4> corners;
    rect.GetWorldCorners(corners);
    const glm::vec3 centre = 0.5f * (corners[0] + corners[2]);
    const Engine::Canvas& root = canvas->rootCanvas();
    if (root.renderMode() == Engine::RenderMode::ScreenSpaceOverlay) {
        return glm::vec2(centre);  // below a screen-space canvas, world units are screen pixels
    }
    Engine::Camera* camera = root.eventCamera();
    if (camera == nullptr) {
        return std::nullopt;
    }
    const glm::vec3 screen = camera->WorldToScreenPoint(centre);
    return screen.z > 0.0f ? std::optional<glm::vec2>(glm::vec2(screen)) : std::nullopt;
}

// Where to tap the button: the middle of its rectangle on screen, if it reacts to presses now and a tap
// there reaches it (nothing covers it; it may still be flying in).
std::optional<glm::vec2> Autoplayer::ButtonOnScreen(const Engine::Button& button) const {
    if (!button.IsInteractable()) {
        return std::nullopt;
    }
    const auto* rect = button.gameObject().GetComponent<Engine::RectTransform>();
    if (rect == nullptr) {
        return std::nullopt;
    }
    const auto centre = ScreenCentre(*rect);
    if (!centre || !OnScreen({centre->x, centre->y, 1.0f})) {
        return std::nullopt;
    }
    const Engine::Graphic* top = Engine::EventSystem::Raycast(*centre);
    if (top == nullptr || !IsUnder(top->gameObject(), button.gameObject())) {
        return std::nullopt;
    }
    return centre;
}

// The first button of the panel whose object name holds `nameHint` (any, when it is empty) that can be
// tapped now.
std::optional<glm::vec2> Autoplayer::ButtonOnScreen(const Engine::GameObject& panel,
                                                    const std::string& nameHint) const {
    std::vector<Engine::Button*>& buttons = _buttons;
    buttons.clear();
    panel.GetComponentsInChildren(buttons, /*includeInactive=*/false);
    for (Engine::Button* button : buttons) {
        if (!ContainsIgnoringCase(button->gameObject().name(), nameHint)) {
            continue;
        }
        if (auto centre = ButtonOnScreen(*button)) {
            return centre;
        }
    }
    return std::nullopt;
}

bool Autoplayer::DismissPanels() {
    if (auto centre = PanelCloseButton()) {
        Engine::Log::Debug("autoplay: closing a prompt");
        Tap(*centre);
        return true;
    }
    return false;
}

std::optional<glm::vec2> Autoplayer::PanelCloseButton() const {
    // The rate-us prompt is answered with its close button: rating would open the store page.
    if (auto* rateUs = FindActive<GameUI::RateUs>(_scene); rateUs != nullptr && rateUs->closeButton != nullptr) {
        if (auto centre = ButtonOnScreen(*rateUs->closeButton)) {
            return centre;
        }
    }
    // A placeholder advert is closed like a player would.
    if (auto* advert = FindActive<GameUI::InterstitialPanel>(_scene);
        advert != nullptr && advert->closeButton != nullptr) {
        if (auto centre = ButtonOnScreen(*advert->closeButton)) {
            return centre;
        }
    }
    return std::nullopt;
}

std::vector<glm::vec2> Autoplayer::TapPoints() const {
    std::vector<glm::vec2> points;
    if (auto centre = PanelCloseButton()) {
        points.push_back(*centre);
        return points;
    }
    if (_phase == Phase::Celebrating) {
        if (auto* next = FindActive<GameUI::NextButton>(_scene)) {
            if (auto centre = ButtonOnScreen(next->gameObject(), "")) {
                points.push_back(*centre);
            }
        }
        return points;
    }
    if (_phase != Phase::Playing) {
        return points;
    }
    // Its own colour; when no dude has stood on such a blob for a while, any unpainted blob, as the player
    // does once its patience runs out.
    const double now = Engine::Time::time();
    for (const bool anyColour : {false, true}) {
        if (anyColour && now - _ownColourSeen <= OwnColourPatience) {
            break;
        }
        std::vector<Target> targets;  // a query from the page, not a frame's work
        FindTargets(anyColour, targets);
        for (const Target& target : targets) {
            if (!target.bomb) {
                points.push_back(target.screen);
            }
        }
        if (!points.empty()) {
            if (!anyColour) {
                _ownColourSeen = now;
            }
            break;
        }
    }
    return points;
}

bool Autoplayer::PressNext() {
    if (auto* next = FindActive<GameUI::NextButton>(_scene)) {
        if (auto centre = ButtonOnScreen(next->gameObject(), "")) {
            Tap(*centre);
            return true;
        }
    }
    if (!_waitLogged && _now - _completedAt > NextButtonPatience) {
        Engine::Log::Warning("autoplay: the painting is finished but no next button can be tapped");
        _waitLogged = true;
    }
    return false;
}

bool Autoplayer::Restart() {
    if (auto* hud = FindActive<GameUI::LevelUI>(_scene)) {
        if (auto centre = ButtonOnScreen(hud->gameObject(), "restart")) {
            Tap(*centre);
            Engine::Log::Debug("autoplay: tapping the restart button");
            return true;
        }
    }
    return false;
}
