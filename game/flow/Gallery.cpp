#include "game/flow/Gallery.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <map>
#include <memory>
#include <system_error>

#include <dirent.h>
#include <sys/stat.h>

#include "engine/core/Log.h"
#include "engine/math/Rect.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsError.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Texture2D.h"

namespace CoreMechanic {

namespace {

constexpr std::string_view Extension = ".png";

// "<order>-<hash code>.png", the order zero-padded so that a listing of the folder sorts the way the gallery
// does. Into `text`, which has room for any order.
void FileName(uint64_t order, int32_t hashCode, char (&text)[48]) {
    std::snprintf(text, sizeof text, "%08llu-%08x.png", static_cast<unsigned long long>(order),
                  static_cast<uint32_t>(hashCode));
}

// A file name of ours read back: its order and hash code; false for other names.
bool ParseName(std::string_view name, uint64_t& order, int32_t& hashCode) {
    if (name.size() <= Extension.size() || !name.ends_with(Extension)) {
        return false;
    }
    const std::string_view stem(name.data(), name.size() - Extension.size());
    const size_t dash = stem.find('-');
    if (dash == 0 || dash == std::string_view::npos) {
        return false;
    }
    const auto [end, error] = std::from_chars(stem.data(), stem.data() + dash, order);
    if (error != std::errc() || end != stem.data() + dash) {
        return false;
    }
    const std::string_view hash = stem.substr(dash + 1);
    uint32_t bits = 0;
    const auto [hashEnd, hashError] = std::from_chars(hash.data(), hash.data() + hash.size(), bits, 16);
    if (hash.size() != 8 || hashError != std::errc() || hashEnd != hash.data() + hash.size()) {
        return false;
    }
    hashCode = static_cast<int32_t>(bits);
    return true;
}

// What composing a picture needs, kept from win to win (bounded: one target of at most MaxSide a side, a
// material, and the pixel buffers of the pictures waiting to be kept). Made once and never destroyed:
// the target's GPU side is let go with its context like any other.
struct ComposeKit {
    Engine::Shader* shader = nullptr;
    std::unique_ptr<Engine::Material> material;
    std::unique_ptr<Engine::RenderTexture> target;
    // Pixel buffers of pictures kept, for the next pictures to be read into.
    std::vector<std::vector<Engine::Color32>> spare;
    static constexpr size_t SpareKept = 2;
};

ComposeKit& Kit() {
    static auto* kit = [] {
        auto* made = new ComposeKit();
        made->spare.reserve(ComposeKit::SpareKept);
        return made;
    }();
    return *kit;
}

std::vector<Engine::Color32> TakePixels() {
    ComposeKit& kit = Kit();
    if (kit.spare.empty()) {
        return {};
    }
    std::vector<Engine::Color32> pixels = std::move(kit.spare.back());
    kit.spare.pop_back();
    return pixels;
}

void GiveBackPixels(std::vector<Engine::Color32>&& pixels) {
    ComposeKit& kit = Kit();
    if (pixels.capacity() > 0 && kit.spare.size() < ComposeKit::SpareKept) {
        pixels.clear();
        kit.spare.push_back(std::move(pixels));
    }
}

constexpr size_t PendingRoom = 4;

}  // namespace

Gallery::Gallery(std::filesystem::path folder) : _folder(std::move(folder)) {
    // The names a keep builds, and the lists it fills, have their room from here on.
    _pending.reserve(PendingRoom);
    _keeping.reserve(PendingRoom);
    _file.reserve(_folder.native().size() + 64);
    _partial.reserve(_folder.native().size() + 64);
    _previous.reserve(PendingRoom);
    // One picture's pixels at the largest size, for the first win's picture to be read into.
    if (Kit().spare.empty()) {
        std::vector<Engine::Color32> pixels;
        pixels.reserve(static_cast<size_t>(MaxSide) * static_cast<size_t>(MaxSide));
        GiveBackPixels(std::move(pixels));
    }
}

Gallery::~Gallery() { KeepPending(); }

void Gallery::KeepLater(int32_t hashCode, Picture picture) { _pending.emplace_back(hashCode, std::move(picture)); }

void Gallery::KeepPending() {
    // Taken out first (a keep may be asked for meanwhile), into a list whose room stays with the gallery.
    _keeping.swap(_pending);
    for (auto& [hashCode, picture] : _keeping) {
        KeepFile(hashCode, picture);
        GiveBackPixels(std::move(picture.pixels));
    }
    _keeping.clear();
}

std::optional<Gallery::Entry> Gallery::Parse(const std::filesystem::path& file) {
    Entry entry;
    if (!ParseName(file.filename().native(), entry.order, entry.hashCode)) {
        return std::nullopt;
    }
    entry.file = file;
    return entry;
}

std::vector<Gallery::Entry> Gallery::Entries() const {
    std::vector<Entry> entries;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(_folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) {
            continue;
        }
        if (std::optional<Entry> entry = Parse(it->path())) {
            entries.push_back(std::move(*entry));
        }
    }
    // Newest first; a painting found twice (a replacement cut short before the old file went) counts once,
    // as its newest.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.order != b.order ? a.order > b.order : a.hashCode < b.hashCode;
    });
    std::vector<Entry> unique;
    for (Entry& entry : entries) {
        const bool seen = std::any_of(unique.begin(), unique.end(),
                                      [&](const Entry& kept) { return kept.hashCode == entry.hashCode; });
        if (!seen) {
            unique.push_back(std::move(entry));
        }
    }
    return unique;
}

