// Full-screen anti-aliasing on the way from the camera's picture ("_MainTex", bilinear) to its target: a
// luma edge filter with a fixed number of taps (nine), cheap enough for phones. The luma at the pixel's
// four corners (each a bilinear mean of the 2 x 2 pixels meeting there) gives the contrast and the
// direction along the edge; where the contrast is below the threshold the pixel is copied as it is (flat
// areas, soft gradients). Elsewhere the picture is averaged along the edge, over a span that grows as the
// edge gets nearer to horizontal or vertical (where its steps are longest), falling back to the nearer
// taps when the wider average leaves the local luma range (a thin line or a corner). Edges of everything
// drawn (meshes, the outline, the UI) are smoothed alike, with no extra samples while drawing and no
// picture of its own.
//   _EdgeThreshold     contrast, relative to the brightest corner, that makes an edge (default 0.125)
//   _EdgeThresholdMin  absolute contrast below which nothing is touched (default 0.0312, dark areas)
//   _Span              longest reach along the edge, in pixels (default 8)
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
uniform float _Span;
in vec2 v_uv;
out vec4 fragColor;

// How much the corners' mean luma shortens the reach (so noise in bright areas does not smear), and the
// least shortening.
const float ReduceByLuma = 1.0 / 64.0;
const float ReduceLeast = 1.0 / 128.0;

float Luma(vec3 c) {
    return dot(c, vec3(0.299, 0.587, 0.114));
}

vec3 At(vec2 uv) {
    return textureLod(_MainTex, uv, 0.0).rgb;
}

void main() {
    float edgeThreshold = _EdgeThreshold > 0.0 ? _EdgeThreshold : 0.125;
    float edgeThresholdMin = _EdgeThresholdMin > 0.0 ? _EdgeThresholdMin : 0.0312;
    float span = _Span > 0.0 ? _Span : 8.0;

    ivec2 size = textureSize(_MainTex, 0);
    vec2 texel = 1.0 / vec2(size);
    ivec2 p = clamp(ivec2(v_uv * vec2(size)), ivec2(0), size - 1);
    vec2 uv = (vec2(p) + 0.5) * texel;
    vec4 centre = texelFetch(_MainTex, p, 0);

    float nw = Luma(At(uv + vec2(-0.5, 0.5) * texel));
    float ne = Luma(At(uv + vec2(0.5, 0.5) * texel));
    float sw = Luma(At(uv + vec2(-0.5, -0.5) * texel));
    float se = Luma(At(uv + vec2(0.5, -0.5) * texel));
    float m = Luma(centre.rgb);
    float lo = min(m, min(min(nw, ne), min(sw, se)));
    float hi = max(m, max(max(nw, ne), max(sw, se)));
    if (hi - lo < max(edgeThresholdMin, hi * edgeThreshold)) {
        fragColor = centre;  // exactly as drawn
        return;
    }

    // Along the edge: perpendicular to the corners' luma gradient, scaled so that its shorter component
    // is about one pixel, at most `span` pixels long.
    vec2 dir = vec2((sw + se) - (nw + ne), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.25 * ReduceByLuma, ReduceLeast);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-span), vec2(span)) * texel;

    vec3 near = 0.5 * (At(uv - dir / 6.0) + At(uv + dir / 6.0));
    vec3 wide = 0.5 * near + 0.25 * (At(uv - dir * 0.5) + At(uv + dir * 0.5));
    float wideLuma = Luma(wide);
    vec3 result = wideLuma < lo || wideLuma > hi ? near : wide;
    fragColor = vec4(result, centre.a);
}
