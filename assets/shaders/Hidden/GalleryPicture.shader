// A won painting's gallery picture: the canvas colours (_MainTex) with the line drawing (_Lines, straight
// alpha) laid over them, as the canvas view shows them. Opaque.
@ztest always
@zwrite off
@cull off
@blend off

@pass Compose
@vertex
out vec2 v_uv;
void main() {
    gl_Position = pd_BlitVertex(v_uv);
}
@fragment
uniform sampler2D _MainTex;
uniform sampler2D _Lines;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec3 paint = texture(_MainTex, v_uv).rgb;
    vec4 lines = texture(_Lines, v_uv);
    fragColor = vec4(mix(paint, lines.rgb, lines.a), 1.0);
}
