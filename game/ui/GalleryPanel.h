#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "game/flow/Gallery.h"
#include "game/input/RestrictionHandle.h"

namespace Engine {
class Button;
class Container;
class GameObject;
class RawImage;
class Text;
class Texture2D;
class TemplateLibrary;
}  // namespace Engine

namespace GameInput {
class IInput;
class InputLock;
}  // namespace GameInput

namespace CoreMechanic {
class Gameplay;
class PaintingProvider;
}  // namespace CoreMechanic

namespace GameUI {

// The gallery of won paintings: a grid of thumbnails, newest first (a friendly line when there are none),
// and a close button. Tapping a thumbnail shows the picture large with "Save" (a copy in the pictures
// folder, or a download in a browser; the line under it says where, or why not) and "Play again" (the
// panel closes and that painting is played now; the painting order goes on afterwards), and a way back.
//
// The thumbnails are made from the kept PNGs when the panel opens, one a frame, scaled down; they and the
// large picture go with the panel. From construction until Hide the world input is locked, as the rating
// prompt does.
class GalleryPanel final : public Engine::Component {
public:
    static constexpr const char* TemplateName = "UI/Gallery";

    struct Cell {
        Engine::Button* button = nullptr;
        Engine::RawImage* image = nullptr;
        glm::vec2 box{0.0f};  // the most the picture may cover
    };
    // Template data.
    Engine::Button* closeButton = nullptr;
    Engine::GameObject* grid = nullptr;
    std::vector<Cell> cells;  // reading order
    Engine::Text* emptyText = nullptr;
    Engine::GameObject* large = nullptr;
    Cell largePicture;
    Engine::Button* saveButton = nullptr;
    Engine::Button* playButton = nullptr;
    Engine::Button* backButton = nullptr;
    Engine::Text* statusText = nullptr;
    int thumbnailSide = 256;  // texels of a thumbnail's longer side
    bool openNewest = false;  // set before it starts: shows the newest picture large at once (pictures of it)

    GalleryPanel();
    ~GalleryPanel() override;

    // The world input; the gallery, the level loop and the painting provider when bound.
    void Inject(Engine::Container& container) override;
    void Construct(GameInput::IInput& input);
    // What the panel shows and where Save writes (the pictures folder unless told).
    void SetGallery(CoreMechanic::Gallery* gallery) { _gallery = gallery; }
    void SetSaveFolder(std::filesystem::path folder) { _saveFolder = std::move(folder); }
    void SetPlayer(CoreMechanic::Gameplay* gameplay, CoreMechanic::PaintingProvider* provider) {
        _gameplay = gameplay;
        _provider = provider;
    }

    Engine::Event<>& Closed() { return _closed; }
    // Raises Closed, unlocks the world input and takes the panel out of the scene (at the end of the frame).
    void Hide();

    // The entries shown, newest first (read when the panel starts).
    const std::vector<CoreMechanic::Gallery::Entry>& entries() const { return _entries; }
    // The thumbnail of entries()[index], or null while it is not made yet (or could not be read).
    Engine::Texture2D* Thumbnail(size_t index) const;
    bool IsEmpty() const { return _entries.empty(); }
    // The entry shown large, or -1 on the grid.
    int shown() const { return _shown; }

    void ShowLarge(int index);
    void ShowGrid();
    void Save();
    void PlayAgain();
    const std::string& status() const { return _status; }

protected:
    void Start() override;
    void Update() override;

private:
    void SetStatus(std::string line);
    static void Fit(const Cell& cell, Engine::Texture2D& texture);

    Engine::Event<> _closed;
    std::unique_ptr<GameInput::InputLock> _restriction;
    GameInput::RestrictionHandle _lockHeld;
    CoreMechanic::Gallery* _gallery = nullptr;
    CoreMechanic::Gameplay* _gameplay = nullptr;
    CoreMechanic::PaintingProvider* _provider = nullptr;
    std::filesystem::path _saveFolder;
    std::vector<CoreMechanic::Gallery::Entry> _entries;
    std::vector<std::unique_ptr<Engine::Texture2D>> _thumbnails;  // one an entry shown, null until made
    size_t _nextThumbnail = 0;
    std::unique_ptr<Engine::Texture2D> _largeTexture;
    int _shown = -1;
    std::string _status;
};

// Registers the "Gallery" builder (assets/templates/UI/Gallery.json).
void RegisterGalleryTemplate(Engine::TemplateLibrary& library);

}  // namespace GameUI
