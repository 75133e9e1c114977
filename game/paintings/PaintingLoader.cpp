#include "game/paintings/PaintingLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/ContainedPath.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/core/PendingAssets.h"
#include "engine/platform/GraphicsContext.h"
#include "engine/render/Color32.h"
#include "engine/render/GraphicsError.h"
#include "engine/render/Texture2D.h"
#include "foundation/AssetPath.h"
#include "foundation/ConfigLoader.h"
#include "foundation/PaintingsConfig.h"
#include "foundation/Utils.h"

namespace CoreMechanic::Paintings {

namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::filesystem::path& file, std::string_view reason) {
    throw PaintingError(Engine::JsonFile::OneLine(file.string() + ": " + std::string(reason)));
}

[[noreturn]] void FailField(const std::filesystem::path& file, std::string_view field,
                            std::string_view reason) {
    Fail(file, "field \"" + std::string(field) + "\": " + std::string(reason));
}

[[noreturn]] void FailBlob(const std::filesystem::path& file, size_t index, std::string_view reason) {
    Fail(file, "blob " + std::to_string(index) + ": " + std::string(reason));
}

std::string Hex(const Engine::Color& color) {
    Engine::Color32 c = Engine::Color32::FromColor(color);
    // Room for '#', eight hex digits and the terminating zero: 1 + 8 + 1 = 10.
    char text[10];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
    return text;
}

std::string Number(double value) {
    return Configs::ConfigLoader::FormatFloat(static_cast<float>(value));
}

// Puts red in the top byte and alpha in the lowest, so #F2A65AFF packs to 0xF2A65AFF and equal
// colours become equal integers that can be sorted and searched. Each channel is widened first
// because a plain uint8_t would be promoted to a signed int, and a red of 128 or more shifted by
// 24 does not fit in one.
uint32_t Pack(const Engine::Color32& c) {
    return (uint32_t{c.r} << 24) | (uint32_t{c.g} << 16) | (uint32_t{c.b} << 8) | uint32_t{c.a};
}

// Reverses Pack; each cast keeps only the low eight bits of the shifted value.
Engine::Color Unpack(uint32_t packed) {
    return Engine::Color32(static_cast<uint8_t>(packed >> 24), static_cast<uint8_t>(packed >> 16),
                           static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed))
        .ToColor();
}

// Decodes a PNG into a CPU-side texture, bottom row first; nothing touches the GPU until first use. The
// spare texture takes the pixels when it has their size; otherwise a new one is made.
std::unique_ptr<Engine::Texture2D> ReadPng(const std::filesystem::path& file, bool readable, bool upload,
                                           Engine::ImageScratch& scratch,
                                           std::unique_ptr<Engine::Texture2D>& spare) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        Fail(file, "missing or cannot be opened");
    }
    try {
        Engine::Texture2D::ReadFile(file, scratch);
        if (spare && spare->isReadable() == readable && spare->CanTake(scratch)) {
            std::unique_ptr<Engine::Texture2D> texture = std::move(spare);
            texture->TakePixels(scratch, upload);
            return texture;
        }
        return Engine::Texture2D::FromScratch(scratch, readable, upload);
    } catch (const Engine::GraphicsError& e) {
        Fail(file, std::string("cannot be decoded as PNG (") + e.what() + ")");
    }
}

// Sends a picture to the GPU when there is one to send it to; otherwise its first use does.
void Upload(Engine::Texture2D& texture) {
    if (Engine::GraphicsContext::Current() != nullptr) {
        texture.Apply();
    }
}

// Why `file` may not be read (it leads outside root), or nothing.
std::optional<std::string> Outside(const std::filesystem::path& file, const std::filesystem::path& root) {
    if (Engine::LiesInside(root, file)) {
        return std::nullopt;
    }
    std::error_code error;
    return Engine::JsonFile::OneLine(file.string() + ": leads outside " + root.string() + " (to " +
                                     std::filesystem::weakly_canonical(file, error).string() + ")");
}

// folder/name, which must lie inside root (a file of the folder may be a symlink too).
std::filesystem::path Inside(const std::filesystem::path& folder, const std::filesystem::path& root,
                             std::string_view name) {
    std::filesystem::path file = folder / name;
    if (std::optional<std::string> refusal = Outside(file, root)) {
        throw PaintingError(*refusal);
    }
    return file;
}

// A picture file of a painting, looked at when the painting is described: where it leads is known then
// for a file that is there, and a load only repeats the question for one that was not (it arrives later).
struct PictureFile {
    std::filesystem::path file;
    bool checked = false;
    std::optional<std::string> refusal;  // it leads outside the root

