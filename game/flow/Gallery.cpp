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

std::string FileName(uint64_t order, int32_t hashCode) {
    // The order zero-padded, so that a listing of the folder sorts the way the gallery does.
    char text[48];
    std::snprintf(text, sizeof text, "%08llu-%08x.png", static_cast<unsigned long long>(order),
                  static_cast<uint32_t>(hashCode));
    return text;
}

}  // namespace

Gallery::Gallery(std::filesystem::path folder) : _folder(std::move(folder)) {}

Gallery::~Gallery() { KeepPending(); }

void Gallery::KeepLater(int32_t hashCode, Picture picture) { _pending.emplace_back(hashCode, std::move(picture)); }

void Gallery::KeepPending() {
    std::vector<std::pair<int32_t, Picture>> pending = std::move(_pending);
    _pending.clear();
    for (const auto& [hashCode, picture] : pending) {
        Keep(hashCode, picture);
    }
}

std::optional<Gallery::Entry> Gallery::Parse(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    if (name.size() <= Extension.size() || !name.ends_with(Extension)) {
        return std::nullopt;
    }
    const std::string_view stem(name.data(), name.size() - Extension.size());
    const size_t dash = stem.find('-');
    if (dash == 0 || dash == std::string_view::npos) {
        return std::nullopt;
    }
    Entry entry;
    const auto [end, error] = std::from_chars(stem.data(), stem.data() + dash, entry.order);
    if (error != std::errc() || end != stem.data() + dash) {
        return std::nullopt;
    }
    const std::string_view hash = stem.substr(dash + 1);
    uint32_t bits = 0;
    const auto [hashEnd, hashError] = std::from_chars(hash.data(), hash.data() + hash.size(), bits, 16);
    if (hash.size() != 8 || hashError != std::errc() || hashEnd != hash.data() + hash.size()) {
        return std::nullopt;
    }
    entry.hashCode = static_cast<int32_t>(bits);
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
    auto warn = [&](const std::string& why) {
        Engine::Log::Warning("gallery: the picture of painting " + std::to_string(hashCode) +
                             " is not kept: " + why);
        return std::nullopt;
    };
    std::error_code ec;
    std::filesystem::create_directories(_folder, ec);
    if (ec) {
        return warn("cannot make " + _folder.string() + ": " + ec.message());
    }

    // Every file of this painting, including those of replacements cut short; and the next order.
    std::vector<std::filesystem::path> previous;
    uint64_t order = 1;
    for (std::filesystem::directory_iterator it(_folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (std::optional<Entry> entry = Parse(it->path())) {
            order = std::max(order, entry->order + 1);
            if (entry->hashCode == hashCode) {
                previous.push_back(entry->file);
            }
        }
    }

    const std::filesystem::path file = _folder / FileName(order, hashCode);
    // Written aside and renamed into place, so that the gallery never lists half a file.
    const std::filesystem::path partial = _folder / ("." + file.filename().string() + ".partial");
    try {
        Engine::ScreenCapture::WritePng(partial, picture.pixels, picture.width, picture.height);
    } catch (const Engine::GraphicsError& e) {
        std::filesystem::remove(partial, ec);
        return warn(e.what());
    }
    std::filesystem::rename(partial, file, ec);
    if (ec) {
        const std::string why = ec.message();
        std::filesystem::remove(partial, ec);
        return warn("cannot put it in place: " + why);
    }
    for (const std::filesystem::path& old : previous) {
        std::filesystem::remove(old, ec);
    }
    return file;
}

Gallery::Picture Gallery::Compose(Engine::Texture& canvas, Engine::Texture& lines) {
    const int longer = std::max(canvas.width(), canvas.height());
    const float scale = longer > MaxSide ? static_cast<float>(MaxSide) / static_cast<float>(longer) : 1.0f;
    Picture picture;
    picture.width = std::max(1, static_cast<int>(std::lround(static_cast<float>(canvas.width()) * scale)));
    picture.height = std::max(1, static_cast<int>(std::lround(static_cast<float>(canvas.height()) * scale)));

    // Made for each win (a few a minute at most), so nothing outlives the graphics context.
    Engine::Material composer(Engine::Shader::Find("Hidden/GalleryPicture"));
    composer.SetTexture("_Lines", &lines);
    Engine::RenderTexture* const previousTarget = Engine::Graphics::activeRenderTarget();
    Engine::RenderTexture target(picture.width, picture.height, 0, Engine::TextureFormat::RGBA8);
    Engine::Graphics::Blit(&canvas, &target, &composer);
    picture.pixels = Engine::Graphics::ReadPixels32(
        &target, Engine::Rect(0.0f, 0.0f, static_cast<float>(picture.width), static_cast<float>(picture.height)));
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
