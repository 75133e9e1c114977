/*
 * Cuts a picture into connected areas of flat colour and finds a centre and radius for them.
 * RegionFinder::Find collects the flat colours, folds close ones into a palette and gives the
 * pixels a palette index or -1. Flood fill and distance transform then run twice over that index
 * array: first to spot slivers and recolour them, then on the result, because recolouring changes
 * shapes and numbering. Per-pixel arrays are indexed y * width + x with int, so width * height
 * must fit in an int.
 */
#include "tools/paint-import/RegionFinder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

#include <glm/geometric.hpp>

#include "foundation/Utils.h"

namespace Tools::PaintImport {

namespace {

using Engine::Color32;

// Fewer interior pixels than this and a colour is taken for an accident of antialiasing, not a fill.
constexpr int MinInteriorPixels = 4;

// Equal keys mean equal colours, alpha included: (255, 128, 0, 255) becomes 0xFF8000FF.
uint32_t Pack(const Color32& c) {
    return (uint32_t{c.r} << 24) | (uint32_t{c.g} << 16) | (uint32_t{c.b} << 8) | uint32_t{c.a};
}

// Alpha is ignored, so the caller has to deal with transparency first. Squares are enough to rank
// distances.
int ColorDistanceSquared(const Color32& a, const Color32& b) {
    int dr = a.r - b.r;
    int dg = a.g - b.g;
    int db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// The opaque colours that fill at least a few whole 3x3 blocks, in reading order of their first block.
std::vector<Color32> FlatFills(int width, int height, std::span<const Color32> fills) {
    std::vector<Color32> order;
    std::unordered_map<uint32_t, int> interior;
    // The outermost pixels are left out because their 3x3 block would reach outside the array, so
    // a picture under 3 pixels wide or high has no flat fills.
    for (int y = 1; y + 1 < height; ++y) {
        for (int x = 1; x + 1 < width; ++x) {
            const Color32& c = fills[static_cast<size_t>(y) * width + x];
            if (c.a != 255) {
                continue;
            }
            bool flat = true;
            for (int dy = -1; dy <= 1 && flat; ++dy) {
                for (int dx = -1; dx <= 1 && flat; ++dx) {
                    flat = fills[static_cast<size_t>(y + dy) * width + (x + dx)] == c;
                }
            }
            // The count runs per colour over the whole picture, not per shape. Testing for
            // equality with the limit adds a colour just once, at its fourth interior pixel: a
            // solid 4x4 square has 2x2 = 4 of them and qualifies, a 5x3 rectangle alone has 3 and
            // does not.
            if (flat && ++interior[Pack(c)] == MinInteriorPixels) {
                order.push_back(c);
            }
        }
    }
    return order;
}

// Components fills the colour index, the pixel list and the inclusive bounding box; Measure relies
// on those and adds radius and centre.
struct Component {
    int color = -1;
    std::vector<int> pixels;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float radius = 0.0f;
    glm::vec2 center{0.0f, 0.0f};
};

// 4-connected areas of equal colour index, in reading order of their first pixel.
std::vector<Component> Components(int width, int height, const std::vector<int>& color,
                                  std::vector<int>& componentOf) {
    std::vector<Component> components;
    componentOf.assign(color.size(), -1);
    // An explicit stack instead of recursion, since one area can cover the whole picture.
    std::vector<int> stack;
    for (int start = 0; start < static_cast<int>(color.size()); ++start) {
        if (color[start] < 0 || componentOf[start] >= 0) {
            continue;
        }
        const int id = static_cast<int>(components.size());
        Component component;
        component.color = color[start];
        component.x0 = component.x1 = start % width;
        component.y0 = component.y1 = start / width;
        componentOf[start] = id;
        stack.push_back(start);
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            component.pixels.push_back(p);
            const int x = p % width;
            const int y = p / width;
            component.x0 = std::min(component.x0, x);
            component.x1 = std::max(component.x1, x);
            component.y0 = std::min(component.y0, y);
            component.y1 = std::max(component.y1, y);
            const int neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : neighbours) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= height) {
                    continue;
                }
                const int q = n[1] * width + n[0];
                if (componentOf[q] < 0 && color[q] == component.color) {
                    // Marked when pushed, not when popped; otherwise a pixel reached from two
                    // neighbours would be listed twice in `pixels`.
                    componentOf[q] = id;
                    stack.push_back(q);
                }
            }
        }
        components.push_back(std::move(component));
    }
    return components;
}

