// The painting loader on a folder made of the input: painting.json, mask.png, outline.png and, when its
// part is not empty, effect.png (parts as Fuzz::SplitParts reads them). The loader may refuse with a
// PaintingError; anything else escaping it, or a sanitizer report, is a fault.

#include <cstddef>
#include <cstdint>

#include "engine/core/Log.h"
#include "game/paintings/PaintingLoader.h"
#include "tests/fuzz/FuzzSupport.h"

using CoreMechanic::Paintings::PaintingError;
using CoreMechanic::Paintings::PaintingLoader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine::LogCapture quiet;
    const auto parts = Fuzz::SplitParts(data, size, 4);
    const std::filesystem::path folder = Fuzz::ScratchDir("painting");
    Fuzz::WriteFile(folder / PaintingLoader::DescriptionFile, parts[0]);
    Fuzz::WriteFile(folder / PaintingLoader::MaskFile, parts[1]);
    Fuzz::WriteFile(folder / PaintingLoader::OutlineFile, parts[2]);
    if (!parts[3].empty()) {
        Fuzz::WriteFile(folder / PaintingLoader::EffectFile, parts[3]);
    }
    try {
        auto painting = PaintingLoader::LoadFolder(folder);
        // What a tap does with a loaded painting: sample the mask at each blob's centre.
        for (const auto& blob : painting->Blobs()) {
            (void)painting->MaskTexture().GetPixelBilinear(blob.CenterPosition().x, blob.CenterPosition().y);
        }
    } catch (const PaintingError&) {
    }
    return 0;
}