std::optional<std::filesystem::path> Gallery::Keep(int32_t hashCode, const Picture& picture) {
    if (!KeepFile(hashCode, picture)) {
        return std::nullopt;
    }
    return std::filesystem::path(_file);
}

bool Gallery::KeepFile(int32_t hashCode, const Picture& picture) {
    auto warn = [&](const std::string& why) {
        Engine::Log::Warning("gallery: the picture of painting " + std::to_string(hashCode) +
                             " is not kept: " + why);
        return false;
    };
    // The folder is there after the first keep: looked at without a path object on the way.
    struct stat folderStat {};
    if (::stat(_folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) {
        std::error_code ec;
        std::filesystem::create_directories(_folder, ec);
        if (ec) {
            return warn("cannot make " + _folder.string() + ": " + ec.message());
        }
    }

    // Every file of this painting, including those of replacements cut short; and the next order.
    _previous.clear();
    uint64_t order = 1;
    if (DIR* dir = ::opendir(_folder.c_str())) {
        while (const dirent* item = ::readdir(dir)) {
            uint64_t itemOrder = 0;
            int32_t itemHash = 0;
            if (ParseName(item->d_name, itemOrder, itemHash)) {
                order = std::max(order, itemOrder + 1);
                if (itemHash == hashCode) {
                    _previous.emplace_back();
                    std::snprintf(_previous.back().data(), _previous.back().size(), "%s", item->d_name);
                }
            }
        }
        ::closedir(dir);
    }

    char name[48];
    FileName(order, hashCode, name);
    const std::string& folder = _folder.native();
    const bool slash = !folder.empty() && folder.back() != '/';
    _file.assign(folder).append(slash ? "/" : "").append(name);
    // Written aside and renamed into place, so that the gallery never lists half a file.
    _partial.assign(folder).append(slash ? "/." : ".").append(name).append(".partial");
    try {
        Engine::ScreenCapture::WritePng(_partial.c_str(), picture.pixels, picture.width, picture.height);
    } catch (const Engine::GraphicsError& e) {
        std::remove(_partial.c_str());
        return warn(e.what());
    }
    if (std::rename(_partial.c_str(), _file.c_str()) != 0) {
        const std::string why = std::generic_category().message(errno);
        std::remove(_partial.c_str());
        return warn("cannot put it in place: " + why);
    }
    for (const auto& old : _previous) {
        _partial.assign(folder).append(slash ? "/" : "").append(old.data());
        std::remove(_partial.c_str());
    }
    return true;
}

Gallery::Picture Gallery::Compose(Engine::Texture& canvas, Engine::Texture& lines) {
    const int longer = std::max(canvas.width(), canvas.height());
    const float scale = longer > MaxSide ? static_cast<float>(MaxSide) / static_cast<float>(longer) : 1.0f;
    Picture picture;
    picture.width = std::max(1, static_cast<int>(std::lround(static_cast<float>(canvas.width()) * scale)));
    picture.height = std::max(1, static_cast<int>(std::lround(static_cast<float>(canvas.height()) * scale)));

    // The material and the target are kept for the next win (a new target only for a new size); the
    // pixels go into a buffer a kept picture gave back.
    ComposeKit& kit = Kit();
    Engine::Shader& shader = Engine::Shader::Find("Hidden/GalleryPicture");
    if (kit.material == nullptr || kit.shader != &shader) {
        kit.material = std::make_unique<Engine::Material>(shader);
        kit.shader = &shader;
    }
    kit.material->SetTexture("_Lines", &lines);
    if (kit.target == nullptr || kit.target->width() != picture.width || kit.target->height() != picture.height) {
        kit.target = std::make_unique<Engine::RenderTexture>(picture.width, picture.height, 0,
                                                             Engine::TextureFormat::RGBA8);
    }
    Engine::RenderTexture* const previousTarget = Engine::Graphics::activeRenderTarget();
    Engine::Graphics::Blit(&canvas, kit.target.get(), kit.material.get());
    picture.pixels = TakePixels();
    kit.target->ReadPixels32(
        Engine::Rect(0.0f, 0.0f, static_cast<float>(picture.width), static_cast<float>(picture.height)),
        picture.pixels);
    // Nothing else draws with the lines through this material until the next win sets them again.
    kit.material->SetTexture("_Lines", nullptr);
    Engine::Graphics::SetRenderTarget(previousTarget);
    return picture;
}

std::optional<Gallery::Picture> Gallery::Load(const std::filesystem::path& file) {
    std::unique_ptr<Engine::Texture2D> texture;
    try {
        // Decoded by the engine, kept on the CPU and never uploaded: only its pixels are wanted.
        texture = Engine::Texture2D::FromFile(file, /*readable=*/true, /*upload=*/false);
    } catch (const Engine::GraphicsError& e) {
        Engine::Log::Warning(std::string("gallery: ") + e.what());
        return std::nullopt;
    }
    Picture picture;
    picture.width = texture->width();
    picture.height = texture->height();
    picture.pixels = texture->GetPixels32();
    return picture;
}

Gallery::Picture Gallery::Shrink(const Picture& picture, int maxSide) {
    const int longer = std::max(picture.width, picture.height);
    if (maxSide <= 0 || longer <= maxSide) {
        return picture;
    }
    Picture small;
    small.width = std::max(1, static_cast<int>(static_cast<int64_t>(picture.width) * maxSide / longer));
    small.height = std::max(1, static_cast<int>(static_cast<int64_t>(picture.height) * maxSide / longer));
    small.pixels.resize(static_cast<size_t>(small.width) * static_cast<size_t>(small.height));
    for (int y = 0; y < small.height; ++y) {
        const int y0 = y * picture.height / small.height;
        const int y1 = std::max(y0 + 1, (y + 1) * picture.height / small.height);
        for (int x = 0; x < small.width; ++x) {
            const int x0 = x * picture.width / small.width;
            const int x1 = std::max(x0 + 1, (x + 1) * picture.width / small.width);
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const Engine::Color32 c =
                        picture.pixels[static_cast<size_t>(sy) * static_cast<size_t>(picture.width) + static_cast<size_t>(sx)];
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                    sum[3] += c.a;
                }
            }
            const uint32_t count = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
            auto mean = [&](int channel) { return static_cast<uint8_t>((sum[channel] + count / 2) / count); };
            small.pixels[static_cast<size_t>(y) * static_cast<size_t>(small.width) + static_cast<size_t>(x)] =
                Engine::Color32(mean(0), mean(1), mean(2), mean(3));
        }
    }
    return small;
}

