// Paints the whole canvas: every pixel inside the focus area takes _TargetColor, whatever the mask shows;
// the others are discarded and keep what the canvas holds. The focus area is that of Painting/Animated
// (a rough-edged disc around _FocusCenter within _FocusSize^2 times the distance to the farthest corner,
// the whole canvas at 1), computed from the pixel's position so that bounded passes match full ones.
@ztest always
@zwrite off
@cull off
@blend off

@pass PaintAll
@vertex
void main() {
    vec2 uv;
    gl_Position = pd_BlitVertex(uv);
}
@fragment
uniform sampler2D _NoiseTex;
uniform vec4 _TargetColor;
uniform vec4 _FocusCenter;
uniform float _FocusSize;
uniform vec4 _CanvasTexelSize;  // 1 / width, 1 / height, width, height
out vec4 fragColor;

const float Roughness = 0.35;
const float NoiseTilePixels = 256.0;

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

void main() {
    if (!InsideFocus(gl_FragCoord.xy)) {
        discard;
    }
    fragColor = _TargetColor;
}
