// The canvas as the player sees it, with a colour guide: every region the canvas leaves unpainted
// (transparent, or washed back to white) shows a faint tint of its own colour from _MaskTex, with soft
// diagonal stripes of it, so the player can see which dude belongs where. Painted pixels show their paint
// as they are, and so do pixels outside every region (mask alpha 0). The canvas itself is only read.
//
//   tint = mix(white, mask colour, _GuideStrength + _GuideHatch * stripe)
// where stripe runs from 0 to 1 and back across bands _GuideStripe mask pixels wide, smoothed over one
// screen pixel so that the bands stay soft at any zoom. The element's colour (its fades) multiplies in.
//
// Colour symbols (while _SymbolShown is 1): the region's symbol is tiled over it, in a darker shade of
// its colour laid over the tint at _SymbolInk where the atlas has ink. Its symbol is the index of its
// colour in _SymbolPalette (one texel a palette colour, each channel within 3.5/255), modulo the 12 of
// _SymbolAtlas (4 cells to a row, 3 rows, symbol 0 top-left). Tiles are square, _SymbolTiles of them
// across the mask, every other row shifted by half a tile; the symbol fills the middle SymbolFill of
// its tile. With _GuideStrength and _GuideHatch at 0 the symbols lie on plain white.
//
// Hints: an unpainted region whose mask colour is _HintColor (each channel within 3.5/255) lightens
// further towards its colour by _HintRegionPulse, and every unpainted region by _HintAllPulse, over the
// rest: tint = mix(tint, mask colour, max of the pulses that apply).
@zwrite off
@cull off
@blend SrcAlpha OneMinusSrcAlpha One OneMinusSrcAlpha
@common
uniform mat4 pd_ObjectToWorld;
uniform mat4 pd_MatrixVP;

@vertex
layout(location = 0) in vec3 pd_Position;
layout(location = 2) in vec2 pd_UV;
layout(location = 3) in vec4 pd_Color;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = pd_UV;
    v_color = pd_Color;
    gl_Position = pd_MatrixVP * (pd_ObjectToWorld * vec4(pd_Position, 1.0));
}

@fragment
uniform sampler2D _MainTex;
uniform sampler2D _MaskTex;
uniform float _GuideStrength;
uniform float _GuideHatch;
uniform float _GuideStripe;
uniform sampler2D _SymbolAtlas;
uniform sampler2D _SymbolPalette;
uniform float _SymbolShown;
uniform float _SymbolTiles;
uniform float _SymbolInk;
uniform vec4 _HintColor;
uniform float _HintRegionPulse;
uniform float _HintAllPulse;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;

const float MatchTolerance = 0.01;  // the game's colour tolerance: a strict 4D distance
const float SymbolTolerance = 3.5 / 255.0;
const float SymbolFill = 0.7;
const float SymbolShade = 0.7;
const int SymbolCount = 12;
const int MaxPaletteColors = 32;

float Stripe(vec2 pixel) {
    float period = max(_GuideStripe, 1.0);
    float along = (pixel.x + pixel.y) / period;
    // A triangle wave between 0 and 1, softened by the width of a screen pixel.
    float wave = abs(fract(along) - 0.5) * 2.0;
    float soft = max(fwidth(along) * 2.0, 0.05);
    return smoothstep(0.5 - soft, 0.5 + soft, wave);
}

// The symbol of a region's colour, or -1 when the palette has no such colour.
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

// How much of symbol `symbol`'s ink covers the point `uv` of the picture (0 to 1).
float SymbolInk(int symbol, vec2 uv, vec2 maskSize) {
    vec2 t = uv * vec2(_SymbolTiles, _SymbolTiles * maskSize.y / maskSize.x);
    t.x += 0.5 * mod(floor(t.y), 2.0);
    vec2 s = (fract(t) - 0.5) / SymbolFill + 0.5;
    if (s.x < 0.0 || s.y < 0.0 || s.x > 1.0 || s.y > 1.0) {
        return 0.0;
    }
    // Cells count from the top-left of the picture; texture v runs up.
    vec2 cell = vec2(float(symbol % 4), float(2 - symbol / 4));
    vec2 atlasUV = (cell + clamp(s, vec2(0.02), vec2(0.98))) / vec2(4.0, 3.0);
    // Level 0 by hand: the tile seams would give the derivatives a jump.
    return textureLod(_SymbolAtlas, atlasUV, 0.0).a;
}

void main() {
    vec4 paint = texture(_MainTex, v_uv);
    ivec2 maskSize = textureSize(_MaskTex, 0);
    vec2 pixel = v_uv * vec2(maskSize);
    vec4 mask = texelFetch(_MaskTex, clamp(ivec2(pixel), ivec2(0), maskSize - 1), 0);
    bool unpainted = paint.a < MatchTolerance || distance(paint, vec4(1.0)) < MatchTolerance;
    if (unpainted && mask.a > 0.5) {
        float amount = clamp(_GuideStrength + _GuideHatch * Stripe(pixel), 0.0, 1.0);
        vec3 tint = mix(vec3(1.0), mask.rgb, amount);
        if (_SymbolShown > 0.5) {
            int symbol = SymbolOf(mask.rgb);
            if (symbol >= 0) {
                float ink = SymbolInk(symbol, v_uv, vec2(maskSize)) * _SymbolInk;
                tint = mix(tint, mask.rgb * SymbolShade, ink);
            }
        }
        float pulse = _HintAllPulse;
        vec4 h = abs(mask - _HintColor);
        if (max(max(h.r, h.g), max(h.b, h.a)) <= SymbolTolerance) {
            pulse = max(pulse, _HintRegionPulse);
        }
        tint = mix(tint, mask.rgb, clamp(pulse, 0.0, 1.0));
        paint = vec4(tint, 1.0);
    }
    fragColor = paint * v_color;
}

@pass Screen
@ztest always

@pass World
@ztest lequal
