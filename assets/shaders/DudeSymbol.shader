// A dude's colour symbol on its head (game/dudes/ColorBadge.h): a patch in the dude's colour ("_Color", per instance, as the other
// parts get it) showing the symbol of that colour in a contrasting ink, _DarkInk on light colours and
// _LightInk on dark ones, and nothing where the atlas has no ink.
// The symbol is the index of the colour in the global _SymbolPalette (one texel a palette colour, each
// channel within 3.5/255), modulo the 12 cells of the global _SymbolAtlas (4 to a row, 3 rows, symbol 0
// top-left); a colour the palette lacks shows nothing. There is no "DepthOnly" pass: the outline and the
// shadows leave the patch out, so it reads as printed on the head. One draw covers every dude's badge.
@cull off
@common
uniform mat4 pd_MatrixVP;

@vertex
layout(location = 0) in vec3 pd_Position;
layout(location = 2) in vec2 pd_UV;
layout(location = 4) in mat4 pd_InstanceObjectToWorld;
layout(location = 11) in vec4 pd_InstanceColor;
out vec2 v_uv;
flat out vec4 v_tint;
void main() {
    v_uv = pd_UV;
    v_tint = pd_InstanceColor;
    gl_Position = pd_MatrixVP * (pd_InstanceObjectToWorld * vec4(pd_Position, 1.0));
}

@pass Forward
@fragment
uniform sampler2D _SymbolAtlas;
uniform sampler2D _SymbolPalette;
uniform vec4 _DarkInk;
uniform vec4 _LightInk;
in vec2 v_uv;
flat in vec4 v_tint;
out vec4 fragColor;

const float SymbolTolerance = 3.5 / 255.0;
const int SymbolCount = 12;
const int MaxPaletteColors = 32;

int SymbolOf(vec3 colour) {
    int count = min(textureSize(_SymbolPalette, 0).x, MaxPaletteColors);
    for (int i = 0; i < count; ++i) {
        vec3 d = abs(texelFetch(_SymbolPalette, ivec2(i, 0), 0).rgb - colour);
        if (max(d.r, max(d.g, d.b)) <= SymbolTolerance) {
            return i % SymbolCount;
        }
    }
    return -1;
}

void main() {
    int symbol = SymbolOf(v_tint.rgb);
    if (symbol < 0) {
        discard;
    }
    vec2 cell = vec2(float(symbol % 4), float(2 - symbol / 4));
    float ink = texture(_SymbolAtlas, (cell + clamp(v_uv, vec2(0.02), vec2(0.98))) / vec2(4.0, 3.0)).a;
    if (ink < 0.5) {
        discard;
    }
    // Perceived lightness picks the ink, so the symbol stands out whatever the hue.
    float luma = dot(v_tint.rgb, vec3(0.299, 0.587, 0.114));
    fragColor = vec4(luma > 0.55 ? _DarkInk.rgb : _LightInk.rgb, 1.0);
}
