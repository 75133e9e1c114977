/*
 * Turns an SVG file into its size, its root attributes and straight RGBA pixels. Load refuses a
 * file by its size on disk, reads it, has ScreenSvg check the text, and lets librsvg parse it once
 * that has passed. The document keeps the file's bytes rather than the parsed handle. Render
 * parses them again on each call, so a stylesheet set for one render does not carry over to the
 * next.
 */
#include "tools/paint-import/SvgDocument.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "tools/paint-import/ImportError.h"
#include "tools/paint-import/SvgScreen.h"

namespace Tools::PaintImport {

namespace {

// A librsvg handle is a reference-counted GObject; this drops the reference Parse received, also
// when an exception unwinds.
struct GObjectUnref {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
using HandlePtr = std::unique_ptr<RsvgHandle, GObjectUnref>;

// Takes over `error`: its text is copied before it is freed, so the caller must not touch it
// afterwards. A null error, or one without text, gives "unknown error".
std::string TakeMessage(GError* error) {
    std::string message = error != nullptr && error->message != nullptr ? error->message : "unknown error";
    if (error != nullptr) {
        g_error_free(error);
    }
    std::replace(message.begin(), message.end(), '\n', ' ');
    return message;
}

HandlePtr Parse(const std::filesystem::path& file, const std::string& data) {
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(data.data()), data.size(), &error);
    if (handle == nullptr) {
        throw ImportError(file.string() + ": cannot be read as SVG: " + TakeMessage(error));
    }
    return HandlePtr(handle);
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == ':' || c == '.';
}

// The attributes of the first element, which in an SVG file is the root <svg>; skips the prolog, comments and
// a doctype with or without an internal subset.
std::map<std::string, std::string, std::less<>> ReadRootAttributes(std::string_view text) {
    std::map<std::string, std::string, std::less<>> attributes;
    size_t pos = 0;
    // Each pass skips one construct before the root. `pos` ends on the first character of its
    // terminator, or on npos when it is not closed, which gives an empty map.
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        std::string_view rest = text.substr(pos);
        if (rest.starts_with("<?")) {
            pos = text.find("?>", pos);
        } else if (rest.starts_with("<!--")) {
            pos = text.find("-->", pos);
        } else if (rest.starts_with("<!")) {
            size_t close = text.find('>', pos);
            size_t subset = text.find('[', pos);
            // In a doctype with an internal subset the first '>' may belong to a declaration
            // inside the brackets, so a '[' before it moves the search to "]>". Without a '['
            // `subset` is npos, the largest value, and the plain '>' counts.
            pos = subset < close ? text.find("]>", subset) : close;
        } else {
            break;
        }
        if (pos == std::string_view::npos) {
            return attributes;
        }
        ++pos;
    }
    if (pos == std::string_view::npos) {
        return attributes;
    }
    size_t i = pos + 1;
    while (i < text.size() && IsNameChar(text[i])) {
        ++i;
    }
    // A prefixed root such as svg:svg counts too; with a different root element the map stays
    // empty.
    std::string_view element = text.substr(pos + 1, i - pos - 1);
    if (element != "svg" && !element.ends_with(":svg")) {
        return attributes;
    }
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
            ++i;
        }
        if (i >= text.size() || text[i] == '>' || text[i] == '/') {
            break;
        }
        size_t nameStart = i;
        while (i < text.size() && IsNameChar(text[i])) {
            ++i;
        }
        std::string name(text.substr(nameStart, i - nameStart));
        while (i < text.size() &&
               (std::isspace(static_cast<unsigned char>(text[i])) != 0 || text[i] == '=')) {
            ++i;
        }
        if (name.empty() || i >= text.size() || (text[i] != '"' && text[i] != '\'')) {
            break;  // not well-formed; librsvg reports the real problem
        }
        char quote = text[i];
        size_t end = text.find(quote, i + 1);
        if (end == std::string_view::npos) {
            break;
        }
        attributes[name] = DecodeEntities(text.substr(i + 1, end - i - 1));
        i = end + 1;
    }
    return attributes;
}

}  // namespace

