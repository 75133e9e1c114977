// Draws what the outline reads: view-space normal and linear depth, packed into RGBA8.
//   r, g  the view-space normal's x and y, mapped from -1..1 to 0..1
//   b, a  linear depth (view z / far plane), 0..1, in two bytes: b the high byte, a the low byte
// The depth is stored as 1/255 + d * 254/255, so b is never 0 where something is drawn: a target cleared
// to opaque black reads as "no geometry". The object's matrices come per instance: one draw covers every
// renderer of a mesh.
@pass DepthNormals
@vertex
layout(location = 0) in vec3 pd_Position;
layout(location = 1) in vec3 pd_Normal;
layout(location = 4) in mat4 pd_InstanceObjectToWorld;
layout(location = 8) in mat3 pd_InstanceNormalMatrix;
uniform mat4 pd_MatrixV;
uniform mat4 pd_MatrixP;
out vec3 v_viewNormal;
out float v_depth;
void main() {
    vec4 view = pd_MatrixV * (pd_InstanceObjectToWorld * vec4(pd_Position, 1.0));
    v_viewNormal = mat3(pd_MatrixV) * (pd_InstanceNormalMatrix * pd_Normal);
    // The far plane from the perspective matrix: P[3][2] / (1 - P[2][2]).
    float far = pd_MatrixP[3][2] / (1.0 - pd_MatrixP[2][2]);
    v_depth = view.z / far;
    gl_Position = pd_MatrixP * view;
}
@fragment
in vec3 v_viewNormal;
in float v_depth;
out vec4 fragColor;
void main() {
    vec3 n = normalize(v_viewNormal);
    float d = mix(1.0 / 255.0, 1.0, clamp(v_depth, 0.0, 1.0)) * 255.0;
    float high = floor(d);
    fragColor = vec4(n.xy * 0.5 + 0.5, high / 255.0, d - high);
}
