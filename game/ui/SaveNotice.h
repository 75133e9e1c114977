#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/storage/IPrefsBackend.h"

namespace Engine {
class Container;
class GameObject;
class PlayerPrefs;
class Text;
}  // namespace Engine

namespace GameUI {

// A small line at the foot of the screen for as long as progress cannot be saved: "Progress cannot be
// saved: <why>". It looks at the store once a frame (which costs no I/O) and shows its body while the
// store is not persistent, so it goes as soon as a save gets through again. Made from TemplateName under
// the UI root's safe area; it never takes a tap.
class SaveNotice : public Engine::Component {
public:
    static constexpr const char* TemplateName = "UI/SaveNotice";

    // The line shown for `fault`.
    static std::string Message(Engine::PrefsFault fault);

    // Its widgets, from the template: the body that shows and hides, and the text in it.
    void SetWidgets(Engine::GameObject& body, Engine::Text& text);
    void Inject(Engine::Container& container) override;
    void Construct(Engine::PlayerPrefs& prefs);

    bool IsShown() const;
    const std::string& message() const;

protected:
    void Start() override { Refresh(); }
    void Update() override { Refresh(); }

private:
    void Refresh();

    Engine::PlayerPrefs* _prefs = nullptr;
    Engine::GameObject* _body = nullptr;
    Engine::Text* _text = nullptr;
    Engine::PrefsFault _shown = Engine::PrefsFault::None;
};

}  // namespace GameUI