// Squared distance transform of one row or column (lower envelope of parabolas), in place.
void DistanceTransform1D(std::vector<double>& f, size_t offset, size_t stride, int n,
                         std::vector<double>& values, std::vector<int>& v, std::vector<double>& z) {
    // The input is copied out first because f is overwritten below while the old values are still
    // needed. The work vectors belong to the caller so that their memory is reused between rows.
    values.resize(static_cast<size_t>(n));
    v.resize(static_cast<size_t>(n));
    z.resize(static_cast<size_t>(n) + 1);
    for (int q = 0; q < n; ++q) {
        values[static_cast<size_t>(q)] = f[offset + static_cast<size_t>(q) * stride];
    }
    // Where the parabolas rooted at p and q cross: with value 0 at both 0 and 4 that is 16 / 8 =
    // 2. Values must be finite, as two infinities would subtract to NaN; hence the large number
    // Far in Measure.
    auto intersection = [&](int q, int p) {
        return ((values[static_cast<size_t>(q)] + double(q) * q) -
                (values[static_cast<size_t>(p)] + double(p) * p)) /
               (2.0 * (q - p));
    };
    // v[0..k] holds the roots of the envelope's parabolas, and the one at v[i] is lowest between
    // z[i] and z[i + 1].
    int k = 0;
    v[0] = 0;
    z[0] = -std::numeric_limits<double>::infinity();
    z[1] = std::numeric_limits<double>::infinity();
    for (int q = 1; q < n; ++q) {
        double s = intersection(q, v[static_cast<size_t>(k)]);
        // A new parabola that crosses at or before the start of the last one hides it, so the last
        // one is dropped. z[0] is minus infinity, which keeps k from falling below 0.
        while (s <= z[static_cast<size_t>(k)]) {
            --k;
            s = intersection(q, v[static_cast<size_t>(k)]);
        }
        ++k;
        v[static_cast<size_t>(k)] = q;
        z[static_cast<size_t>(k)] = s;
        z[static_cast<size_t>(k) + 1] = std::numeric_limits<double>::infinity();
    }
    // Reads the envelope left to right. For 0, Far, Far, 0 the parabolas at 0 and 3 survive and
    // cross at 9 / 6 = 1.5, which gives 0, 1, 1, 0.
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[static_cast<size_t>(k) + 1] < q) {
            ++k;
        }
        const int p = v[static_cast<size_t>(k)];
        f[offset + static_cast<size_t>(q) * stride] =
            double(q - p) * (q - p) + values[static_cast<size_t>(p)];
    }
}

