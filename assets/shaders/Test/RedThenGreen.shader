// Two passes for the renderer's tests: pass 0 writes red, pass 1 adds green on top (additive).
@ztest always
@zwrite off
@cull off
@vertex
void main() {
    vec2 uv;
    gl_Position = pd_BlitVertex(uv);
}

@pass Red
@blend off
@fragment
out vec4 fragColor;
void main() {
    fragColor = vec4(1.0, 0.0, 0.0, 1.0);
}

@pass AddGreen
@tags Additive
@blend One One
@fragment
out vec4 fragColor;
void main() {
    fragColor = vec4(0.0, 1.0, 0.0, 0.0);
}
