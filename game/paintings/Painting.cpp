/*
 * Brings a painting's pictures into memory in small steps, lets them go again, and decides for
 * each frame which paintings may hold theirs. A load gathers its pictures in _partial, and they
 * move to _pictures only when the steps report completion, so the accessors never show half a
 * load. Pictures let go pass through Recycle, which offers them for reuse before destroying the
 * rest. The two free functions sit on top: the level one chooses the wanted paintings, the general
 * one releases first and then takes at most one load step.
 */
#include "game/paintings/Painting.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "game/paintings/PaintingError.h"

namespace CoreMechanic::Paintings {

Painting::Painting(std::unique_ptr<Engine::Texture2D> mask_, std::unique_ptr<Engine::Texture2D> outline_,
                   std::unique_ptr<Engine::Texture2D> effect_, std::vector<Engine::Color> colors_,
                   std::vector<Blob> blobs_, BehaviourOverrides behaviour_, std::vector<Modifier> modifiers_,
                   int32_t hashCode_)
    : colors(std::move(colors_)),
      blobs(std::move(blobs_)),
      behaviour(behaviour_),
      modifiers(std::move(modifiers_)),
      hashCode(hashCode_) {
    // Checked here because Adopt uses the mask without a test of its own.
    if (!mask_ || !outline_) {
        throw std::invalid_argument("Painting: the mask and the outline texture are required");
    }
    Adopt({std::move(mask_), std::move(outline_), std::move(effect_)});
}

Painting::Painting(PictureSource source, std::vector<Engine::Color> colors_, std::vector<Blob> blobs_,
                   BehaviourOverrides behaviour_, std::vector<Modifier> modifiers_, int32_t hashCode_)
    : _source(std::move(source)),
      colors(std::move(colors_)),
      blobs(std::move(blobs_)),
      behaviour(behaviour_),
      modifiers(std::move(modifiers_)),
      hashCode(hashCode_) {
    if (!_source) {
        throw std::invalid_argument("Painting: an on-demand painting needs a picture source");
    }
}

Painting::~Painting() = default;

bool Painting::LoadStep() {
    if (IsLoaded()) {
        return true;
    }
    if (_failure) {
        throw PaintingError(*_failure);
    }
    // Pending holds back only a load that has not started; one under way goes on.
    if (!_loading && Pending()) {
        return false;
    }
    try {
        if (!_loading) {
            _loading = _source();
        }
        if (!(*_loading)(_partial)) {
            return false;
        }
    } catch (const PaintingError& e) {
        // Only a PaintingError is remembered. Any other exception passes through and leaves the
        // load state as it is, so a later call tries again.
        _failure = e.what();
        _loading.reset();
        Recycle(_partial);
        throw;
    }
    _loading.reset();
    if (!_partial.mask || !_partial.outline) {
        throw std::logic_error("Painting: the picture source finished without a mask or an outline");
    }
    PaintingPictures loaded = std::exchange(_partial, {});
    if (_pictures.mask) {
        // Only the outline had gone: the mask in memory may still be sampled (a wash-out under way), so
        // it stays; the new copy of the same file goes.
        _pictures.outline = std::move(loaded.outline);
        _pictures.effect = std::move(loaded.effect);
        // The outline and effect have been moved out, so only the second mask is left to recycle.
        Recycle(loaded);
        return true;
    }
    Adopt(std::move(loaded));
    return true;
}

void Painting::Load() {
    // Without this check the loop below would spin, as LoadStep keeps returning false while the
    // files are pending.
    if (Pending()) {
        throw std::logic_error("Painting " + std::to_string(hashCode) + ": its files have not arrived yet");
    }
    while (!LoadStep()) {
    }
}

void Painting::Release() {
    if (!_source) {
        return;
    }
    // The mask size and a kept failure outlive the release: the size can still be asked for, and a
    // failed painting does not try again.
    _loading.reset();
    Recycle(_partial);
    Recycle(_pictures);
}

void Painting::ReleaseOutline() {
    if (!_source) {
        return;
    }
    // The mask slot is null, so the recycler never sees the mask. The moves leave the outline
    // null, which makes IsLoaded false while HasMask stays true.
    PaintingPictures drawings{nullptr, std::move(_pictures.outline), std::move(_pictures.effect)};
    Recycle(drawings);
}

glm::ivec2 Painting::MaskSize() const {
    if (!_maskSize) {
        throw std::logic_error("Painting " + std::to_string(hashCode) + ": the mask size is known once it is loaded");
    }
    return *_maskSize;
}

// Effect passes the outline through here merely as a loaded check, since a null effect is a valid
// answer.
Engine::Texture2D& Painting::Picture(Engine::Texture2D* texture) const {
    if (texture == nullptr) {
        throw std::logic_error("Painting " + std::to_string(hashCode) +
                               (_pictures.mask != nullptr ? ": its outline has been let go"
                                                          : ": its pictures are not loaded"));
    }
    return *texture;
}

void Painting::Adopt(PaintingPictures pictures) {
    _pictures = std::move(pictures);
    _pictures.mask->SetWrapMode(Engine::TextureWrapMode::Clamp);
    // Copied out of the texture so that it survives a release.
    _maskSize = glm::ivec2(_pictures.mask->width(), _pictures.mask->height());
}

// Also runs on empty sets, for instance when an unloaded painting is released, so a recycler must
// accept null pictures.
void Painting::Recycle(PaintingPictures& pictures) {
    if (_recycler) {
        _recycler(pictures);
    }
    pictures = {};
}

bool KeepResident(std::span<Painting* const> all, std::span<Painting* const> wanted,
                  std::span<const Painting* const> inUse) {
    const auto among = [](auto list, const Painting* painting) {
        return std::find(list.begin(), list.end(), painting) != list.end();
    };
    // Releasing comes before loading, so the load step below can already draw on what was let go.
    for (Painting* painting : all) {
        if (painting != nullptr && !among(wanted, painting) && !among(inUse, painting)) {
            painting->Release();
        }
    }
    for (Painting* painting : wanted) {
        // Skipped entries do not block later ones: with A loaded, B failed and C missing, C gets
        // the step.
        if (painting == nullptr || painting->IsLoaded() || painting->LoadFailure() || painting->Pending()) {
            continue;
        }
        try {
            painting->LoadStep();
        } catch (const PaintingError&) {
            // Kept by the painting: the level loop skips it, saying why, when it comes to it.
        }
        // A step that failed counts as well; the next wanted painting waits for the next call.
        return true;
    }
    return false;
}

bool KeepLevelPaintingsResident(std::span<Painting* const> all, Painting& current, Painting* next,
                                std::span<const Painting* const> inUse) {
    // Example: with P1 in use, P2 current and P3 next, P1 is outgoing and only P2 is wanted, so P3
    // even releases what it holds unless it is in use. Once P1 is no longer in use, P3 is wanted
    // again and loads after P2.
    const bool outgoing = std::any_of(inUse.begin(), inUse.end(), [&](const Painting* painting) {
        return painting != nullptr && painting != &current && painting != next;
    });
    const std::array<Painting*, 2> wanted = {&current, outgoing ? nullptr : next};
    return KeepResident(all, wanted, inUse);
}

}  // namespace CoreMechanic::Paintings
