// The canvas as the player sees it, with a colour guide: every region the canvas leaves unpainted
// (transparent, or washed back to white) shows a faint tint of its own colour from _MaskTex, with soft
// diagonal stripes of it, so the player can see which dude belongs where. Painted pixels show their paint
// as they are, and so do pixels outside every region (mask alpha 0). The canvas itself is only read.
//
//   tint = mix(white, mask colour, _GuideStrength + _GuideHatch * stripe)
// where stripe runs from 0 to 1 and back across bands _GuideStripe mask pixels wide, smoothed over one
// screen pixel so that the bands stay soft at any zoom. The element's colour (its fades) multiplies in.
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
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;

const float MatchTolerance = 0.01;  // the game's colour tolerance: a strict 4D distance

float Stripe(vec2 pixel) {
    float period = max(_GuideStripe, 1.0);
    float along = (pixel.x + pixel.y) / period;
    // A triangle wave between 0 and 1, softened by the width of a screen pixel.
    float wave = abs(fract(along) - 0.5) * 2.0;
    float soft = max(fwidth(along) * 2.0, 0.05);
    return smoothstep(0.5 - soft, 0.5 + soft, wave);
}

void main() {
    vec4 paint = texture(_MainTex, v_uv);
    ivec2 maskSize = textureSize(_MaskTex, 0);
    vec2 pixel = v_uv * vec2(maskSize);
    vec4 mask = texelFetch(_MaskTex, clamp(ivec2(pixel), ivec2(0), maskSize - 1), 0);
    bool unpainted = paint.a < MatchTolerance || distance(paint, vec4(1.0)) < MatchTolerance;
    if (unpainted && mask.a > 0.5) {
        float amount = clamp(_GuideStrength + _GuideHatch * Stripe(pixel), 0.0, 1.0);
        paint = vec4(mix(vec3(1.0), mask.rgb, amount), 1.0);
    }
    fragColor = paint * v_color;
}

@pass Screen
@ztest always

@pass World
@ztest lequal
