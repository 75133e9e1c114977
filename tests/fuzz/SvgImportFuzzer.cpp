// The SVG importer in-process: the input is a drawing, imported at a small width into a scratch folder.
// A refusal is an ImportError; anything else escaping, a crash inside the SVG library or a sanitizer
// report is a fault (the importer's screening should have refused what the library cannot take).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/paint-import/ImportError.h"
#include "tools/paint-import/PaintingImporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path dir = Fuzz::ScratchDir("svg");
    Fuzz::WriteFile(dir / "drawing.svg", std::string_view(reinterpret_cast<const char*>(data), size));
    Tools::PaintImport::ImportOptions options;
    options.width = 64;
    options.minRadius = 2.0f;
    try {
        (void)Tools::PaintImport::PaintingImporter::Import(dir / "drawing.svg", dir / "painting", options);
    } catch (const Tools::PaintImport::ImportError&) {
    }
    return 0;
}
