#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/paintings/Painting.h"
#include "game/paintings/PaintingError.h"

namespace Configs {
class PaintingsConfig;
}

namespace CoreMechanic::Paintings {

// Makes paintings from their asset folders and refuses any that breaks what the game relies on.
//
// A folder holds painting.json, mask.png, outline.png and optionally effect.png. painting.json:
//   {
//     "hashCode": -1214232103,                  32-bit signed, unique among the loaded paintings
//     "behaviour": "TutorialWarpAndWave",       a BehaviourOverrides name
//     "modifiers": ["PaintBlob"],               Modifier names, applied in order at level start
//     "palette": ["#F2A65AFF", "#7FB8E6FF"],    "#RRGGBBAA" (or "#RRGGBB", opaque)
//     "blobs": [
//       {"maskColor": "#F2A65AFF", "centerPosition": [0.5, 0.25], "areaSize": 51234, "radius": 96.5}
//     ]
//   }
// centerPosition is in normalized mask coordinates with (0, 0) bottom-left; areaSize and radius are in
// mask pixels.
//
// Checks: the JSON fields and their types; mask, outline and effect (when present) decode as PNG; at least
// one blob; each blob's mask colour opaque enough to be a region (alpha not 0), present in the mask (a
// pixel within the colour tolerance) and farther than the tolerance from every other blob's; centres
// inside the unit square; a positive radius; a non-empty palette when a modifier paints; and, over a set,
// unique hash codes and one mask size. painting.json is read and checked when a painting is described;
// the pictures and the checks that need them come with the painting's Load (or its LoadSteps, one file
// decoded, checked or uploaded a step). Textures are made CPU-side and uploaded when a graphics context
// is current, else on first use.
class PaintingLoader {
public:
    static constexpr std::string_view DescriptionFile = "painting.json";
    static constexpr std::string_view MaskFile = "mask.png";
    static constexpr std::string_view OutlineFile = "outline.png";
    static constexpr std::string_view EffectFile = "effect.png";

    // `paintingsDir` holds one folder per painting (assets/paintings).
    explicit PaintingLoader(std::filesystem::path paintingsDir);

    // The folder of painting `name`, paintingsDir/<name>. Throws PaintingError when there is no such folder
    // or the name leads outside paintingsDir (absolute, a ".." part, a symlink out). `namedBy` is where
    // the name was written ("<config file>: field \"paintings\""); when given, the message starts with it.
    std::filesystem::path Folder(std::string_view name, std::string_view namedBy = {}) const;

    // Loads paintingsDir/<name>, pictures and all; its files, too, must lie inside paintingsDir. Throws
    // PaintingError.
    std::unique_ptr<Painting> Load(std::string_view name, std::string_view namedBy = {}) const;
    // paintingsDir/<name> with its pictures on demand: painting.json is read and checked now, the pictures
    // when the painting loads them. Throws PaintingError.
    std::unique_ptr<Painting> Describe(std::string_view name, std::string_view namedBy = {}) const;
    // Describes every named painting, in order; throws PaintingError for the first that fails or when two
    // share a hash code. A mask whose size differs from the first painting's fails that painting's load
    // (all levels share one canvas); the first painting's own load sets the size, so it loads first.
    std::vector<std::unique_ptr<Painting>> DescribeAll(std::span<const std::string> names,
                                                       std::string_view namedBy = {}) const;
    std::vector<std::unique_ptr<Painting>> DescribeAll(const Configs::PaintingsConfig& config) const;
    // Loads every named painting, in order. Throws PaintingError for the first that fails, when two share a
    // hash code, or when a mask's size differs from the first painting's (all levels share one canvas).
    std::vector<std::unique_ptr<Painting>> LoadAll(std::span<const std::string> names,
                                                   std::string_view namedBy = {}) const;
    // One painting of such a list at a time (a loading screen spreads them over frames): loads
    // names[loaded.size()] with the same checks against those loaded before, and appends it.
    void LoadNext(std::vector<std::unique_ptr<Painting>>& loaded, std::span<const std::string> names,
                  std::string_view namedBy = {}) const;
    // The paintings the configuration lists.
    std::vector<std::unique_ptr<Painting>> LoadAll(const Configs::PaintingsConfig& config) const;

    // Loads one painting folder given by its path; its files must lie inside it. Throws PaintingError.
    static std::unique_ptr<Painting> LoadFolder(const std::filesystem::path& folder);

    const std::filesystem::path& PaintingsDir() const { return _paintingsDir; }

private:
    // The first painting's mask size, which every other mask of a set must have.
    struct MaskSizeRule {
        std::optional<glm::ivec2> size;
        std::string firstName;
    };

    // The decode buffers and let-go pictures the paintings of one set share (see the .cpp).
    struct PictureReuse;

    // "<config file>: field \"paintings\"".
    static std::string ConfigField();
    // Describes `folder`; its files must lie inside `root`. With a rule, the mask must have its size, or
    // sets it (`setsSize`). Its loads work in `reuse`'s buffers and give their let-go pictures to it.
    static std::unique_ptr<Painting> ReadFolder(const std::filesystem::path& folder, const std::filesystem::path& root,
                                                std::shared_ptr<MaskSizeRule> sizeRule,
                                                std::shared_ptr<PictureReuse> reuse, bool setsSize = false);
    void RequireNewHashCode(const std::vector<std::unique_ptr<Painting>>& before, std::span<const std::string> names,
                            const Painting& painting, const std::string& name) const;
    static void RequireMaskSize(const std::filesystem::path& maskFile, glm::ivec2 size, glm::ivec2 first,
                                const std::string& firstName);

    std::filesystem::path _paintingsDir;
};

}  // namespace CoreMechanic::Paintings