// The exact distance from each pixel of the component to the nearest pixel outside it (the picture's edge
// counts as outside); the centre is the farthest point, the radius its distance to the region's border.
void Measure(Component& component, int width) {
    // The bounding box gets a margin of one zero cell on each side, so 5 pixels make 7 cells. The
    // margin stands for the outside and puts a zero into each column, so no Far outlives the first
    // pass.
    const int gw = component.x1 - component.x0 + 3;
    const int gh = component.y1 - component.y0 + 3;
    constexpr double Far = 1e20;
    std::vector<double> grid(static_cast<size_t>(gw) * gh, 0.0);
    for (int p : component.pixels) {
        const int gx = p % width - component.x0 + 1;
        const int gy = p / width - component.y0 + 1;
        grid[static_cast<size_t>(gy) * gw + gx] = Far;
    }
    std::vector<double> scratch;
    std::vector<int> v;
    std::vector<double> z;
    // Columns first, then rows over the column results: squared distances add up across the axes,
    // so two one-dimensional passes give the exact two-dimensional answer.
    for (int x = 0; x < gw; ++x) {
        DistanceTransform1D(grid, static_cast<size_t>(x), static_cast<size_t>(gw), gh, scratch, v, z);
    }
    for (int y = 0; y < gh; ++y) {
        DistanceTransform1D(grid, static_cast<size_t>(y) * gw, 1, gw, scratch, v, z);
    }
    double best = 0.0;
    for (int p : component.pixels) {
        const int gx = p % width - component.x0 + 1;
        const int gy = p / width - component.y0 + 1;
        best = std::max(best, grid[static_cast<size_t>(gy) * gw + gx]);
    }
    // The farthest pixels form a point or a ridge; take their middle when it stays on the ridge (a long
    // shape), else the ridge pixel nearest to it (a ring, whose middle is the hole).
    glm::dvec2 sum(0.0);
    std::vector<glm::ivec2> farthest;
    for (int p : component.pixels) {
        const int gx = p % width - component.x0 + 1;
        const int gy = p / width - component.y0 + 1;
        // Exact comparison works on these doubles because squared pixel distances are whole
        // numbers.
        if (grid[static_cast<size_t>(gy) * gw + gx] == best) {
            farthest.emplace_back(p % width, p / width);
            sum += glm::dvec2(p % width + 0.5, p / width + 0.5);
        }
    }
    // An area holds at least its seed pixel, so `farthest` is not empty here.
    const glm::dvec2 middle = sum / static_cast<double>(farthest.size());
    glm::dvec2 nearest(farthest.front().x + 0.5, farthest.front().y + 0.5);
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (const glm::ivec2& f : farthest) {
        const glm::dvec2 c(f.x + 0.5, f.y + 0.5);
        const double d = glm::dot(c - middle, c - middle);
        if (d < nearestDistance) {
            nearestDistance = d;
            nearest = c;
        }
    }
    // In a 6x6 square the ridge is the four middle pixels; their average (3, 3) is about 0.7 from
    // the nearest pixel centre, within 1.5, and is kept.
    component.center = glm::vec2(nearestDistance <= 1.5 * 1.5 ? middle : nearest);
    // Pixel centres are half a pixel inside the border they measure to.
    component.radius = static_cast<float>(std::sqrt(best) - 0.5);
}

std::vector<Component> MeasuredComponents(int width, int height, const std::vector<int>& color,
                                          std::vector<int>& componentOf) {
    std::vector<Component> components = Components(width, height, color, componentOf);
    for (Component& component : components) {
        Measure(component, width);
    }
    return components;
}

}  // namespace

