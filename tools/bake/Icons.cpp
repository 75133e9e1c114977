/*
 * Turns SVG drawings into PNG files with librsvg and Cairo, either one per file or many in a grid.
 * Both routes load a handle, render it into a viewport on an ARGB image surface, release the
 * context, check the surface and only then write the PNG, so a drawing that fails leaves the
 * output path untouched. Failures travel back as text, and an empty string means success.
 */
#include "tools/bake/Icons.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>

namespace Bake {

namespace {

// Handles are reference-counted GObjects, so they are released with an unref, not delete.
struct HandleFree {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceFree {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// Takes ownership of `error`: the text is copied before the error is freed, so the caller must not
// use it afterwards. A null error gives the fallback.
std::string TakeMessage(GError* error, const char* fallback) {
    std::string message = error != nullptr ? error->message : fallback;
    if (error != nullptr) {
        g_error_free(error);
    }
    return message;
}

// Draws `svg` into the square of `size` pixels at (x, y) of `cr`'s surface.
std::string Draw(cairo_t* cr, const std::filesystem::path& svg, double x, double y, int size) {
    // Must start as null, as GLib requires of an error location.
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, HandleFree> handle(rsvg_handle_new_from_file(svg.c_str(), &error));
    if (!handle) {
        return svg.string() + ": " + TakeMessage(error, "cannot be read");
    }
    const RsvgRectangle viewport{x, y, static_cast<double>(size), static_cast<double>(size)};
    if (rsvg_handle_render_document(handle.get(), cr, &viewport, &error) == FALSE) {
        return svg.string() + ": " + TakeMessage(error, "cannot be drawn");
    }
    return {};
}

}  // namespace

std::string RasteriseAtlas(const std::vector<std::filesystem::path>& svgs, const std::filesystem::path& png,
                           int cell, int columns) {
    if (svgs.empty() || cell < 1 || columns < 1) {
        return "nothing to draw";
    }
    const int count = static_cast<int>(svgs.size());
    // Rounds up, so a partly filled last row still gets its space: 7 drawings in 3 columns make (7
    // + 2) / 3 = 3 rows. Cells left over stay transparent, because Cairo clears a new image
    // surface.
    const int rows = (count + columns - 1) / columns;
    std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, columns * cell, rows * cell));
    cairo_t* cr = cairo_create(surface.get());
    std::string problem;
    // Stops at the first drawing that fails. With 3 columns of 64 pixels, drawing 5 lands at x =
    // (5 % 3) * 64 = 128, y = (5 / 3) * 64 = 64.
    for (int i = 0; i < count && problem.empty(); ++i) {
        problem = Draw(cr, svgs[static_cast<size_t>(i)], (i % columns) * cell, (i / columns) * cell, cell);
    }
    cairo_destroy(cr);
    if (!problem.empty()) {
        return problem;
    }
    // Cairo returns a surface in an error state rather than null when creation fails, so this also
    // covers the create call above.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return "cannot be drawn";
    }
    if (cairo_surface_write_to_png(surface.get(), png.c_str()) != CAIRO_STATUS_SUCCESS) {
        return "cannot write " + png.string();
    }
    return {};
}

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
    // Kept in a variable so that the context is destroyed before either outcome returns.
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
