// Toon shading for the characters: "_Color" (times "_MainTex" and the vertex colour) in three soft-edged
// bands of light from one directional light, plus a soft rim of light around the silhouette.
// pd_LightDirection (global, xyz) points from the surface towards the light; unset, the light comes from
// above and in front (from the camera's side). Pass "DepthOnly" lets depth and depth-normals passes find it.
// The object's matrices and "_Color" come per instance, so many characters' parts share one draw.
@common
uniform mat4 pd_MatrixVP;

@vertex
layout(location = 0) in vec3 pd_Position;
layout(location = 1) in vec3 pd_Normal;
layout(location = 2) in vec2 pd_UV;
layout(location = 3) in vec4 pd_Color;
layout(location = 4) in mat4 pd_InstanceObjectToWorld;
layout(location = 8) in mat3 pd_InstanceNormalMatrix;
layout(location = 11) in vec4 pd_InstanceColor;
out vec3 v_worldPos;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
flat out vec4 v_tint;
void main() {
    vec4 world = pd_InstanceObjectToWorld * vec4(pd_Position, 1.0);
    v_worldPos = world.xyz;
    // The inverse transpose keeps normals perpendicular under non-uniform scale.
    v_normal = pd_InstanceNormalMatrix * pd_Normal;
    v_uv = pd_UV;
    v_color = pd_Color;
    v_tint = pd_InstanceColor;
    gl_Position = pd_MatrixVP * world;
}

@pass Forward
@fragment
uniform sampler2D _MainTex;
uniform vec4 pd_LightDirection;
uniform vec3 pd_WorldSpaceCameraPos;
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
flat in vec4 v_tint;
out vec4 fragColor;

vec3 LightDirection() {
    vec3 d = pd_LightDirection.xyz;
    return dot(d, d) > 1e-8 ? normalize(d) : normalize(vec3(0.3, 1.0, -0.7));
}

// 0 below `edge`, 1 above, blended over about one pixel so the band edges do not crawl.
float Band(float x, float edge) {
    float w = fwidth(x) + 1e-4;
    return smoothstep(edge - w, edge + w, x);
}

void main() {
    vec3 n = normalize(v_normal);
    float ndl = dot(n, LightDirection());
    // Shadow, half-light and full light; the darker bands lean a little to blue-violet.
    float light = mix(0.6, 0.8, Band(ndl, -0.1));
    light = mix(light, 1.0, Band(ndl, 0.4));
    vec3 tint = mix(vec3(0.88, 0.88, 1.0), vec3(1.0), Band(ndl, 0.4));

    vec4 base = v_tint * texture(_MainTex, v_uv) * v_color;
    vec3 color = base.rgb * light * tint;

    vec3 toCamera = normalize(pd_WorldSpaceCameraPos - v_worldPos);
    float rim = smoothstep(0.6, 0.95, 1.0 - max(dot(n, toCamera), 0.0));
    color = mix(color, vec3(1.0), rim * 0.25);
    fragColor = vec4(color, base.a);
}

@pass DepthOnly
@tags DepthOnly
@colormask 0
@fragment
out vec4 fragColor;
void main() {
    fragColor = vec4(0.0);
}
