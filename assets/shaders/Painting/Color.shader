// Fills one region at once: where _MaskTex shows _MaskColor the target takes _Color; elsewhere it is left
// as it is. _MaskTex is read with the target's own coordinates, so it may differ in size from the target.
@ztest always
@zwrite off
@cull off
@blend off

@pass Fill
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

const float MatchTolerance = 0.01;

void main() {
    if (distance(texture(_MaskTex, v_uv), _MaskColor) >= MatchTolerance) {
        discard;
    }
    fragColor = _Color;
}
