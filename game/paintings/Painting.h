#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/math/Color.h"
#include "engine/render/Texture2D.h"
#include "game/paintings/BehaviourOverrides.h"
#include "game/paintings/Blob.h"
#include "game/paintings/Modifier.h"

namespace CoreMechanic::Paintings {

using CoreMechanic::Dudes::Behaviours::BehaviourOverrides;

// The heavy part of a painting: its pictures.
struct PaintingPictures {
    std::unique_ptr<Engine::Texture2D> mask;
    std::unique_ptr<Engine::Texture2D> outline;
    std::unique_ptr<Engine::Texture2D> effect;  // may stay null
};

// Brings a painting's pictures in piece by piece: each call does one bounded piece of work (decode one
// file, check the mask, upload one picture) on `pictures` and returns true once they are complete. Throws
// PaintingError for a picture that breaks what the game relies on.
using PictureSteps = std::function<bool(PaintingPictures& pictures)>;
// Starts bringing the pictures in afresh; called for every load (again after a release).
using PictureSource = std::function<PictureSteps()>;
// Takes pictures a painting lets go (it may move any of them out to reuse them); what it leaves is destroyed.
using PictureRecycler = std::function<void(PaintingPictures& pictures)>;

// The picture of one level: its region mask, line drawing, optional decoration, palette, blobs, behaviour,
// start-of-level modifiers and stable identifier. PaintingLoader makes them from asset folders.
//
// The description (palette, blobs, behaviour, modifiers, hash code) is small and stays in memory for the
// run. The pictures are large: a painting made with a PictureSource holds them only between Load (or the
// LoadStep that finishes them) and Release, so that only the paintings in play are resident. A painting
// made with its pictures holds them for its life.
//
// The textures are made CPU-side and reach the GPU on first use (NativeHandle), so a painting can be
// loaded and inspected without a graphics context. The mask stays readable (GetPixel, GetPixelBilinear)
// and clamps at its edges; outline and effect drop their CPU copy once uploaded.
//
// The list accessors return the stored lists themselves: a change made through them is seen by every
// holder of the painting (progression makes a won painting plain this way, in memory only).
class Painting {
public:
    // `mask` and `outline` must not be null; `effect` may be.
    Painting(std::unique_ptr<Engine::Texture2D> mask, std::unique_ptr<Engine::Texture2D> outline,
             std::unique_ptr<Engine::Texture2D> effect, std::vector<Engine::Color> colors,
             std::vector<Blob> blobs, BehaviourOverrides behaviour, std::vector<Modifier> modifiers,
             int32_t hashCode);
    // Pictures on demand, from `source`; none is loaded yet.
    Painting(PictureSource source, std::vector<Engine::Color> colors, std::vector<Blob> blobs,
             BehaviourOverrides behaviour, std::vector<Modifier> modifiers, int32_t hashCode);
    ~Painting();
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;

    // Whether the pictures are in memory (the picture accessors below need them).
    // A painting that let only its line drawing go (ReleaseOutline) is not loaded: its mask is still there.
    bool IsLoaded() const { return _pictures.mask != nullptr && _pictures.outline != nullptr; }
    // Whether the mask is in memory (also after ReleaseOutline).
    bool HasMask() const { return _pictures.mask != nullptr; }
    // Whether the pictures' files have not arrived yet (the browser build fetches the later paintings
    // after the start): not an error, the painting is waited for. Never once loaded or without a check.
    bool Pending() const { return !IsLoaded() && _pending && _pending(); }
    // How to tell that the files are still on their way (PaintingLoader asks Engine::PendingAssets).
    void SetPendingCheck(std::function<bool()> pending) { _pending = std::move(pending); }
    // Where the pictures go when they are let go (Release, ReleaseOutline, a load given up, a second copy
    // of the mask): PaintingLoader hands them to the next painting that loads, to take its pixels into.
    // Empty: they are destroyed.
    void SetRecycler(PictureRecycler recycler) { _recycler = std::move(recycler); }
    // One piece of the loading; true once the pictures are in memory. A failure (PaintingError) is kept:
    // every later call throws it again without touching the files. While Pending, a step does nothing
    // (and returns false).
    bool LoadStep();
    // Loads what is still missing, all at once. Throws PaintingError; std::logic_error while Pending
    // (the caller waits for the files first).
    void Load();
    // Drops the pictures (and a load under way) of a painting that can load them again; nothing for one made
    // with its pictures. Whoever shows or samples them must have let go.
    void Release();
    // Drops the outline and the effect only, keeping the mask (and its readable copy): for a painting no
    // longer shown whose colours are still being washed out. Whoever shows them must have let go. Loading
    // it again brings them back and keeps the mask it has. Nothing for one made with its pictures.
    void ReleaseOutline();
    // The message of a load that failed, if one did.
    const std::optional<std::string>& LoadFailure() const { return _failure; }

