// For the render benchmark: a painting-like pass. Where _MaskTex shows _MaskColor, write _Color;
// elsewhere leave the target as it is.
@ztest always
@zwrite off
@cull off
@blend off
@vertex
out vec2 v_uv;
void main() {
    gl_Position = pd_BlitVertex(v_uv);
}
@fragment
uniform sampler2D _MaskTex;
uniform vec4 _MaskColor;
uniform vec4 _Color;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec4 mask = texture(_MaskTex, v_uv);
    if (distance(mask, _MaskColor) > 0.01) {
        discard;
    }
    fragColor = _Color;
}