RegionSearch RegionFinder::Find(int width, int height, std::span<const Color32> fills,
                                std::span<const Color32> lines, float minRadius) {
    RegionSearch search;
    search.width = width;
    search.height = height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    search.regionOf.assign(count, -1);
    search.mergedOf.assign(count, -1);

    // Fills within the tolerance of an earlier one are the same colour to a player; use the earlier one.
    const std::vector<Color32> flat = FlatFills(width, height, fills);
    std::vector<Color32> palette;
    std::vector<int> paletteOf;
    for (const Color32& fill : flat) {
        // Compared with palette entries, not with fills already joined, so the tolerance does not
        // chain: if B is close to A, and C to B but not to A, then B joins A and C gets its own
        // entry.
        auto same = std::find_if(palette.begin(), palette.end(), [&](const Color32& c) {
            return Tools::Utils::Compare(c.ToColor(), fill.ToColor());
        });
        if (same != palette.end()) {
            search.joinedFills.emplace_back(fill, *same);
            paletteOf.push_back(static_cast<int>(same - palette.begin()));
        } else {
            paletteOf.push_back(static_cast<int>(palette.size()));
            palette.push_back(fill);
        }
    }
    // The snapping below starts from flat[0] and needs at least one fill. Both pixel maps are
    // already all -1.
    if (palette.empty()) {
        return search;
    }

    // Snap: under a line or outside, no colour; elsewhere the nearest flat fill (as its palette colour).
    std::vector<int> color(count, -1);
    std::unordered_map<uint32_t, int> nearestOf;
    for (size_t i = 0; i < count; ++i) {
        if (lines[i].a > LineAlphaThreshold || fills[i].a < FillAlphaThreshold) {
            continue;
        }
        // Alpha plays no part in the distance, so pixels that differ just in alpha share one
        // cached answer.
        const uint32_t key = Pack(Color32(fills[i].r, fills[i].g, fills[i].b, 255));
        auto it = nearestOf.find(key);
        if (it == nearestOf.end()) {
            // Joined fills take part in the search and are translated to their palette entry
            // afterwards, so edge pixels are judged by the colour actually drawn. On a tie the
            // earlier fill wins.
            int best = 0;
            for (size_t f = 1; f < flat.size(); ++f) {
                if (ColorDistanceSquared(fills[i], flat[f]) < ColorDistanceSquared(fills[i], flat[best])) {
                    best = static_cast<int>(f);
                }
            }
            it = nearestOf.emplace(key, paletteOf[static_cast<size_t>(best)]).first;
        }
        color[i] = it->second;
    }

    // Slivers go to the neighbouring region they share the most border with, or away.
    std::vector<int> componentOf;
    std::vector<Component> components = MeasuredComponents(width, height, color, componentOf);
    for (const Component& component : components) {
        // A long strip 5 pixels wide measures 3 - 0.5 = 2.5 and stays; one 4 pixels wide measures
        // 2 - 0.5 = 1.5 and is a sliver.
        if (component.radius >= SliverRadius) {
            continue;
        }
        ++search.slivers;
        std::map<int, int> contacts;
        const int self = componentOf[static_cast<size_t>(component.pixels.front())];
        for (int p : component.pixels) {
            const int x = p % width;
            const int y = p / width;
            const int neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : neighbours) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= height) {
                    continue;
                }
                const int other = componentOf[static_cast<size_t>(n[1] * width + n[0])];
                // Other slivers do not count, as they are being recoloured too. A sliver with no
                // larger neighbour keeps target -1 and loses its colour.
                if (other >= 0 && other != self &&
                    components[static_cast<size_t>(other)].radius >= SliverRadius) {
                    ++contacts[other];
                }
            }
        }
        int target = -1;
        int most = 0;
        // With 3 contacts to one region and 5 to another, the second wins. On a tie the map's
        // order picks the lowest id, the region met first in reading order.
        for (const auto& [other, n] : contacts) {
            if (n > most) {
                most = n;
                target = components[static_cast<size_t>(other)].color;
            }
        }
        for (int p : component.pixels) {
            color[static_cast<size_t>(p)] = target;
        }
    }

    // A recoloured sliver has fused with its neighbour and may have bridged two regions of one
    // colour, so everything is measured anew. Larger areas lost no pixels, so no radius here is
    // below SliverRadius.
    components = MeasuredComponents(width, height, color, componentOf);
    for (Component& component : components) {
        FoundRegion region;
        region.fill = palette[static_cast<size_t>(component.color)];
        region.pixelCount = static_cast<int>(component.pixels.size());
        region.center = component.center;
        region.radius = component.radius;
        const bool tooSmall = component.radius < minRadius;
        std::vector<int>& owner = tooSmall ? search.mergedOf : search.regionOf;
        // Taken before the push_back below, so it is the position the region will get. With a
        // minimum of 40, a radius of 39.5 is merged and exactly 40 would stay a region.
        const int index = static_cast<int>(tooSmall ? search.merged.size() : search.regions.size());
        for (int p : component.pixels) {
            owner[static_cast<size_t>(p)] = index;
        }
        (tooSmall ? search.merged : search.regions).push_back(region);
    }
    return search;
}

}  // namespace Tools::PaintImport
