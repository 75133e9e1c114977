#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Color32.h"
#include "tools/paint-import/RegionFinder.h"

namespace Tools::PaintImport {

// CIE L*a*b* (D65) of an sRGB colour.
struct Lab {
    double l = 0.0;
    double a = 0.0;
    double b = 0.0;

    static Lab FromSrgb(const Engine::Color32& c);
    double Chroma() const;
};

// CIEDE2000 colour difference (kL = kC = kH = 1).
double DeltaE2000(const Lab& x, const Lab& y);

// What makes a painting hard or pointless to play, found after an import. None of it stops the import.
struct PaintingChecks {
    // A target this light and this grey is hardly seen on the white canvas: painting it shows nothing.
    static constexpr double NearWhiteLightness = 92.0;
    static constexpr double NearWhiteChroma = 12.0;
    // Two targets closer than this (CIEDE2000) are one colour to a player matching dudes to regions.
    static constexpr double MinColorDifference = 15.0;
    // Line art pixels this far (CIEDE2000) from the line colour are a colour baked into the lines: it looks
    // painted before the level starts and no dude paints it.
    static constexpr double LineColorTolerance = 10.0;
    // Off-colour line pieces smaller than this (pixels) are antialiasing, not colour.
    static constexpr int MinLinePiecePixels = 12;
    // The smallest region a finger can pick out of the crowd walking over it.
    static constexpr double MinRegionMillimetres = 7.0;
    // The scale of the view: the mask's width shown over about 90 % of a phone screen 65 mm wide.
    static constexpr double ScreenMillimetres = 65.0;
    static constexpr double ShownFraction = 0.9;

    // Millimetres on that phone per mask pixel, for a mask `width` pixels wide.
    static double MillimetresPerPixel(int width) { return ScreenMillimetres * ShownFraction / width; }

    // One line per finding, each starting with `name` and naming the region by index (as in painting.json)
    // and target colour. `regions` are the kept regions in blob order, `merged` the fills too small to be
    // regions (drawn into the line art); `lines` the strokes alone, straight RGBA, top row first.
    static std::vector<std::string> Run(std::string_view name, int width, int height,
                                        std::span<const FoundRegion> regions,
                                        std::span<const FoundRegion> merged,
                                        std::span<const Engine::Color32> lines);
};

}  // namespace Tools::PaintImport