SvgDocument SvgDocument::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ImportError(file.string() + ": cannot be opened");
    }
    // A file too large to screen is refused before it is read.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure, which the cast would turn into a huge size. Such a file is
    // measured by ScreenSvg instead, once its text is read.
    if (size > 0) {
        ScreenSvgSize(file, static_cast<size_t>(size));
    }
    SvgDocument document;
    document._file = file;
    document._data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (document._data.empty()) {
        throw ImportError(file.string() + ": is empty");
    }
    ScreenSvg(file, document._data);
    HandlePtr handle = Parse(file, document._data);

    double width = 0.0;
    double height = 0.0;
    // This fails for sizes such as percentages, which have no pixel value without a viewport.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height)) {
        // No absolute width and height: the viewBox gives the aspect ratio.
        gboolean hasWidth = FALSE;
        gboolean hasHeight = FALSE;
        gboolean hasViewBox = FALSE;
        RsvgLength w{};
        RsvgLength h{};
        RsvgRectangle viewBox{};
        rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasWidth, &w, &hasHeight, &h, &hasViewBox,
                                             &viewBox);
        if (hasViewBox) {
            width = viewBox.width;
            height = viewBox.height;
        }
    }
    // The negated comparisons also refuse NaN, which is never greater than zero.
    if (!(width > 0.0) || !(height > 0.0)) {
        throw ImportError(file.string() + ": has no size (its width, height or viewBox is zero or missing)");
    }
    document._width = width;
    document._height = height;
    document._rootAttributes = ReadRootAttributes(document._data);
    return document;
}

std::vector<Engine::Color32> SvgDocument::Render(int width, int height, std::string_view css) const {
    HandlePtr handle = Parse(_file, _data);
    GError* error = nullptr;
    if (!css.empty() && !rsvg_handle_set_stylesheet(handle.get(), reinterpret_cast<const guint8*>(css.data()),
                                                    css.size(), &error)) {
        throw ImportError(_file.string() + ": the importer's stylesheet was refused: " + TakeMessage(error));
    }
    // A new image surface starts fully transparent, so pixels the drawing leaves uncovered come
    // out with alpha 0. If cairo could not create it, the status check below catches that.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
    const bool rendered = rsvg_handle_render_document(handle.get(), cr, &viewport, &error) != FALSE;
    cairo_destroy(cr);
    if (!rendered || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // The surface has no owner object, so it is released by hand before the throw. `error` may
        // be null here when only cairo failed, which TakeMessage allows.
        cairo_surface_destroy(surface);
        throw ImportError(_file.string() + ": cannot be rendered: " + TakeMessage(error));
    }
    cairo_surface_flush(surface);

    // Cairo's ARGB32 is premultiplied, one native-endian 32-bit word per pixel.
    std::vector<Engine::Color32> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows may be padded, so they are addressed by the stride rather than by width * 4.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            uint32_t p = row[x];
            uint32_t a = p >> 24;
            // Undoes the premultiplication, rounding to nearest through a / 2: with a = 128 a
            // stored 64 gives (64 * 255 + 64) / 128 = 128. Alpha 0 would divide by zero, so it
            // gives 0; the minimum keeps the result within a byte.
            auto channel = [a](uint32_t premultiplied) {
                return static_cast<uint8_t>(
                    a == 0 ? 0 : std::min<uint32_t>(255, (premultiplied * 255 + a / 2) / a));
            };
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                Engine::Color32(channel((p >> 16) & 0xFF), channel((p >> 8) & 0xFF), channel(p & 0xFF),
                                static_cast<uint8_t>(a));
        }
    }
    cairo_surface_destroy(surface);
    return pixels;
}

}  // namespace Tools::PaintImport
