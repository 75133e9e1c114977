// Plain copy of _MainTex over the target (Graphics::Blit without a material).
@ztest always
@zwrite off
@cull off
@blend off

@pass Copy
@vertex
out vec2 v_uv;
void main() {
    gl_Position = pd_BlitVertex(v_uv);
}
@fragment
uniform sampler2D _MainTex;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    fragColor = texture(_MainTex, v_uv);
}
