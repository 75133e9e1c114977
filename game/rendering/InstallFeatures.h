#pragma once

#include <filesystem>

namespace Engine {
class RenderPipeline;
}

namespace Outlines {

// Reads a renderer asset (assets/render/Renderer.json) and adds its features to the pipeline, in the
// file's order. Bad data throws Configs::ConfigError naming the file and the field, and then no feature
// is added. Materials are made here, so a graphics context must be current.
//
//   { "features": [
//       { "type": "NormalsDepthFeature", "name": "NormalsDepth" },
//       { "type": "BlitMaterialFeature", "name": "Outline", "active": true,
//         "settings": { "material": { "shader": "Outline",
//                                     "properties": { "_OutlineColor": "#2B2236", "_OutlineWidth": 3 } },
//                       "materialPassIndex": -1, "renderEvent": "AfterRenderingOpaques" } },
//       { "type": "AntiAliasingFeature", "name": "AntiAliasing",
//         "settings": { "material": { "shader": "AntiAliasing" }, "materialPassIndex": -1 } } ] }
//
// "name" defaults to the type, "active" to true, "settings" and each of its fields to the feature's
// defaults. A property is a number (float), a colour "#RRGGBB" / "#RRGGBBAA", or an array of 3 or 4
// numbers (a vector; a 3-array gets w = 1).
void InstallFeatures(Engine::RenderPipeline& pipeline, const std::filesystem::path& path);

}  // namespace Outlines