    PictureFile(const std::filesystem::path& folder, const std::filesystem::path& root, std::string_view name)
        : file(folder / name) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
            checked = true;
            refusal = Outside(file, root);
        }
    }

    // The file, which must lie inside root. Throws PaintingError.
    const std::filesystem::path& Require(const std::filesystem::path& root) const {
        std::optional<std::string> outside = checked ? refusal : Outside(file, root);
        if (outside) {
            throw PaintingError(*outside);
        }
        return file;
    }
};

json ReadJson(const std::filesystem::path& file) {
    try {
        return Engine::JsonFile::Read(file);
    } catch (const Engine::JsonFileError& e) {
        throw PaintingError(e.what());
    }
}

// A value in a message: never the whole of it, which could be huge or deeply nested.
std::string Shown(const json& value) {
    return Engine::JsonFile::Preview(value);
}

// Reads the fields of painting.json and reports each mistake with the file and the field.
class Description {
public:
    Description(json root, std::filesystem::path file) : _root(std::move(root)), _file(std::move(file)) {
        // Every later lookup takes the root to be an object, so an array or a bare value is
        // refused here. The message uses _file because the parameter has already been moved from.
        if (!_root.is_object()) {
            Fail(_file, "expected a JSON object");
        }
    }

    // Finds a required top-level field and notes its name in _read, which WarnUnknownFields later
    // compares with the document. The returned reference points into _root and lasts as long as
    // this Description.
    const json& Field(std::string_view name) {
        auto it = _root.find(name);
        if (it == _root.end()) {
            FailField(_file, name, "missing");
        }
        _read.insert(std::string(name));
        return *it;
    }

    const json& Array(std::string_view name) {
        const json& value = Field(name);
        if (!value.is_array()) {
            FailField(_file, name, "expected an array");
        }
        return value;
    }

    int32_t HashCode() {
        const json& value = Field("hashCode");
        // An unsigned number above the int64 range would wrap into it when read as int64.
        const bool fits = value.is_number_unsigned()
                              ? value.get<uint64_t>() <= uint64_t{std::numeric_limits<int32_t>::max()}
                              : value.is_number_integer() &&
                                    value.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                    value.get<int64_t>() <= std::numeric_limits<int32_t>::max();
        if (!fits) {
            FailField(_file, "hashCode", "expected a 32-bit signed integer, got " + Shown(value));
        }
        return static_cast<int32_t>(value.get<int64_t>());
    }

    BehaviourOverrides Behaviour() {
        const json& value = Field("behaviour");
        std::optional<BehaviourOverrides> behaviour;
        if (value.is_string()) {
            behaviour = CoreMechanic::Dudes::Behaviours::ParseBehaviourOverrides(value.get<std::string>());
        }
        if (!behaviour) {
            FailField(_file, "behaviour",
                      Shown(value) +
                          " is not a behaviour (Default, TutorialWarpAndWave, TutorialPatrol, Patrol, "
                          "DefaultNoBombs)");
        }
        return *behaviour;
    }

    std::vector<Modifier> Modifiers() {
        std::vector<Modifier> modifiers;
        const json& list = Array("modifiers");
        for (size_t i = 0; i < list.size(); ++i) {
            std::optional<Modifier> modifier;
            if (list[i].is_string()) {
                modifier = ParseModifier(list[i].get<std::string>());
            }
            if (!modifier) {
                FailField(_file, "modifiers",
                          "entry " + std::to_string(i) + ": " + Shown(list[i]) +
                              " is not a modifier (None, PaintBlob)");
            }
            modifiers.push_back(*modifier);
        }
        return modifiers;
    }

    std::vector<Engine::Color> Palette() {
        std::vector<Engine::Color> colors;
        const json& list = Array("palette");
        for (size_t i = 0; i < list.size(); ++i) {
            std::optional<Engine::Color> color = ToColor(list[i]);
            if (!color) {
                FailField(_file, "palette",
                          "entry " + std::to_string(i) + ": " + Shown(list[i]) +
                              " is not a colour (\"#RRGGBBAA\")");
            }
            colors.push_back(*color);
        }
        return colors;
    }

    std::vector<Blob> Blobs() {
        std::vector<Blob> blobs;
        const json& list = Array("blobs");
        for (size_t i = 0; i < list.size(); ++i) {
            blobs.push_back(ReadBlob(list[i], i));
        }
        return blobs;
    }

