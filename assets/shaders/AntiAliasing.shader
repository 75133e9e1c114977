// Full-screen anti-aliasing on the way from the camera's picture ("_MainTex", bilinear) to its target: a
// luma edge filter. Where the luma of a pixel and its four neighbours spans less than the threshold the
// pixel is copied as it is (flat areas, soft gradients). Elsewhere the edge's direction is found from the
// 3 x 3 neighbourhood, the edge is followed both ways to its ends, and the pixel is re-sampled half-way
// towards its neighbour across the edge by how far it sits from the nearer end; a blend by the local
// contrast covers single-pixel details. Edges of everything drawn (meshes, the outline, the UI) are
// smoothed the same way, with no extra samples while drawing and no picture of its own.
//   _EdgeThreshold     contrast, relative to the brightest luma, that makes an edge (default 0.125)
//   _EdgeThresholdMin  absolute contrast below which nothing is touched (default 0.0312, dark areas)
//   _Subpixel          strength of the single-pixel blend, 0..1 (default 0.75)
@ztest always
@zwrite off
@cull off
@blend off

@pass AntiAliasing
@vertex
out vec2 v_uv;
void main() {
    gl_Position = pd_BlitVertex(v_uv);
}
@fragment
uniform sampler2D _MainTex;
uniform float _EdgeThreshold;
uniform float _EdgeThresholdMin;
uniform float _Subpixel;
in vec2 v_uv;
out vec4 fragColor;

// Steps along the edge, in pixels, growing once the edge is long.
const int SearchSteps = 10;
const float StepSizes[SearchSteps] = float[](1.0, 1.0, 1.0, 1.0, 1.5, 2.0, 2.0, 2.0, 4.0, 8.0);

float Luma(vec3 c) {
    return dot(c, vec3(0.299, 0.587, 0.114));
}

float LumaAt(ivec2 p, ivec2 size) {
    return Luma(texelFetch(_MainTex, clamp(p, ivec2(0), size - 1), 0).rgb);
}

float LumaAtUv(vec2 uv) {
    return Luma(textureLod(_MainTex, uv, 0.0).rgb);
}

void main() {
    float edgeThreshold = _EdgeThreshold > 0.0 ? _EdgeThreshold : 0.125;
    float edgeThresholdMin = _EdgeThresholdMin > 0.0 ? _EdgeThresholdMin : 0.0312;
    float subpixel = _Subpixel > 0.0 ? min(_Subpixel, 1.0) : 0.75;

    ivec2 size = textureSize(_MainTex, 0);
    vec2 texel = 1.0 / vec2(size);
    ivec2 p = clamp(ivec2(v_uv * vec2(size)), ivec2(0), size - 1);
    vec4 centre = texelFetch(_MainTex, p, 0);

    float m = Luma(centre.rgb);
    float n = LumaAt(p + ivec2(0, 1), size);
    float s = LumaAt(p + ivec2(0, -1), size);
    float e = LumaAt(p + ivec2(1, 0), size);
    float w = LumaAt(p + ivec2(-1, 0), size);
    float lo = min(m, min(min(n, s), min(e, w)));
    float hi = max(m, max(max(n, s), max(e, w)));
    float range = hi - lo;
    if (range < max(edgeThresholdMin, hi * edgeThreshold)) {
        fragColor = centre;  // exactly as drawn
        return;
    }

    float ne = LumaAt(p + ivec2(1, 1), size);
    float nw = LumaAt(p + ivec2(-1, 1), size);
    float se = LumaAt(p + ivec2(1, -1), size);
    float sw = LumaAt(p + ivec2(-1, -1), size);

    // A horizontal edge changes along y: compare the second differences across the two axes.
    float acrossY = abs(nw + sw - 2.0 * w) + 2.0 * abs(n + s - 2.0 * m) + abs(ne + se - 2.0 * e);
    float acrossX = abs(nw + ne - 2.0 * n) + 2.0 * abs(w + e - 2.0 * m) + abs(sw + se - 2.0 * s);
    bool horizontal = acrossY >= acrossX;

    // The neighbour across the edge with the larger step is the other side.
    float before = horizontal ? s : w;
    float after = horizontal ? n : e;
    float gradBefore = abs(before - m);
    float gradAfter = abs(after - m);
    float stepAcross = horizontal ? texel.y : texel.x;
    float sideLuma;
    if (gradBefore >= gradAfter) {
        stepAcross = -stepAcross;
        sideLuma = 0.5 * (before + m);
    } else {
        sideLuma = 0.5 * (after + m);
    }
    float gradient = 0.25 * max(gradBefore, gradAfter);

    // On the edge itself, half a pixel across; then along it both ways until the luma leaves the edge's.
    vec2 centreUv = (vec2(p) + 0.5) * texel;
    vec2 onEdge = centreUv;
    vec2 along;
    if (horizontal) {
        onEdge.y += 0.5 * stepAcross;
        along = vec2(texel.x, 0.0);
    } else {
        onEdge.x += 0.5 * stepAcross;
        along = vec2(0.0, texel.y);
    }
    vec2 uvBack = onEdge - along;
    vec2 uvFore = onEdge + along;
    float endBack = LumaAtUv(uvBack) - sideLuma;
    float endFore = LumaAtUv(uvFore) - sideLuma;
    bool doneBack = abs(endBack) >= gradient;
    bool doneFore = abs(endFore) >= gradient;
    for (int i = 1; i < SearchSteps && !(doneBack && doneFore); ++i) {
        if (!doneBack) {
            uvBack -= along * StepSizes[i];
            endBack = LumaAtUv(uvBack) - sideLuma;
            doneBack = abs(endBack) >= gradient;
        }
        if (!doneFore) {
            uvFore += along * StepSizes[i];
            endFore = LumaAtUv(uvFore) - sideLuma;
            doneFore = abs(endFore) >= gradient;
        }
    }
    float distBack = horizontal ? centreUv.x - uvBack.x : centreUv.y - uvBack.y;
    float distFore = horizontal ? uvFore.x - centreUv.x : uvFore.y - centreUv.y;
    bool backNearer = distBack < distFore;
    float nearest = min(distBack, distFore);
    float edgeLength = distBack + distFore;

    // Only where the edge ends on the other side of the centre's luma does the pixel take from across.
    bool centreDarker = m < sideLuma;
    bool turns = ((backNearer ? endBack : endFore) < 0.0) != centreDarker;
    float offset = turns ? 0.5 - nearest / edgeLength : 0.0;

    // Single-pixel details: how far the centre stands from its neighbourhood's average.
    float average = (2.0 * (n + s + e + w) + ne + nw + se + sw) / 12.0;
    float standOut = clamp(abs(average - m) / range, 0.0, 1.0);
    float smoothed = (-2.0 * standOut + 3.0) * standOut * standOut;
    offset = max(offset, smoothed * smoothed * subpixel);

    vec2 uv = centreUv;
    if (horizontal) {
        uv.y += offset * stepAcross;
    } else {
        uv.x += offset * stepAcross;
    }
    fragColor = vec4(textureLod(_MainTex, uv, 0.0).rgb, centre.a);
}
