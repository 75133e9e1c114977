// Erases the canvas: _Color replaces every pixel of the target (or of the blit's rectangle).
@ztest always
@zwrite off
@cull off
@blend off

@pass Clear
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