    // Call it after all the getters: a field that has not been read yet would be reported as
    // unknown. Only top-level names are compared, so an extra field inside a blob goes unreported.
    void WarnUnknownFields() const {
        for (const auto& [name, value] : _root.items()) {
            if (!_read.contains(name)) {
                Engine::Log::Warning(_file.string() + ": field \"" + name +
                                     "\" is not a painting field (ignored)");
            }
        }
    }

private:
    static std::optional<Engine::Color> ToColor(const json& value) {
        Engine::Color color;
        // The type is tested first because get<std::string>() on another type throws a json
        // exception, which would escape without the file and field that callers add.
        if (!value.is_string() || !Configs::ConfigLoader::ParseHexColor(value.get<std::string>(), color)) {
            return std::nullopt;
        }
        return color;
    }

    static std::optional<double> ToNumber(const json& value) {
        if (!value.is_number() || !std::isfinite(value.get<double>())) {
            return std::nullopt;
        }
        return value.get<double>();
    }

    Blob ReadBlob(const json& entry, size_t index) const {
        if (!entry.is_object()) {
            FailBlob(_file, index, "expected an object");
        }
        auto field = [&](const char* name) -> const json& {
            auto it = entry.find(name);
            if (it == entry.end()) {
                FailBlob(_file, index, std::string("field \"") + name + "\" missing");
            }
            return *it;
        };
        std::optional<Engine::Color> color = ToColor(field("maskColor"));
        if (!color) {
            FailBlob(_file, index,
                     "maskColor " + Shown(field("maskColor")) + " is not a colour (\"#RRGGBBAA\")");
        }
        const json& center = field("centerPosition");
        std::optional<double> cx;
        std::optional<double> cy;
        if (center.is_array() && center.size() == 2) {
            cx = ToNumber(center[0]);
            cy = ToNumber(center[1]);
        }
        if (!cx || !cy) {
            FailBlob(_file, index, "centerPosition " + Shown(center) + " is not [x, y]");
        }
        std::optional<double> area = ToNumber(field("areaSize"));
        if (!area || *area < 0.0) {
            FailBlob(_file, index, "areaSize " + Shown(field("areaSize")) + " is not a number of at least 0");
        }
        std::optional<double> radius = ToNumber(field("radius"));
        if (!radius || *radius <= 0.0) {
            FailBlob(_file, index, "radius " + Shown(field("radius")) + " is not a positive number");
        }
        return Blob(*color, glm::vec2(static_cast<float>(*cx), static_cast<float>(*cy)),
                    static_cast<float>(*area), static_cast<float>(*radius));
    }

    json _root;
    std::filesystem::path _file;
    // Names of the fields asked for so far, filled by Field.
    std::set<std::string, std::less<>> _read;
};

// The distinct colours of the mask's pixels that have some alpha, sorted (packed RGBA), in `colors`.
void RegionColors(const Engine::Texture2D& mask, std::vector<uint32_t>& colors) {
    // Regions are flat runs of one colour: keeping only where the colour changes leaves a short list to sort.
    colors.clear();
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            Engine::Color32 c = Engine::Color32::FromColor(mask.GetPixel(x, y));
            if (c.a != 0 && (colors.empty() || colors.back() != Pack(c))) {
                colors.push_back(Pack(c));
            }
        }
    }
    std::sort(colors.begin(), colors.end());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
}

// Tries an exact match by binary search, which needs the sorted list RegionColors returns, and
// only then compares with each colour under the tolerance. The slow pass still matters: a mask
// shade slightly off the blob's colour counts as a match.
bool MatchesAny(const Engine::Color& color, const std::vector<uint32_t>& sortedColors) {
    if (std::binary_search(sortedColors.begin(), sortedColors.end(),
                           Pack(Engine::Color32::FromColor(color)))) {
        return true;
    }
    return std::any_of(sortedColors.begin(), sortedColors.end(),
                       [&](uint32_t packed) { return Tools::Utils::Compare(color, Unpack(packed)); });
}

