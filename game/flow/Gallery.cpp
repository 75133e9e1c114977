#include "game/flow/Gallery.h"

#include <algorithm>
#include <charconv>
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

std::string OrderText(uint64_t order) {
    std::string digits = std::to_string(order);
    // Zero-padded, so that a listing of the folder sorts the way the gallery does.
    return std::string(digits.size() < 8 ? 8 - digits.size() : 0, '0') + digits;
}

}  // namespace

Gallery::Gallery(std::filesystem::path folder) : _folder(std::move(folder)) {}

bool Gallery::IsPlainName(std::string_view name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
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
    entry.painting = std::string(stem.substr(dash + 1));
    if (!IsPlainName(entry.painting)) {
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
        return a.order != b.order ? a.order > b.order : a.painting < b.painting;
    });
    std::vector<Entry> unique;
    for (Entry& entry : entries) {
        const bool seen = std::any_of(unique.begin(), unique.end(),
                                      [&](const Entry& kept) { return kept.painting == entry.painting; });
        if (!seen) {
            unique.push_back(std::move(entry));
        }
    }
    return unique;
}

std::optional<std::filesystem::path> Gallery::Keep(std::string_view painting, const Picture& picture) {
    auto warn = [&](const std::string& why) {
        Engine::Log::Warning("gallery: the picture of " + std::string(painting) + " is not kept: " + why);
        return std::nullopt;
    };
    if (!IsPlainName(painting)) {
        return warn("the name is not a plain painting name");
    }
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
            if (entry->painting == painting) {
                previous.push_back(entry->file);
            }
        }
    }

    const std::filesystem::path file = _folder / (OrderText(order) + "-" + std::string(painting) +
                                                  std::string(Extension));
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