std::filesystem::path Gallery::PicturesFolder(const char* picturesDir, const char* home,
                                              const std::filesystem::path& dataDir) {
    if (picturesDir != nullptr && *picturesDir != '\0') {
        return picturesDir;
    }
    if (home != nullptr && *home != '\0') {
        std::error_code ec;
        const std::filesystem::path pictures = std::filesystem::path(home) / "Pictures";
        if (std::filesystem::is_directory(pictures, ec)) {
            return pictures;
        }
    }
    return dataDir;
}

Gallery::Saved Gallery::SaveCopy(const Entry& entry, const std::filesystem::path& folder) {
    Saved saved;
    std::FILE* in = std::fopen(entry.file.c_str(), "rb");
    if (in == nullptr) {
        saved.error = "cannot read " + entry.file.filename().string() + ": " + std::strerror(errno);
        return saved;
    }
    std::vector<char> bytes;
    char buffer[1 << 15];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    const bool readFailed = std::ferror(in) != 0;
    std::fclose(in);
    if (readFailed) {
        saved.error = "cannot read " + entry.file.filename().string();
        return saved;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    char stem[40];
    std::snprintf(stem, sizeof stem, "paintdudes-%08x-", static_cast<uint32_t>(entry.hashCode));
    // "x": made only if it is not there, so a file of the same name (even one made meanwhile) stays.
    for (int n = 1; n < 100000; ++n) {
        const std::filesystem::path file = folder / (stem + std::to_string(n) + ".png");
        std::FILE* out = std::fopen(file.c_str(), "wbx");
        if (out == nullptr) {
            if (errno == EEXIST) {
                continue;
            }
            saved.error = "cannot write in " + folder.string() + ": " + std::strerror(errno);
            return saved;
        }
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        const bool closed = std::fclose(out) == 0;
        if (!written || !closed) {
            saved.error = "cannot write " + file.string() + ": " + std::strerror(errno);
            std::filesystem::remove(file, ec);
            return saved;
        }
        saved.file = file;
        return saved;
    }
    saved.error = "no free name in " + folder.string();
    return saved;
}

}  // namespace CoreMechanic
