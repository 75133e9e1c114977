// A won painting's gallery picture: the canvas colours (_MainTex) on white paper, with the line drawing
// (_Lines) laid over them, as the canvas view shows them; both have straight alpha. Opaque.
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
    vec4 canvas = texture(_MainTex, v_uv);
    vec3 paint = mix(vec3(1.0), canvas.rgb, canvas.a);
    vec4 lines = texture(_Lines, v_uv);
    fragColor = vec4(mix(paint, lines.rgb, lines.a), 1.0);
}
