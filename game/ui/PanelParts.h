#pragma once

// The pieces the pop-up panels' template builders share: a field reader for their JSON, the textures a
// copy owns, and the builder of their rounded cards, buttons, crosses, labels and switches.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "foundation/TemplateReader.h"

namespace Engine {
class Button;
class GameObject;
class Image;
class RectTransform;
class Scene;
class TemplateLibrary;
class Text;
class Texture2D;
class Transform;
}  // namespace Engine

namespace GameUI {

class CustomToggle;
class RoundedImage;

namespace PanelParts {

// The panels read their JSON with the template reader.
using Fields = Tools::TemplateReader;

// The panel's textures: its icons and the disc its rounded shapes are cut from. With a library, they are
// the library's, read or drawn once for every copy of every panel (a panel shown again between levels
// reads no file); without one, the copy's own. Either way the copy holds them as long as it lives.
class PanelResources : public Engine::Component {
public:
    explicit PanelResources(Engine::TemplateLibrary* shared = nullptr);
    ~PanelResources() override;

    // "icons/star" -> <assets>/icons/star.png.
    Engine::Texture2D& Icon(const Fields& read, std::string_view key);
    Engine::Texture2D& Disc();

private:
    static constexpr int DiscSize = 128;  // texels across: enough for smooth corners at panel sizes
    Engine::TemplateLibrary* _shared;
    std::vector<std::shared_ptr<Engine::Texture2D>> _textures;
    std::shared_ptr<Engine::Texture2D> _disc;
};

// The picture a template field names (Fields::Texture), from `shared` when there is one.
std::shared_ptr<Engine::Texture2D> SharedTexture(Engine::TemplateLibrary* shared, const Fields& read,
                                                 std::string_view key);

struct Builder {
    Engine::Scene& scene;
    PanelResources& resources;

    Engine::GameObject& Object(const char* name, Engine::Transform& parent);
    // An element centred at "position" (from its parent's centre) of "size".
    Engine::RectTransform& Place(Engine::GameObject& object, const Fields& read);
    // An element over its parent's rectangle: "anchorMin", "anchorMax", "size" (added to the anchored
    // box) and "position".
    Engine::RectTransform& Stretch(Engine::GameObject& object, const Fields& read);
    // Stretch fields and a plain image in "color" over them, which catches presses even when fully
    // transparent (a panel's backdrop).
    Engine::RectTransform& Backdrop(Engine::GameObject& object, const Fields& read);
    // "color" and "radius" of a rounded shape.
    RoundedImage& Rounded(Engine::GameObject& object, const Fields& read, bool raycast);
    RoundedImage& Rounded(Engine::GameObject& object, Engine::Color color, float radius, bool raycast);
    // A soft drop shadow under a rounded shape of `size`: "shadowColor", "shadowOffset".
    void Shadow(Engine::Transform& parent, const Fields& read, glm::vec2 size);
    // A rounded card ("Card") with its shadow: Place fields, "color", "radius", shadow. Its face catches
    // presses, so a press on the card does not reach what lies behind it.
    Engine::GameObject& Card(Engine::Transform& parent, const Fields& read);
    // An icon at the parent's centre, not catching presses.
    Engine::Image& Icon(Engine::Transform& parent, Engine::Texture2D& sprite, glm::vec2 size, Engine::Color color);
    // A cross of two rounded bars, "size" each (length, thickness), in "color", turned by +-"angle". On a
    // switch ("veil" given: the switch's size and corner radius), an optional "veilColor" lays a pale
    // cover over the switch's icon under the bars, so the icon looks switched off and the mark reads clearly.
    Engine::GameObject& Cross(Engine::Transform& parent, const Fields& read, const RoundedImage* veil = nullptr);
    // A text "text" of "fontSize" in "color", centred in an element of "size" at "position".
    Engine::Text& Label(Engine::Transform& parent, const Fields& read);
    // A round switch: the style ("switch": size, color, radius, shadow, iconSize, iconColor, cross) and
    // its own data (position, icon, inverted). The disc catches the presses for the toggle on the object.
    CustomToggle& Switch(Engine::Transform& parent, const char* name, const Fields& style, const Fields& own);
    // A rounded button: size, position, color, radius, shadow; optional "label" (a Label) and "cross".
    Engine::Button& Button(Engine::Transform& parent, const char* name, const Fields& read);
};

}  // namespace PanelParts
}  // namespace GameUI
