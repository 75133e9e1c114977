/*
 * Runs the gallery panel and builds its object tree from template data. BuildGallery creates the
 * objects and hands the panel its pointers, Inject finds the services and locks the world input,
 * and Start pairs the entries with the cells by index. Update then fills in thumbnails over the
 * following frames, while the buttons switch between the grid and one large picture. The index of
 * the large picture, -1 on the grid, is the state that saving and replaying depend on. Textures
 * belong to the panel and the images just point at them, so a texture has to be detached before it
 * is freed.
 */
#include "game/ui/GalleryPanel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Container.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/flow/Gameplay.h"
#include "game/flow/PaintingProvider.h"
#include "game/input/IInput.h"
#include "game/input/InputLock.h"
#include "game/ui/PanelParts.h"
#include "game/ui/RoundedImage.h"

namespace GameUI {

using CoreMechanic::Gallery;

// Constructor and destructor are defined here because the header only forward-declares InputLock
// and Texture2D, and a unique_ptr needs the complete type to delete it.
GalleryPanel::GalleryPanel() = default;
GalleryPanel::~GalleryPanel() = default;

// The gallery, gameplay and provider are optional and may stay null, which the later methods check
// for; the input goes through Construct.
void GalleryPanel::Inject(Engine::Container& container) {
    _gallery = container.TryResolve<Gallery>();
    _gameplay = container.TryResolve<CoreMechanic::Gameplay>();
    _provider = container.TryResolve<CoreMechanic::PaintingProvider>();
    if (_gallery != nullptr) {
        // This overwrites the folder, so a SetSaveFolder meant to win has to come after injection.
        // Without a gallery the folder is left as it was.
        _saveFolder = Gallery::PicturesFolder(std::getenv("XDG_PICTURES_DIR"), std::getenv("HOME"),
                                              Engine::Application::persistentDataPath());
    }
    Engine::InjectInto(container, *this, &GalleryPanel::Construct);
}

// The handle refers to the lock object, so the lock is made first and must outlive the handle. The
// member order in the header ensures that on destruction, when the handle goes first.
void GalleryPanel::Construct(GameInput::IInput& input) {
    _restriction = std::make_unique<GameInput::InputLock>();
    _lockHeld = GameInput::RestrictionHandle(input, *_restriction);
}

void GalleryPanel::Start() {
    if (_gallery != nullptr) {
        _entries = _gallery->Entries();
    }
    // From here on there are no more entries than cells, so an entry's index is also a valid index
    // into the cells and the thumbnails.
    if (_entries.size() > cells.size()) {
        _entries.resize(cells.size());  // the newest that fit
    }
    _thumbnails.resize(_entries.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        Cell& cell = cells[i];
        // Cells beyond the last entry are hidden. The images of the others stay off until Fit
        // turns them on, so a cell without a thumbnail shows just its face.
        cell.button->gameObject().SetActive(i < _entries.size());
        cell.image->gameObject().SetActive(false);
        const int index = static_cast<int>(i);
        cell.button->onClick() += [this, index] { ShowLarge(index); };
    }
    emptyText->gameObject().SetActive(_entries.empty());
    closeButton->onClick() += [this] { Hide(); };
    backButton->onClick() += [this] { ShowGrid(); };
    saveButton->onClick() += [this] { Save(); };
    playButton->onClick() += [this] { PlayAgain(); };
    // Sets the starting state before a picture may be opened over it. With no entries ShowLarge(0)
    // fails its range check and the grid stays, showing the empty line.
    ShowGrid();
    if (openNewest) {
        ShowLarge(0);
    }
}

void GalleryPanel::Update() {
    // One a frame: a PNG read and shrunk costs a few milliseconds, a whole gallery at once would not.
    while (_nextThumbnail < _entries.size()) {
        // Advanced before the load, so an unreadable file is passed over once and not retried each
        // frame. With three entries and the second unreadable, the first frame makes thumbnail 0
        // and the second frame tries 1, then makes 2.
        const size_t index = _nextThumbnail++;
        const std::optional<Gallery::Picture> picture = Gallery::Load(_entries[index].file);
        if (!picture) {
            continue;  // the cell stays blank; the next one is tried at once
        }
        const Gallery::Picture small = Gallery::Shrink(*picture, thumbnailSide);
        auto texture = std::make_unique<Engine::Texture2D>(small.width, small.height, Engine::TextureFormat::RGBA8,
                                                           /*readable=*/false);
        texture->SetPixels32(small.pixels);
        texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
        texture->SetName("Gallery/Thumbnail");
        texture->Apply();
        Fit(cells[index], *texture);
        // Moving the pointer does not move the texture, so the address Fit gave to the image stays
        // valid.
        _thumbnails[index] = std::move(texture);
        break;
    }
}

Engine::Texture2D* GalleryPanel::Thumbnail(size_t index) const {
    return index < _thumbnails.size() ? _thumbnails[index].get() : nullptr;
}

// Takes the smaller of the two ratios, so the picture keeps its proportions and stays inside the
// box. A 400 x 400 texture in a 200 x 100 box gets min(0.5, 0.25) = 0.25 and is shown at 100 x
// 100. The scale is not capped at 1, so a small picture is enlarged. The image keeps a bare
// pointer, so the caller must own the texture for as long as it is shown.
void GalleryPanel::Fit(const Cell& cell, Engine::Texture2D& texture) {
    const float scale = std::min(cell.box.x / static_cast<float>(texture.width()),
                                 cell.box.y / static_cast<float>(texture.height()));
    cell.image->rectTransform()->SetSizeDelta(
        glm::vec2(static_cast<float>(texture.width()), static_cast<float>(texture.height())) * scale);
    cell.image->SetTexture(&texture);
    cell.image->gameObject().SetActive(true);
}

void GalleryPanel::ShowLarge(int index) {
    if (index < 0 || index >= static_cast<int>(_entries.size())) {
        return;
    }
    // Loaded before anything changes, so a failed read leaves the current view and _shown as they
    // were.
    const std::optional<Gallery::Picture> picture = Gallery::Load(_entries[static_cast<size_t>(index)].file);
    if (!picture) {
        SetStatus("This picture cannot be read");
        return;
    }
    _largeTexture = std::make_unique<Engine::Texture2D>(picture->width, picture->height,
                                                        Engine::TextureFormat::RGBA8, /*readable=*/false);
    _largeTexture->SetPixels32(picture->pixels);
    _largeTexture->SetWrapMode(Engine::TextureWrapMode::Clamp);
    _largeTexture->SetName("Gallery/Picture");
    _largeTexture->Apply();
    Fit(largePicture, *_largeTexture);
    _shown = index;
    grid->SetActive(false);
    large->SetActive(true);
    SetStatus("");
    // Only a painting still in the game can be played again.
    const bool playable = _gameplay != nullptr && _provider != nullptr &&
                          _provider->Find(_entries[static_cast<size_t>(index)].hashCode) != nullptr;
    // Set again for each picture shown, since the button is shared by them. Saving stays possible
    // for a painting that can no longer be played.
    playButton->SetInteractable(playable);
}

void GalleryPanel::ShowGrid() {
    // With -1 both Save and PlayAgain return at once.
    _shown = -1;
    large->SetActive(false);
    grid->SetActive(true);
    // The image lets go of the texture before the reset frees it; the other way round it would
    // hold a dangling pointer.
    largePicture.image->SetTexture(nullptr);
    _largeTexture.reset();
}

void GalleryPanel::Save() {
    if (_shown < 0) {
        return;
    }
    const Gallery::Entry& entry = _entries[static_cast<size_t>(_shown)];
    // In a browser the kept file itself is offered as a download, and the save folder plays no
    // part.
    if (Engine::Application::platform() == Engine::RuntimePlatform::WebGLPlayer) {
        // The name needs 11 + 8 + 4 characters and the terminator, 24 bytes in all. The hash is
        // padded to eight hex digits, so 255 becomes 000000ff.
        char name[40];
        std::snprintf(name, sizeof name, "paintdudes-%08x.png", static_cast<uint32_t>(entry.hashCode));
        SetStatus(Engine::Application::OfferDownload(name, entry.file) ? std::string("Downloading ") + name
                                                                       : "The download did not start");
        return;
    }
    const Gallery::Saved saved = Gallery::SaveCopy(entry, _saveFolder);
    if (saved.ok()) {
        SetStatus("Saved to " + saved.file.string());
    } else {
        Engine::Log::Warning("gallery: " + saved.error);
        SetStatus("Not saved: " + saved.error);
    }
}

void GalleryPanel::PlayAgain() {
    if (_shown < 0 || _gameplay == nullptr || _provider == nullptr) {
        return;
    }
    // Looked up again at the press, and a painting that is not found leaves the panel open.
    CoreMechanic::Paintings::Painting* painting = _provider->Find(_entries[static_cast<size_t>(_shown)].hashCode);
    if (painting == nullptr) {
        return;
    }
    // Hide comes before PlayNow so that the Closed listeners have run and the panel's input lock
    // is released when the painting starts. The local reference means nothing is read from the
    // panel after Hide.
    CoreMechanic::Gameplay& gameplay = *_gameplay;
    Hide();
    gameplay.PlayNow(*painting);
}

void GalleryPanel::SetStatus(std::string line) {
    _status = std::move(line);
    statusText->SetText(_status);
}

// Closed is raised first, so its listeners run while the lock is still held and the panel is still
// in the scene.
void GalleryPanel::Hide() {
    _closed.Invoke();
    _lockHeld.Release();
    Engine::GameObject::Destroy(gameObject());
}

// --- Template -------------------------------------------------------------------------------------------

namespace {

using PanelParts::Builder;
using PanelParts::Fields;

// A picture's place: a rounded "frame" (Place fields, color, radius) and, inside it, a picture of at most
// the frame's size less "margin" on every side.
GalleryPanel::Cell Frame(Builder& build, Engine::GameObject& frame, const Fields& read, bool pressable) {
    const glm::vec2 size = build.Place(frame, read).sizeDelta();
    Engine::GameObject& face = build.Object("Face", frame.transform());
    face.AddComponent<Engine::RectTransform>().SetSizeDelta(size);
    RoundedImage& faceImage = build.Rounded(face, read, pressable);
    Engine::GameObject& picture = build.Object("Picture", frame.transform());
    picture.AddComponent<Engine::RectTransform>();
    auto& image = picture.AddComponent<Engine::RawImage>();
    // The picture lies within the button's area and must not take the presses meant for it.
    image.SetRaycastTarget(false);
    GalleryPanel::Cell cell;
    cell.image = &image;
    // The margin counts on both sides: a 200 x 150 frame with a margin of 10 leaves a box of 180 x
    // 130.
    cell.box = size - glm::vec2(2.0f * read.NonNegative("margin"));
    // Without this the cell's button stays null. That suits the large picture, but Start uses the
    // button of each grid cell unchecked.
    if (pressable) {
        auto& button = frame.AddComponent<Engine::Button>();
        button.SetTargetGraphic(&faceImage);
        cell.button = &button;
    }
    return cell;
}

// "backdrop" (a dimmed screen), "card" (the panel), "title" and "empty" (labels), "closeButton";
// "grid": {"columns", "rows", "spacing" (from one cell's centre to the next), "position" (the centre of
// the whole grid), "thumbnailSide" (texels), "cell" (a frame)}; "large": {"picture" (a frame),
// "saveButton", "playButton", "backButton", "status" (a label)}.
void BuildGallery(Engine::GameObject& root, const nlohmann::json& data, Engine::TemplateLibrary::Context& context) {
    const Fields read(data, context.file);
    Builder build{context.scene, root.AddComponent<PanelParts::PanelResources>(&context.library)};
    build.Backdrop(root, read.Child("backdrop"));
    Engine::GameObject& card = build.Card(root.transform(), read.Child("card"));
    build.Label(card.transform(), read.Child("title"));

    // Start uses the panel's template pointers without null checks, so a pointer added there has
    // to be filled in by this builder as well.
    auto& panel = root.AddComponent<GalleryPanel>();
    panel.closeButton = &build.Button(card.transform(), "CloseButton", read.Child("closeButton"));

    const Fields gridData = read.Child("grid");
    Engine::GameObject& grid = build.Object("Grid", card.transform());
    grid.AddComponent<Engine::RectTransform>().SetAnchoredPosition(gridData.Pair("position"));
    panel.grid = &grid;
    const int columns = gridData.Int("columns", 1, 8);
    const int rows = gridData.Int("rows", 1, 12);
    const glm::vec2 spacing = gridData.Size("spacing");
    panel.thumbnailSide = gridData.Int("thumbnailSide", 16, 1024);
    const Fields cellData = gridData.Child("cell");
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            Engine::GameObject& cell = build.Object("Cell", grid.transform());
            // Three columns spaced 100 apart land at x = -100, 0 and 100; two rows spaced 80 apart
            // land at y = 40 and -40, the first row on top.
            GalleryPanel::Cell made = Frame(build, cell, cellData, /*pressable=*/true);
            // Reading order from the top left, about the grid's centre.
            cell.GetComponent<Engine::RectTransform>()->SetAnchoredPosition(
                glm::vec2((static_cast<float>(column) - (columns - 1) * 0.5f) * spacing.x,
                          ((rows - 1) * 0.5f - static_cast<float>(row)) * spacing.y));
            // The push order fixes which entry a cell shows: index = row * columns + column, so
            // the newest picture is at the top left.
            panel.cells.push_back(made);
        }
    }
    panel.emptyText = &build.Label(card.transform(), read.Child("empty"));

    const Fields largeData = read.Child("large");
    Engine::GameObject& large = build.Object("Large", card.transform());
    large.AddComponent<Engine::RectTransform>();
    panel.large = &large;
    Engine::GameObject& picture = build.Object("LargePicture", large.transform());
    panel.largePicture = Frame(build, picture, largeData.Child("picture"), /*pressable=*/false);
    panel.saveButton = &build.Button(large.transform(), "SaveButton", largeData.Child("saveButton"));
    panel.playButton = &build.Button(large.transform(), "PlayButton", largeData.Child("playButton"));
    panel.backButton = &build.Button(large.transform(), "BackButton", largeData.Child("backButton"));
    panel.statusText = &build.Label(large.transform(), largeData.Child("status"));
    // The line can carry a whole file path or an error text, which may be too long for one row.
    panel.statusText->SetWrap(true);
}

}  // namespace

// BuildGallery is local to this file, so this function is how the library gets hold of it.
void RegisterGalleryTemplate(Engine::TemplateLibrary& library) { library.Register("Gallery", BuildGallery); }

}  // namespace GameUI
