// Adds _Color to what is in the target (additive blending, One One).
@ztest always
@zwrite off
@cull off
@blend One One

@pass Add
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
