/*
 * Asks the player for a star rating and, for a high one, opens the store page. Input is restricted
 * from Construct until Hide. Start connects the buttons and makes the first selection through the
 * same method as a press, which keeps the stored rating and the coloured stars in step. Both the
 * rate and the close button raise _rated, but only closing also hides the prompt; after a rating
 * it stays until Hide is called.
 */
#include "game/ui/RateUs.h"

#include <exception>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/math/Color.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/input/IInput.h"
#include "game/input/InputLock.h"
#include "game/ui/GooglePlayLink.h"
#include "game/ui/IUrlOpener.h"
#include "game/ui/SystemUrlOpener.h"

namespace GameUI {

namespace {

// More than this many stars sends the player to the store.
constexpr int StoreRatingAbove = 3;
// The selection the prompt opens with: the fifth star.
constexpr int DefaultStar = 4;

}  // namespace

RateUs::RateUs() = default;
RateUs::~RateUs() = default;

void RateUs::Inject(Engine::Container& container) {
    // Without an opener in the container the member keeps its value; if that is null,
    // OnRateClicked falls back to the system opener.
    if (IUrlOpener* opener = container.TryResolve<IUrlOpener>()) {
        _opener = opener;
    }
    Engine::InjectInto(container, *this, &RateUs::Construct);
}

void RateUs::Construct(GameInput::IInput& input) {
    _input = &input;
    _lockHeld = GameInput::RestrictionHandle(input, _restriction);
}

void RateUs::Start() {
    // Index 4 must exist for the default selection, so four stars throw and five pass.
    if (stars.size() <= static_cast<size_t>(DefaultStar)) {
        throw std::logic_error("RateUs needs at least five stars");
    }
    closeButton->onClick() += [this] { OnCloseClicked(); };
    rateButton->onClick() += [this] { OnRateClicked(); };
    for (size_t i = 0; i < stars.size(); ++i) {
        const int index = static_cast<int>(i);
        stars[i]->onClick() += [this, index] { StarClicked(index); };
    }
    StarClicked(DefaultStar);
}

// Prefers the button's target graphic, then a graphic on its own object. The result may be null,
// and StarClicked then leaves that star uncoloured.
Engine::Graphic* RateUs::ImageOf(Engine::Button& star) {
    if (Engine::Graphic* target = star.targetGraphic()) {
        return target;
    }
    return star.gameObject().GetComponent<Engine::Graphic>();
}

void RateUs::StarClicked(int index) {
    // Index 2 gives a rating of 3 and colours stars 0 to 2, which is not above StoreRatingAbove;
    // index 3 gives 4 and leads to the store.
    _rate = index + 1;
    for (size_t i = 0; i < stars.size(); ++i) {
        if (Engine::Graphic* image = ImageOf(*stars[i])) {
            image->SetColor(static_cast<int>(i) <= index ? Engine::Color::White() : Engine::Color::Clear());
        }
    }
}

std::string RateUs::StoreLink() const { return GooglePlayLink::Address(storeAddress, applicationId); }

void RateUs::OnRateClicked() {
    if (_rate > StoreRatingAbove) {
        // A store page that cannot be opened costs the player nothing: the prompt still counts as answered.
        try {
            IUrlOpener& opener = _opener != nullptr ? *_opener : SystemUrlOpener::Shared();
            const std::string url = StoreLink();
            if (!opener.Open(url)) {
                Engine::Log::Warning("RateUs: the store page could not be opened: " + url);
            }
        } catch (const std::exception& e) {
            Engine::Log::Warning(std::string("RateUs: the store page could not be opened: ") + e.what());
        }
    }
    _rated.Invoke();
}

void RateUs::OnCloseClicked() {
    // Closing counts as an answer.
    _rated.Invoke();
    Hide();
}

void RateUs::Hide() {
    _closed.Invoke();
    // Input is freed here, after the _closed listeners have run, rather than left to the object's
    // destruction.
    _lockHeld.Release();
    Engine::GameObject::Destroy(gameObject());
}

}  // namespace GameUI