// What the blobs must be, whatever the mask holds.
void CheckBlobDescriptions(const std::filesystem::path& file, const std::vector<Blob>& blobs) {
    if (blobs.empty()) {
        FailField(file, "blobs", "a painting needs at least one blob");
    }
    for (size_t i = 0; i < blobs.size(); ++i) {
        const Blob& blob = blobs[i];
        const glm::vec2 c = blob.CenterPosition();
        if (!(c.x >= 0.0f && c.x <= 1.0f && c.y >= 0.0f && c.y <= 1.0f)) {
            FailBlob(file, i,
                     "centerPosition (" + Number(c.x) + ", " + Number(c.y) + ") is outside the unit square");
        }
        if (Engine::Color32::FromColor(blob.MaskColor()).a == 0) {
            FailBlob(file, i, "maskColor " + Hex(blob.MaskColor()) + " has alpha 0, which marks no region");
        }
        for (size_t j = 0; j < i; ++j) {
            if (Tools::Utils::Compare(blob.MaskColor(), blobs[j].MaskColor())) {
                FailBlob(file, i,
                         "maskColor " + Hex(blob.MaskColor()) + " is within the colour tolerance of blob " +
                             std::to_string(j) + "'s " + Hex(blobs[j].MaskColor()));
            }
        }
    }
}

// The blobs against the mask's colours: each blob's colour is in it, and a colour of no blob is worth a word.
void CheckBlobsInMask(const std::filesystem::path& file, const std::vector<Blob>& blobs,
                      const Engine::Texture2D& mask, std::vector<uint32_t>& maskColors) {
    RegionColors(mask, maskColors);
    for (size_t i = 0; i < blobs.size(); ++i) {
        if (!MatchesAny(blobs[i].MaskColor(), maskColors)) {
            FailBlob(file, i,
                     "maskColor " + Hex(blobs[i].MaskColor()) + " does not appear in " + std::string(mask.name()));
        }
    }
    // Stray colours do not stop a level, but a tap on them finds no blob: worth a word to the author.
    size_t stray = std::count_if(maskColors.begin(), maskColors.end(), [&](uint32_t packed) {
        Engine::Color color = Unpack(packed);
        return std::none_of(blobs.begin(), blobs.end(),
                            [&](const Blob& blob) { return Tools::Utils::Compare(color, blob.MaskColor()); });
    });
    if (stray > 0) {
        Engine::Log::Warning(file.string() + ": " + std::to_string(stray) + " colour(s) of " + mask.name() +
                             " match no blob (such pixels should have alpha 0)");
    }
}

}  // namespace

// What the paintings of one set share while their pictures come and go: one decode's buffers, and the
// pictures of the painting last let go, whose storage (GL object, CPU copy) the next painting loaded takes
// its pixels into. At most one painting's pictures wait here, and they wait only between one painting's
// release and the next one's load; the set's paintings share one size, so pictures read while a level is
// played allocate only the decode's pixel buffer: one block a load, let go when the load is done.
struct PaintingLoader::PictureReuse {
    Engine::ImageScratch scratch;
    std::vector<uint32_t> regionColors;  // the mask check's list of colours
    PaintingPictures spare;

    void Keep(PaintingPictures& pictures) {
        for (auto member : {&PaintingPictures::mask, &PaintingPictures::outline, &PaintingPictures::effect}) {
            if (pictures.*member && !(spare.*member)) {
                spare.*member = std::move(pictures.*member);
            }
        }
        // A mask waits here a whole level (it goes when the next painting has loaded, and the painting
        // after that takes it up); only its CPU storage is worth that: the GPU copy goes, and the mask that
        // takes it in goes up on its first use as a new one would. A line drawing waits only while the
        // next painting loads: it keeps its GL object to be written into.
        if (spare.mask) {
            spare.mask->DropGpuCopy();
        }
    }
};

PaintingLoader::PaintingLoader(std::filesystem::path paintingsDir) : _paintingsDir(std::move(paintingsDir)) {}

std::filesystem::path PaintingLoader::Folder(std::string_view name, std::string_view namedBy) const {
    const Tools::AssetFile folder = Tools::ResolveAssetPath(_paintingsDir, std::string(name));
    std::error_code error;
    const bool missing = !folder.Refused() && !std::filesystem::is_directory(folder.path, error);
    if (namedBy.empty()) {
        if (folder.Refused()) {
            Fail(folder.path, "painting \"" + std::string(name) + "\" " + folder.refusal);
        }
        if (missing) {
            Fail(folder.path, "no such painting folder");
        }
    } else if (folder.Refused() || missing) {
        // The config's field is what to mend.
        throw PaintingError(Engine::JsonFile::OneLine(std::string(namedBy) + ": painting \"" +
                                                      std::string(name) + "\": " +
                                                      (missing ? "no painting folder " + folder.path.string()
                                                               : folder.RefusalMessage(std::string(name)))));
    }
    return folder.path;
}