    // The region mask: one flat colour per blob, alpha 0 where there is none. Its size sizes the canvas.
    // The picture accessors throw std::logic_error while the pictures are not loaded.
    // The mask stays readable after ReleaseOutline.
    Engine::Texture2D& MaskTexture() { return Picture(_pictures.mask.get()); }
    const Engine::Texture2D& MaskTexture() const { return Picture(_pictures.mask.get()); }
    // The mask's pixel size (width, height); known from the first load on (also after a release).
    glm::ivec2 MaskSize() const;

    // The line drawing.
    Engine::Texture2D& Outline() { return Picture(_pictures.outline.get()); }
    const Engine::Texture2D& Outline() const { return Picture(_pictures.outline.get()); }

    // The decoration picture, or null when the painting has none.
    Engine::Texture2D* Effect() {
        Picture(_pictures.outline.get());
        return _pictures.effect.get();
    }
    const Engine::Texture2D* Effect() const {
        Picture(_pictures.outline.get());
        return _pictures.effect.get();
    }

    // The colours the dudes of this level get; PaintBlob modifiers also read them as mask colours.
    std::vector<Engine::Color>& ActivePalette() { return colors; }
    const std::vector<Engine::Color>& ActivePalette() const { return colors; }

    std::vector<Blob>& Blobs() { return blobs; }
    const std::vector<Blob>& Blobs() const { return blobs; }

    BehaviourOverrides Behaviour() const { return behaviour; }
    void SetBehaviour(BehaviourOverrides value) { behaviour = value; }

    std::vector<Modifier>& Modifiers() { return modifiers; }
    const std::vector<Modifier>& Modifiers() const { return modifiers; }

    // Unique among the configured paintings; the persisted progress stores it.
    int32_t HashCode() const { return hashCode; }

private:
    Engine::Texture2D& Picture(Engine::Texture2D* texture) const;
    void Adopt(PaintingPictures pictures);
    // Hands `pictures` to the recycler, then empties them.
    void Recycle(PaintingPictures& pictures);

    PaintingPictures _pictures;
    PictureSource _source;           // empty: the pictures came with the painting
    std::function<bool()> _pending;  // empty: the files are always there
    PictureRecycler _recycler;       // empty: let-go pictures are destroyed
    std::optional<PictureSteps> _loading;  // a load under way
    PaintingPictures _partial;       // what the load under way has brought in so far
    std::optional<glm::ivec2> _maskSize;
    std::optional<std::string> _failure;
    std::vector<Engine::Color> colors;
    std::vector<Blob> blobs;
    BehaviourOverrides behaviour;
    std::vector<Modifier> modifiers;
    int32_t hashCode;
};

// One frame's share of keeping the right pictures in memory: every painting of `all` that is neither
// wanted nor in use releases its pictures, and the first wanted painting that is neither loaded nor failed
// gets one load step (a few milliseconds). A failure stays with the painting, to be reported when it is
// reached. Null entries are ignored. Returns whether a load step was taken.
bool KeepResident(std::span<Painting* const> all, std::span<Painting* const> wanted,
                  std::span<const Painting* const> inUse);

// The level loop's share of that: keeps `current` and `next` (which may be null) loaded and lets every other
// painting go once nothing uses it. While a painting other than those two is still in use (the level just
// left, until the loop takes `current` up), `next` waits: loading it then would hold three paintings'
// pictures at once. Returns whether a load step was taken.
bool KeepLevelPaintingsResident(std::span<Painting* const> all, Painting& current, Painting* next,
                                std::span<const Painting* const> inUse);

}  // namespace CoreMechanic::Paintings
