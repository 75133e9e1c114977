// For the renderer's tests: every pixel shows _SampleTex at the single point _SampleUV.xy, times _Tint.
@ztest always
@zwrite off
@cull off
@blend off
@vertex
void main() {
    vec2 uv;
    gl_Position = pd_BlitVertex(uv);
}
@fragment
uniform sampler2D _SampleTex;
uniform vec4 _SampleUV;
uniform vec4 _Tint;
out vec4 fragColor;
void main() {
    fragColor = texture(_SampleTex, _SampleUV.xy) * _Tint;
}