std::unique_ptr<Painting> PaintingLoader::Load(std::string_view name, std::string_view namedBy) const {
    std::unique_ptr<Painting> painting = Describe(name, namedBy);
    painting->Load();
    return painting;
}

std::unique_ptr<Painting> PaintingLoader::Describe(std::string_view name, std::string_view namedBy) const {
    return ReadFolder(Folder(name, namedBy), _paintingsDir, nullptr, std::make_shared<PictureReuse>());
}

std::vector<std::unique_ptr<Painting>> PaintingLoader::LoadAll(std::span<const std::string> names,
                                                               std::string_view namedBy) const {
    std::vector<std::unique_ptr<Painting>> paintings;
    while (paintings.size() < names.size()) {
        LoadNext(paintings, names, namedBy);
    }
    return paintings;
}

void PaintingLoader::LoadNext(std::vector<std::unique_ptr<Painting>>& loaded,
                              std::span<const std::string> names, std::string_view namedBy) const {
    const size_t index = loaded.size();
    if (index >= names.size()) {
        throw std::out_of_range("PaintingLoader::LoadNext: every painting of the list is loaded");
    }
    const std::string& name = names[index];
    std::unique_ptr<Painting> painting = Load(name, namedBy);
    RequireNewHashCode(loaded, names, *painting, name);
    if (!loaded.empty()) {
        RequireMaskSize(_paintingsDir / name / MaskFile, painting->MaskSize(), loaded.front()->MaskSize(),
                        names.front());
    }
    loaded.push_back(std::move(painting));
}

std::vector<std::unique_ptr<Painting>> PaintingLoader::LoadAll(const Configs::PaintingsConfig& config) const {
    return LoadAll(config.PaintingNames(), ConfigField());
}

std::vector<std::unique_ptr<Painting>> PaintingLoader::DescribeAll(std::span<const std::string> names,
                                                                   std::string_view namedBy) const {
    std::vector<std::unique_ptr<Painting>> described;
    if (names.empty()) {
        return described;
    }
    const auto firstSize = std::make_shared<MaskSizeRule>();
    firstSize->firstName = names.front();
    const auto reuse = std::make_shared<PictureReuse>();
    for (size_t i = 0; i < names.size(); ++i) {
        std::unique_ptr<Painting> painting =
            ReadFolder(Folder(names[i], namedBy), _paintingsDir, firstSize, reuse, /*setsSize=*/i == 0);
        RequireNewHashCode(described, names, *painting, names[i]);
        described.push_back(std::move(painting));
    }
    return described;
}

std::vector<std::unique_ptr<Painting>> PaintingLoader::DescribeAll(const Configs::PaintingsConfig& config) const {
    return DescribeAll(config.PaintingNames(), ConfigField());
}

std::unique_ptr<Painting> PaintingLoader::LoadFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        Fail(folder, "no such painting folder");
    }
    std::unique_ptr<Painting> painting = ReadFolder(folder, folder, nullptr, std::make_shared<PictureReuse>());
    painting->Load();
    return painting;
}

std::string PaintingLoader::ConfigField() {
    return std::string(Configs::PaintingsConfig::FileName) + ": field \"paintings\"";
}

void PaintingLoader::RequireNewHashCode(const std::vector<std::unique_ptr<Painting>>& before,
                                        std::span<const std::string> names, const Painting& painting,
                                        const std::string& name) const {
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i]->HashCode() == painting.HashCode()) {
            FailField(_paintingsDir / name / DescriptionFile, "hashCode",
                      std::to_string(painting.HashCode()) + " is already the hash code of painting \"" + names[i] +
                          "\"");
        }
    }
}

void PaintingLoader::RequireMaskSize(const std::filesystem::path& maskFile, glm::ivec2 size, glm::ivec2 first,
                                     const std::string& firstName) {
    // The game paints every level on one canvas made for the first painting: another size would be
    // stretched onto it.
    if (size != first) {
        Fail(maskFile, std::to_string(size.x) + "x" + std::to_string(size.y) +
                           " pixels, but the first painting's mask (\"" + firstName + "\") is " +
                           std::to_string(first.x) + "x" + std::to_string(first.y) +
                           ": every painting needs the same mask size");
    }
}

