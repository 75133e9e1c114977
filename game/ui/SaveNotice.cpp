/*
 * Mirrors the store's fault into a body object and its text, touching them only when the fault
 * changes; until both the widgets and the store are set, a refresh does nothing.
 */
#include "game/ui/SaveNotice.h"

#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Text.h"

namespace GameUI {

std::string SaveNotice::Message(Engine::PrefsFault fault) {
    return std::string("Progress cannot be saved: ") + Engine::PrefsFaultText(fault);
}

void SaveNotice::SetWidgets(Engine::GameObject& body, Engine::Text& text) {
    _body = &body;
    _text = &text;
    // Matches _shown, which starts at None: Refresh would see no change and leave a visible body
    // showing.
    _body->SetActive(false);
}

void SaveNotice::Inject(Engine::Container& container) {
    Engine::InjectInto(container, *this, &SaveNotice::Construct);
}

void SaveNotice::Construct(Engine::PlayerPrefs& prefs) {
    _prefs = &prefs;
}

bool SaveNotice::IsShown() const {
    return _body != nullptr && _body->activeSelf();
}

const std::string& SaveNotice::message() const {
    // Static, so the returned reference outlives the call.
    static const std::string none;
    return _text != nullptr ? _text->text() : none;
}

void SaveNotice::Refresh() {
    if (_prefs == nullptr || _body == nullptr) {
        return;
    }
    const Engine::PrefsFault fault = _prefs->Fault();
    if (fault == _shown) {
        return;  // the text is laid out again only when the reason changes
    }
    _shown = fault;
    // When the fault clears, the text stays, so message() still returns the last reason while
    // hidden.
    if (fault != Engine::PrefsFault::None) {
        _text->SetText(Message(fault));
    }
    _body->SetActive(fault != Engine::PrefsFault::None);
}

}  // namespace GameUI
