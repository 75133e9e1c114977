// Paints one region: where _MaskTex shows _MaskColor and the pixel lies inside the focus area, the canvas
// takes _TargetColor; every other pixel is discarded and keeps what the canvas holds.
//
// The focus area is a disc with a rough edge around _FocusCenter (normalized canvas coordinates). For
// progress p = _FocusSize and R the distance in pixels from the focus point to the farthest canvas corner,
// a pixel at distance d is inside when
//     d <= p * p * R * (1 - Roughness * noise * (1 - p)),
// so at 0 the area is at most a point, it never reaches past p * p * R (the painter limits its passes to
// that square), and at 1 it covers the whole canvas. The square growth keeps small regions from filling in
// the first few frames. The noise (_NoiseTex, tiled in canvas pixels) only bites into the edge.
//
// Everything is computed from the pixel's position (gl_FragCoord), not from interpolated coordinates, so a
// pass limited to a rectangle gives the very pixels of the full-canvas pass. The mask is read at the
// nearest texel, as the painter assumes when it bounds a region.
@ztest always
@zwrite off
@cull off
@blend off

@pass Paint
@vertex
void main() {
    vec2 uv;
    gl_Position = pd_BlitVertex(uv);
}
@fragment
uniform sampler2D _MaskTex;
uniform sampler2D _NoiseTex;
uniform vec4 _MaskColor;
uniform vec4 _TargetColor;
uniform vec4 _FocusCenter;
uniform float _FocusSize;
uniform vec4 _CanvasTexelSize;  // 1 / width, 1 / height, width, height
out vec4 fragColor;

const float Roughness = 0.35;
const float NoiseTilePixels = 256.0;
const float MatchTolerance = 0.01;  // the game's colour tolerance: a strict 4D distance

bool InsideFocus(vec2 pixel) {
    if (_FocusSize >= 1.0) {
        return true;
    }
    vec2 size = _CanvasTexelSize.zw;
    vec2 center = _FocusCenter.xy * size;
    float farthest = length(max(center, size - center));
    float noise = texture(_NoiseTex, pixel / NoiseTilePixels).r;
    float radius = _FocusSize * _FocusSize * farthest * (1.0 - Roughness * noise * (1.0 - _FocusSize));
    return distance(pixel, center) <= radius;
}

bool InsideRegion(vec2 pixel) {
    ivec2 maskSize = textureSize(_MaskTex, 0);
    ivec2 texel = ivec2(pixel * _CanvasTexelSize.xy * vec2(maskSize));
    vec4 mask = texelFetch(_MaskTex, clamp(texel, ivec2(0), maskSize - 1), 0);
    return distance(mask, _MaskColor) < MatchTolerance;
}

void main() {
    vec2 pixel = gl_FragCoord.xy;
    if (!InsideRegion(pixel) || !InsideFocus(pixel)) {
        discard;
    }
    fragColor = _TargetColor;
}
