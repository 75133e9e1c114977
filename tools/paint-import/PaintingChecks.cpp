/*
 * Looks for things in an imported painting that would trouble a player, and returns one warning
 * text for each. Colours are converted from sRGB to Lab, so that closeness is judged by the
 * CIEDE2000 distance rather than by raw channel values. The checks run in a fixed order:
 * near-white targets, targets too alike, stray colours in the line art, then regions too small to
 * tap. The line art checks first need the dominant stroke colour, against which flood-filled
 * pieces of strokes and the merged fills are compared. Nothing is changed or rejected here; an
 * empty list means that no check fired.
 */
#include "tools/paint-import/PaintingChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <optional>
#include <unordered_map>

namespace Tools::PaintImport {

namespace {

using Engine::Color32;

// The buffer fits exactly: a hash sign, six digits and the terminating zero. Alpha is not shown.
std::string Hex(const Color32& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

// Red lands in the top byte and alpha in the lowest, so #102030 at full alpha becomes 0x102030FF.
// The code that unpacks these keys relies on this order.
uint32_t Pack(const Color32& c) {
    return (uint32_t{c.r} << 24) | (uint32_t{c.g} << 16) | (uint32_t{c.b} << 8) | uint32_t{c.a};
}

// Text past 399 characters is cut off. The values go straight to snprintf, so strings must be
// passed as C strings and each type must match its format specifier.
std::string Format(const char* format, auto... values) {
    char text[400];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The opaque colour most of the strokes are drawn in; the outline's own colour.
std::optional<Color32> LineColor(std::span<const Color32> lines) {
    std::unordered_map<uint32_t, int> counts;
    for (const Color32& c : lines) {
        // Soft stroke edges are partly transparent, so they get no vote.
        if (c.a == 255) {
            ++counts[Pack(c)];
        }
    }
    // With no opaque pixel there is no line colour, and the caller then skips both line art
    // checks.
    if (counts.empty()) {
        return std::nullopt;
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    const uint32_t p = most->first;
    return Color32(static_cast<uint8_t>(p >> 24), static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                   255);
}

// While a piece is being filled, x and y hold sums of pixel centres; they become means only once
// its last pixel is counted.
struct Piece {
    Color32 color;  // its most frequent colour
    int pixels = 0;
    double x = 0.0;  // mean pixel position, top row first
    double y = 0.0;
};

// 4-connected pieces of stroke pixels (alpha at least half) away from the line colour.
std::vector<Piece> OffColorPieces(int width, int height, std::span<const Color32> lines,
                                  const Color32& line) {
    const Lab lineLab = Lab::FromSrgb(line);
    // Remembers the verdict for each colour, so the costly distance is computed once per distinct
    // colour instead of once per pixel. Alpha is left out of the key because it plays no part in
    // the distance.
    std::unordered_map<uint32_t, bool> offOf;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // 0 is a pixel to ignore, 1 an off-colour pixel not yet reached, 2 one already taken into a
    // piece.
    std::vector<char> off(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const Color32& c = lines[i];
        if (c.a < 128) {
            continue;
        }
        const uint32_t key = Pack(Color32(c.r, c.g, c.b, 255));
        auto it = offOf.find(key);
        if (it == offOf.end()) {
            const bool far = DeltaE2000(Lab::FromSrgb(c), lineLab) > PaintingChecks::LineColorTolerance;
            it = offOf.emplace(key, far).first;
        }
        off[i] = it->second ? 1 : 0;
    }
    std::vector<Piece> pieces;
    std::vector<int> stack;
    for (size_t start = 0; start < count; ++start) {
        if (off[start] != 1) {
            continue;
        }
        std::unordered_map<uint32_t, int> colors;
        Piece piece;
        // Pixels are marked when pushed, not when popped, so a pixel with several neighbours in
        // the piece is still stacked and counted once.
        off[start] = 2;
        stack.push_back(static_cast<int>(start));
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            // In a picture 10 wide, index 23 is column 3 of row 2, and its centre adds (3.5, 2.5)
            // to the sums.
            const int x = p % width;
            const int y = p / width;
            ++piece.pixels;
            piece.x += x + 0.5;
            piece.y += y + 0.5;
            ++colors[Pack(Color32(lines[static_cast<size_t>(p)].r, lines[static_cast<size_t>(p)].g,
                                  lines[static_cast<size_t>(p)].b, 255))];
            const int neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : neighbours) {
                // Without the column test, the left neighbour of column 0 would be the last pixel
                // of the row above, joining pieces across the picture's edges.
                if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= height) {
                    continue;
                }
                const size_t q =
                    static_cast<size_t>(n[1]) * static_cast<size_t>(width) + static_cast<size_t>(n[0]);
                // Only the off-colour mark matters here, not the colour itself, so touching
                // strokes of different stray colours form one piece.
                if (off[q] == 1) {
                    off[q] = 2;
                    stack.push_back(static_cast<int>(q));
                }
            }
        }
        // Specks are dropped only after being filled completely, so their pixels stay marked and
        // cannot start another piece.
        if (piece.pixels < PaintingChecks::MinLinePiecePixels) {
            continue;
        }
        // The most frequent colour is one really present in the piece, whereas an average could be
        // a blend that appears nowhere.
        const auto most = std::max_element(colors.begin(), colors.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        piece.color =
            Color32(static_cast<uint8_t>(most->first >> 24), static_cast<uint8_t>(most->first >> 16),
                    static_cast<uint8_t>(most->first >> 8), 255);
        piece.x /= piece.pixels;
        piece.y /= piece.pixels;
        pieces.push_back(piece);
    }
    return pieces;
}

double Degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

}  // namespace

// Undoes the sRGB curve, goes to XYZ and then to Lab. Dividing x and z by the white point makes
// greys neutral: white comes out at lightness 100 with a and b practically 0. Alpha is ignored.
Lab Lab::FromSrgb(const Color32& c) {
    auto linear = [](uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    const double r = linear(c.r);
    const double g = linear(c.g);
    const double b = linear(c.b);
    // sRGB to XYZ, relative to the D65 white.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    auto f = [](double t) {
        constexpr double e = 216.0 / 24389.0;
        constexpr double k = 24389.0 / 27.0;
        // The straight part replaces the cube root near black, where the root is too steep; for t
        // = 0 it gives 16/116, which makes the lightness exactly 0.
        return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
    };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

double Lab::Chroma() const {
    return std::hypot(a, b);
}

double DeltaE2000(const Lab& x, const Lab& y) {
    const double c1 = x.Chroma();
    const double c2 = y.Chroma();
    const double cMean7 = std::pow((c1 + c2) / 2.0, 7.0);
    // Stretches the a axis for dull colours: the factor 1 + g is 1.5 at zero chroma and falls
    // towards 1 for vivid ones.
    const double g = 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * x.a;
    const double a2 = (1.0 + g) * y.a;
    const double cp1 = std::hypot(a1, x.b);
    const double cp2 = std::hypot(a2, y.b);
    auto hue = [](double b, double a) {
        if (a == 0.0 && b == 0.0) {
            return 0.0;
        }
        const double h = Degrees(std::atan2(b, a));
        return h < 0.0 ? h + 360.0 : h;
    };
    const double hp1 = hue(x.b, a1);
    const double hp2 = hue(y.b, a2);

    const double dL = y.l - x.l;
    const double dC = cp2 - cp1;
    double dh = 0.0;
    // A grey has no hue, so the hue difference stays 0 if either colour is one. Otherwise the
    // shorter way round the circle is taken: from 350 to 20 degrees is -330, which becomes 30.
    if (cp1 * cp2 != 0.0) {
        dh = hp2 - hp1;
        if (dh > 180.0) {
            dh -= 360.0;
        } else if (dh < -180.0) {
            dh += 360.0;
        }
    }
    const double dH = 2.0 * std::sqrt(cp1 * cp2) * std::sin(Radians(dh / 2.0));

    const double lMean = (x.l + y.l) / 2.0;
    const double cpMean = (cp1 + cp2) / 2.0;
    double hMean = hp1 + hp2;
    // The mean must lie on the short arc as well: 350 and 20 sum to 370 and give 5, not 185. With
    // a grey, whose hue is set to 0, the sum is already the other colour's hue and is not halved.
    if (cp1 * cp2 != 0.0) {
        if (std::abs(hp1 - hp2) <= 180.0) {
            hMean /= 2.0;
        } else {
            hMean = hMean < 360.0 ? (hMean + 360.0) / 2.0 : (hMean - 360.0) / 2.0;
        }
    }
    const double t = 1.0 - 0.17 * std::cos(Radians(hMean - 30.0)) + 0.24 * std::cos(Radians(2.0 * hMean)) +
                     0.32 * std::cos(Radians(3.0 * hMean + 6.0)) -
                     0.20 * std::cos(Radians(4.0 * hMean - 63.0));
    const double dTheta = 30.0 * std::exp(-std::pow((hMean - 275.0) / 25.0, 2.0));
    const double cpMean7 = std::pow(cpMean, 7.0);
    const double rc = 2.0 * std::sqrt(cpMean7 / (cpMean7 + std::pow(25.0, 7.0)));
    const double l50 = (lMean - 50.0) * (lMean - 50.0);
    // Lightness differences count fully around lightness 50 and less towards black and white: at a
    // mean of 100 the divisor is about 1.75, so a difference of 10 counts as 5.7.
    const double sl = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double sc = 1.0 + 0.045 * cpMean;
    const double sh = 1.0 + 0.015 * cpMean * t;
    // This term matters around hue 275, in the blues, where it couples the chroma and hue
    // differences; elsewhere dTheta fades to almost nothing.
    const double rt = -std::sin(Radians(2.0 * dTheta)) * rc;
    const double tl = dL / sl;
    const double tc = dC / sc;
    const double th = dH / sh;
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

std::vector<std::string> PaintingChecks::Run(std::string_view name, int width, int height,
                                             std::span<const FoundRegion> regions,
                                             std::span<const FoundRegion> merged,
                                             std::span<const Color32> lines) {
    std::vector<std::string> warnings;
    const std::string painting(name);

    // The distinct targets, each with the first region that has it.
    std::vector<std::pair<Color32, size_t>> targets;
    // Regions may share a fill. Keeping each colour once avoids repeated warnings, and means the
    // pair check below never compares a colour with itself.
    for (size_t i = 0; i < regions.size(); ++i) {
        if (std::none_of(targets.begin(), targets.end(),
                         [&](const auto& t) { return t.first == regions[i].fill; })) {
            targets.emplace_back(regions[i].fill, i);
        }
    }

    for (const auto& [target, index] : targets) {
        const Lab lab = Lab::FromSrgb(target);
        // Both conditions are needed: pure yellow has a lightness of about 97, much like white,
        // but its chroma is just as high, so it shows up well.
        if (lab.l > NearWhiteLightness && lab.Chroma() < NearWhiteChroma) {
            warnings.push_back(Format(
                "%s: region %zu (%s) has a near-white target (L* %.1f, C* %.1f): painting it shows next to "
                "nothing on the white canvas",
                painting.c_str(), index, Hex(target).c_str(), lab.l, lab.Chroma()));
        }
    }

    for (size_t i = 0; i < targets.size(); ++i) {
        for (size_t j = i + 1; j < targets.size(); ++j) {
            const double d = DeltaE2000(Lab::FromSrgb(targets[i].first), Lab::FromSrgb(targets[j].first));
            if (d < MinColorDifference) {
                warnings.push_back(Format(
                    "%s: regions %zu (%s) and %zu (%s) have targets %.1f apart (CIEDE2000), under %.0f: a "
                    "player cannot tell the two colours apart",
                    painting.c_str(), targets[i].second, Hex(targets[i].first).c_str(), targets[j].second,
                    Hex(targets[j].first).c_str(), d, MinColorDifference));
            }
        }
    }

    if (const std::optional<Color32> line = LineColor(lines)) {
        const Lab lineLab = Lab::FromSrgb(*line);
        // Strokes of another colour, grouped by colour.
        std::vector<std::pair<Piece, int>> byColor;  // the largest piece of a colour, and how many
        for (const Piece& piece : OffColorPieces(width, height, lines, *line)) {
            // A piece joins the first group whose largest piece is close enough in colour. Three
            // pieces of one red with 400, 900 and 600 pixels thus give a single warning that
            // counts 3 and points at the one with 900.
            auto same = std::find_if(byColor.begin(), byColor.end(), [&](const auto& entry) {
                return DeltaE2000(Lab::FromSrgb(entry.first.color), Lab::FromSrgb(piece.color)) <
                       LineColorTolerance;
            });
            if (same == byColor.end()) {
                byColor.emplace_back(piece, 1);
            } else {
                ++same->second;
                if (piece.pixels > same->first.pixels) {
                    same->first = piece;
                }
            }
        }
        for (const auto& [piece, pieces] : byColor) {
            warnings.push_back(Format(
                "%s: the line art carries colour %s in %d stroke piece(s), the largest around (%.0f, %.0f) "
                "px: "
                "it looks painted from the start; draw it in the line colour %s or make it a region",
                painting.c_str(), Hex(piece.color).c_str(), pieces, piece.x, piece.y, Hex(*line).c_str()));
        }
        // Fills too small to be regions are drawn into the line art in their own colour.
        for (const FoundRegion& m : merged) {
            // A merged fill close to the line colour passes for part of the lines, so it needs no
            // warning.
            if (DeltaE2000(Lab::FromSrgb(m.fill), lineLab) > LineColorTolerance) {
                warnings.push_back(Format(
                    "%s: a fill of %s at (%.0f, %.0f) px is too small to be a region (inscribed radius %.1f "
                    "px) and goes into the line art in its colour: enlarge it, or draw it in the line colour "
                    "%s",
                    painting.c_str(), Hex(m.fill).c_str(), m.center.x, m.center.y, m.radius,
                    Hex(*line).c_str()));
            }
        }
    }

    const double mmPerPixel = MillimetresPerPixel(width);
    for (size_t i = 0; i < regions.size(); ++i) {
        // The inscribed circle's diameter stands for the room a finger has, so a long thin region
        // counts as small. At 0.05 mm per pixel, a radius of 40 gives 4 mm. Every region is
        // checked here, including those that share a colour.
        const double across = 2.0 * regions[i].radius * mmPerPixel;
        if (across < MinRegionMillimetres) {
            warnings.push_back(Format(
                "%s: region %zu (%s) at (%.0f, %.0f) px is %.1f mm across on a 65 mm-wide phone (inscribed "
                "diameter %.0f px), under %.0f mm: too small to tap; enlarge it or merge it into a neighbour",
                painting.c_str(), i, Hex(regions[i].fill).c_str(), regions[i].center.x, regions[i].center.y,
                across, 2.0 * regions[i].radius, MinRegionMillimetres));
        }
    }
    return warnings;
}

}  // namespace Tools::PaintImport