std::unique_ptr<Painting> PaintingLoader::ReadFolder(const std::filesystem::path& folder,
                                                     const std::filesystem::path& root,
                                                     std::shared_ptr<MaskSizeRule> sizeRule,
                                                     std::shared_ptr<PictureReuse> reuse, bool setsSize) {
    const std::filesystem::path file = Inside(folder, root, DescriptionFile);
    Description description(ReadJson(file), file);
    const int32_t hashCode = description.HashCode();
    const BehaviourOverrides behaviour = description.Behaviour();
    std::vector<Modifier> modifiers = description.Modifiers();
    std::vector<Engine::Color> palette = description.Palette();
    std::vector<Blob> blobs = description.Blobs();
    description.WarnUnknownFields();

    const bool paints = std::find(modifiers.begin(), modifiers.end(), Modifier::PaintBlob) != modifiers.end();
    if (paints && palette.empty()) {
        FailField(file, "palette",
                  "empty, but the modifiers pre-paint blobs (PaintBlob needs palette colours)");
    }
    CheckBlobDescriptions(file, blobs);

    // Everything a load needs, made once here: a load then builds no path, string or list of its own.
    struct Files {
        std::filesystem::path root;
        std::filesystem::path description;
        std::filesystem::path maskName;  // folder/mask.png, for the size message
        PictureFile mask;
        PictureFile outline;
        PictureFile effect;
        std::vector<Blob> blobs;
        std::shared_ptr<MaskSizeRule> sizeRule;
        std::shared_ptr<PictureReuse> reuse;
        bool setsSize;
        bool hasEffect = false;
    };
    auto files = std::make_shared<Files>(Files{root, file, folder / MaskFile, PictureFile(folder, root, MaskFile),
                                               PictureFile(folder, root, OutlineFile),
                                               PictureFile(folder, root, EffectFile), blobs, sizeRule, reuse,
                                               setsSize});
    // The set's decode buffers grow to its largest pictures now, not while a level is played.
    for (const PictureFile* picture : {&files->mask, &files->outline, &files->effect}) {
        if (picture->checked && !picture->refusal) {
            reuse->scratch.ReserveFor(picture->file);
        }
    }

    // The pictures, when asked for: one file decoded, checked or uploaded a step. The steps hold only a
    // pointer and a count, which fit in the std::function itself; the source keeps `files` alive while
    // steps run.
    PictureSource source = [files] {
        return PictureSteps([f = files.get(), stage = 0](PaintingPictures& pictures) mutable {
            PictureReuse& reuse = *f->reuse;
            switch (stage++) {
                case 0: {
                    std::error_code error;
                    f->hasEffect = std::filesystem::exists(f->effect.file, error);
                    pictures.mask = ReadPng(f->mask.Require(f->root), /*readable=*/true, /*upload=*/false,
                                            reuse.scratch, reuse.spare.mask);
                    return false;
                }
                case 1:
                    CheckBlobsInMask(f->description, f->blobs, *pictures.mask, reuse.regionColors);
                    if (f->sizeRule) {
                        const glm::ivec2 size(pictures.mask->width(), pictures.mask->height());
                        if (f->setsSize) {
                            f->sizeRule->size = size;
                        } else if (f->sizeRule->size) {
                            RequireMaskSize(f->maskName, size, *f->sizeRule->size, f->sizeRule->firstName);
                        }
                    }
                    return false;
                case 2:
                    // A line drawing taken into a spare texture already on the GPU goes up from the scratch at
                    // once (the next file read overwrites it); a new one waits for the next step.
                    pictures.outline = ReadPng(f->outline.Require(f->root), /*readable=*/false,
                                               /*upload=*/reuse.spare.outline != nullptr, reuse.scratch,
                                               reuse.spare.outline);
                    return false;
                case 3:
                    Upload(*pictures.outline);
                    return false;
                case 4:
                    if (f->hasEffect) {
                        pictures.effect = ReadPng(f->effect.Require(f->root), /*readable=*/false,
                                                  /*upload=*/true, reuse.scratch, reuse.spare.effect);
                    }
                    return false;
                default:
                    // The mask goes up on its first use, not here: a won level's painting still holds its
                    // own on the GPU until the level loop takes this one up, and two masks would then sit
                    // there at once. The decode's pixel buffer (a whole picture) is not kept for the next
                    // load: held between levels it would add its size to the game's memory all the time.
                    reuse.scratch.ReleasePixels();
                    return true;
            }
        });
    };
    auto painting = std::make_unique<Painting>(std::move(source), std::move(palette), std::move(blobs), behaviour,
                                               std::move(modifiers), hashCode);
    painting->SetPendingCheck([folder] { return Engine::PendingAssets::IsPending(folder); });
    painting->SetRecycler([reuse](PaintingPictures& pictures) { reuse->Keep(pictures); });
    return painting;
}

}  // namespace CoreMechanic::Paintings
