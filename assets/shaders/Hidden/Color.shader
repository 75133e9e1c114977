// Fills the target (or the blit's rectangle) with _Color.
@ztest always
@zwrite off
@cull off
@blend off

@pass Fill
@vertex
void main() {
    vec2 uv;
    gl_Position = pd_BlitVertex(uv);
}
@fragment
uniform vec4 _Color;
out vec4 fragColor;
void main() {
    fragColor = _Color;
}
