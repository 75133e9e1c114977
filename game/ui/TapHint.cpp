/*
 * Points a hand at a tappable dude by recomputing its screen position every frame. The builder
 * puts the component on the root and the hand on a child; Inject then gathers the game's services
 * into a finder and passes it to Watch. From then on Refresh, run at Start and in each LateUpdate,
 * checks the level counter and the tap flag, asks the finder for a scene point, projects it
 * through the main camera and places the hand there, or hides it.
 */
#include "game/ui/TapHint.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Time.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/scene/Transform.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "foundation/Utils.h"
#include "game/dudes/Dude.h"
#include "game/dudes/DudeManager.h"
#include "game/dudes/WaypointManager.h"
#include "game/flow/Gameplay.h"
#include "game/flow/HintGiver.h"
#include "game/flow/LevelManager.h"
#include "game/flow/PaintingProvider.h"
#include "game/paintings/Painting.h"
#include "game/paintings/PaintingCanvasUI.h"
#include "game/ui/PanelParts.h"

namespace GameUI {

namespace {

using CoreMechanic::Dudes::Dude;

// The middle of the dude's body, where a finger would land.
glm::vec3 BodyCentre(const Dude& dude) {
    // Averages the two ends of the capsule's segment: ends at heights 0.5 and 1.5 give 1.0.
    // Without a capsule the object's own position serves.
    if (const auto* capsule = dude.gameObject().GetComponent<Engine::CapsuleCollider>()) {
        glm::vec3 a, b;
        capsule->WorldSegment(a, b);
        return 0.5f * (a + b);
    }
    return dude.transform().position();
}

}  // namespace

TapHint::TapHint() = default;
TapHint::~TapHint() = default;

void TapHint::Inject(Engine::Container& container) {
    auto* gameplay = container.TryResolve<CoreMechanic::Gameplay>();
    auto* levelManager = container.TryResolve<CoreMechanic::LevelManager>();
    auto* dudes = container.TryResolve<CoreMechanic::Dudes::DudeManager>();
    auto* waypoints = container.TryResolve<CoreMechanic::Dudes::WaypointManager>();
    auto* prefs = container.TryResolve<Engine::PlayerPrefs>();
    // All five or nothing: returning here leaves _prefs null and _finder empty, which Refresh
    // takes as a reason to hide the hand.
    if (gameplay == nullptr || levelManager == nullptr || dudes == nullptr || waypoints == nullptr ||
        prefs == nullptr) {
        return;
    }
    // The dude pointed at stays the one while it is worth tapping, so the hand follows it rather than
    // jumping between dudes.
    Finder finder = [gameplay, dudes, waypoints, chosen = static_cast<const Dude*>(nullptr)]() mutable
        -> std::optional<glm::vec3> {
        if (gameplay->Canvas() == nullptr || !gameplay->CurrentPainting().IsLoaded()) {
            return std::nullopt;
        }
        const auto& all = dudes->Dudes();
        // The pointer is looked up in the current list before it is dereferenced, so a dude that
        // has left the list is not touched. Keep this order of tests.
        const bool kept = chosen != nullptr && std::find(all.begin(), all.end(), chosen) != all.end() &&
                          CoreMechanic::StandsOnItsOwnRegion(*chosen, *gameplay, *waypoints);
        if (!kept) {
            chosen = nullptr;
            // The first match in list order wins, not the nearest one.
            for (const Dude* dude : all) {
                if (dude != nullptr && CoreMechanic::StandsOnItsOwnRegion(*dude, *gameplay, *waypoints)) {
                    chosen = dude;
                    break;
                }
            }
        }
        if (chosen == nullptr) {
            return std::nullopt;
        }
        return BodyCentre(*chosen);
    };
    Watch(levelManager->PlayerClicked(), *prefs, std::move(finder));
}

void TapHint::Watch(Engine::Event<CoreMechanic::Dudes::IClickable&>& clicked, const Engine::PlayerPrefs& prefs,
                    Finder finder) {
    // A fresh state on each call: a handler subscribed earlier keeps its own old state and cannot
    // mark this one as tapped.
    _state = std::make_shared<State>();
    _prefs = &prefs;
    _finder = std::move(finder);
    // Captures the shared state, not this, so a tap raised after the component is gone still
    // writes to live memory.
    clicked.Subscribe([state = _state](CoreMechanic::Dudes::IClickable&) { state->tapped = true; });
}

bool TapHint::IsShown() const { return hand != nullptr && hand->gameObject().activeSelf(); }

void TapHint::SetShown(bool shown) {
    if (hand != nullptr && hand->gameObject().activeSelf() != shown) {
        hand->gameObject().SetActive(shown);
    }
}

void TapHint::Refresh() {
    const bool firstLevel =
        _prefs != nullptr && CoreMechanic::PaintingProvider::PaintingsCollected(*_prefs) == 1;
    Engine::Camera* camera = Engine::Camera::main();
    std::optional<glm::vec3> point;
    // A point can be set only when camera and hand are both non-null, so the code below uses them
    // unchecked.
    if (firstLevel && !Tapped() && _finder && camera != nullptr && hand != nullptr) {
        point = _finder();
    }
    const glm::vec3 screen = point ? camera->WorldToScreenPoint(*point) : glm::vec3(0.0f);
    // A depth of 0 or less means the point is not in front of the camera, where its x and y would
    // mislead.
    if (!point || screen.z <= 0.0f) {
        SetShown(false);
        // The next showing starts its dip from rest, with the fingertip on the dude.
        _bobTime = 0.0f;
        return;
    }
    SetShown(true);
    // A slow dip away from the dude and back, like a finger about to tap; the hand lies below-right of its
    // fingertip, so it dips that way.
    _bobTime += Engine::Time::deltaTime();
    constexpr float Turn = 6.28318530718f;
    // Runs from 0 to 1 and back once per period: with a period of 1 second, 0.5 at 0.25 s, 1 at
    // 0.5 s and 0 at 1 s.
    const float dip = bobPeriod > 0.0f ? 0.5f - 0.5f * std::cos(Turn * _bobTime / bobPeriod) : 0.0f;
    float scale = 1.0f;
    if (const auto* image = hand->gameObject().GetComponent<Engine::Image>()) {
        if (const Engine::Canvas* canvas = image->canvas()) {
            scale = canvas->rootCanvas().scaleFactor();
        }
    }
    // bobDistance is in canvas units but the position is in pixels, hence the scale. Distance 20,
    // scale 2 and a full dip give 40 pixels, about 28 right and 28 down.
    const glm::vec2 offset = dip * bobDistance * scale * glm::normalize(glm::vec2(1.0f, -1.0f));
    hand->transform().SetPosition(glm::vec3(screen.x + offset.x, screen.y + offset.y, 0.0f));
}

namespace {

void BuildTapHint(Engine::GameObject& root, const nlohmann::json& data, Engine::TemplateLibrary::Context& context) {
    const PanelParts::Fields read(data, context.file);
    PanelParts::Builder build{context.scene, root.AddComponent<PanelParts::PanelResources>(&context.library)};
    // The root covers its parent and takes no press; the hand is placed in screen pixels each frame.
    root.AddComponent<Engine::RectTransform>().StretchOverParent();

    const PanelParts::Fields handData = read.Child("hand");
    Engine::GameObject& handObject = build.Object("Hand", root.transform());
    auto& rect = handObject.AddComponent<Engine::RectTransform>();
    rect.SetSizeDelta(handData.Size("size"));
    rect.SetPivot(handData.Pair("pivot"));
    auto& image = handObject.AddComponent<Engine::Image>();
    image.SetSprite(&build.resources.Icon(handData, "icon"));
    image.SetColor(handData.Color("color"));
    image.SetRaycastTarget(false);
    // Only the child is switched off; TapHint sits on the root, so its LateUpdate keeps running
    // and can show the hand again.
    handObject.SetActive(false);

    auto& hint = root.AddComponent<TapHint>();
    hint.hand = &rect;
    hint.bobDistance = read.NonNegative("bobDistance");
    hint.bobPeriod = read.NonNegative("bobPeriod");
    // NonNegative lets 0 through, and a period of 0 would leave the hand still.
    if (hint.bobPeriod <= 0.0f) {
        read.Fail("bobPeriod", "must be above 0");
    }
}

}  // namespace

void RegisterTapHintTemplate(Engine::TemplateLibrary& library) { library.Register("TapHint", BuildTapHint); }

}  // namespace GameUI
