// For the painter tests: each target pixel covers a 4 x 4 block of _Bounded and _Full (same size); where
// any pixel of the block holds different values in the two, writes _Code into the red channel, and min
// blending keeps the smallest code written there. Elsewhere the target is left alone.
@ztest always
@zwrite off
@cull off
@blend one one
@blendop min

@pass Diff
@vertex
void main() {
    vec2 uv;
    gl_Position = pd_BlitVertex(uv);
}
@fragment
uniform sampler2D _Bounded;
uniform sampler2D _Full;
uniform float _Code;
out vec4 fragColor;
void main() {
    ivec2 size = textureSize(_Bounded, 0);
    ivec2 block = ivec2(gl_FragCoord.xy) * 4;
    bool same = true;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            ivec2 pixel = min(block + ivec2(x, y), size - 1);
            same = same && texelFetch(_Bounded, pixel, 0) == texelFetch(_Full, pixel, 0);
        }
    }
    if (same) {
        discard;
    }
    fragColor = vec4(_Code, 0.0, 0.0, 0.0);
}
