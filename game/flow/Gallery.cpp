#include "game/flow/Gallery.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <map>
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

}  // namespace CoreMechanic
