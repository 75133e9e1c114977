#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Color32.h"

namespace Tools::PaintImport {

// An SVG file rasterised with librsvg. Pixels come out straight (not premultiplied) RGBA, top row first.
class SvgDocument {
public:
    // Throws ImportError naming the file when it cannot be read or parsed, or has no size.
    static SvgDocument Load(const std::filesystem::path& file);

    const std::filesystem::path& File() const { return _file; }
    // The document's own size (width and height, or the viewBox), in user units.
    double Width() const { return _width; }
    double Height() const { return _height; }

    // The attributes of the root <svg> element, as written (entities decoded).
    const std::map<std::string, std::string, std::less<>>& RootAttributes() const { return _rootAttributes; }

    // Renders the whole document fitted to width x height pixels, with `css` as a user stylesheet (for
    // example "*{stroke:none !important}" to leave out the strokes).
    std::vector<Engine::Color32> Render(int width, int height, std::string_view css) const;

private:
    SvgDocument() = default;

    std::filesystem::path _file;
    std::string _data;
    double _width = 0.0;
    double _height = 0.0;
    std::map<std::string, std::string, std::less<>> _rootAttributes;
};

}  // namespace Tools::PaintImport
