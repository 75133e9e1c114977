// Lights one region up: where _MaskTex shows _MaskColor, _Color is added over the target, weighted by its
// alpha (a glow that fades with _Color.a); elsewhere the target is left as it is.
@ztest always
@zwrite off
@cull off
@blend SrcAlpha One

@pass Glow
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
