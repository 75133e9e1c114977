#include "tools/bake/Icons.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>

namespace Bake {

namespace {

struct HandleFree {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceFree {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

std::string TakeMessage(GError* error, const char* fallback) {
    std::string message = error != nullptr ? error->message : fallback;
    if (error != nullptr) {
        g_error_free(error);
    }
    return message;
}

}  // namespace

std::string RasteriseIcon(const std::filesystem::path& svg, const std::filesystem::path& png, int size) {
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, HandleFree> handle(rsvg_handle_new_from_file(svg.c_str(), &error));
    if (!handle) {
        return TakeMessage(error, "cannot be read");
    }
    std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
    cairo_t* cr = cairo_create(surface.get());
    const RsvgRectangle viewport{0.0, 0.0, static_cast<double>(size), static_cast<double>(size)};
    const bool rendered = rsvg_handle_render_document(handle.get(), cr, &viewport, &error) != FALSE;
    cairo_destroy(cr);
    if (!rendered) {
        return TakeMessage(error, "cannot be drawn");
    }
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return "cannot be drawn";
    }
    if (cairo_surface_write_to_png(surface.get(), png.c_str()) != CAIRO_STATUS_SUCCESS) {
        return "cannot write " + png.string();
    }
    return {};
}

}  // namespace Bake
