// Sprites and particles from SpriteBatch: "_MainTex" times the vertex colour, alpha-blended.
// Pass "Screen" draws over everything (screen-space UI); pass "World" is depth-tested against the scene
// without writing depth (world-space sprites, particles).
@zwrite off
@cull off
@blend SrcAlpha OneMinusSrcAlpha One OneMinusSrcAlpha
@common
uniform mat4 pd_ObjectToWorld;
uniform mat4 pd_MatrixVP;

@vertex
layout(location = 0) in vec3 pd_Position;
layout(location = 2) in vec2 pd_UV;
layout(location = 3) in vec4 pd_Color;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = pd_UV;
    v_color = pd_Color;
    gl_Position = pd_MatrixVP * (pd_ObjectToWorld * vec4(pd_Position, 1.0));
}

@fragment
uniform sampler2D _MainTex;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() {
    fragColor = texture(_MainTex, v_uv) * v_color;
}

@pass Screen
@ztest always

@pass World
@ztest lequal
