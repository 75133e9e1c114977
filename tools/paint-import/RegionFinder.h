#pragma once

#include <span>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/Color32.h"

namespace Tools::PaintImport {

// One connected area of one fill colour.
struct FoundRegion {
    Engine::Color32 fill;
    int pixelCount = 0;
    // Pixel coordinates, top row first, x to the right; pixel (x, y) covers [x, x + 1) x [y, y + 1).
    glm::vec2 center{0.0f, 0.0f};
    // Distance from `center` to the nearest pixel outside the region, in pixels.
    float radius = 0.0f;
};

// The regions of a picture's fills, cut apart by its line drawing.
struct RegionSearch {
    int width = 0;
    int height = 0;
    // Per pixel, top row first: index into `regions`, or -1 (outside, under a line, or merged).
    std::vector<int> regionOf;
    // Per pixel: index into `merged`, or -1.
    std::vector<int> mergedOf;
    // In reading order of their first pixel (top row first, left to right).
    std::vector<FoundRegion> regions;
    // Regions whose radius is below the minimum; their pixels belong to no region.
    std::vector<FoundRegion> merged;
    // Fill colours within the colour tolerance of an earlier one, used as that one: (fill, used as).
    std::vector<std::pair<Engine::Color32, Engine::Color32>> joinedFills;
    // Slivers a few pixels thin (antialiased seams snapped to a third colour, specks) given to their
    // neighbour or dropped.
    int slivers = 0;
};

class RegionFinder {
public:
    // Pixels whose line alpha is above this belong to the lines.
    static constexpr uint8_t LineAlphaThreshold = 127;
    // Fill pixels with less alpha are outside the picture.
    static constexpr uint8_t FillAlphaThreshold = 128;
    // Regions thinner than this (radius in pixels) are slivers, not shapes.
    static constexpr float SliverRadius = 2.0f;

    // `fills` is the picture without its lines, `lines` the lines alone; both straight RGBA, width x height,
    // top row first. Every fill pixel is snapped to the nearest flat fill colour of the picture (a colour
    // that fills a 3x3 block somewhere). Returns nothing usable (no regions) when the picture has no flat
    // fill; the caller reports that.
    static RegionSearch Find(int width, int height, std::span<const Engine::Color32> fills,
                             std::span<const Engine::Color32> lines, float minRadius);
};

}  // namespace Tools::PaintImport
