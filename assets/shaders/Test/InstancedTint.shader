// For the renderer's batching tests: a mesh in its "_Color", taken per instance, alpha-blended over what
// is behind it without writing depth (so the order of the draws shows).
@blend SrcAlpha OneMinusSrcAlpha
@zwrite off
@vertex
layout(location = 0) in vec3 pd_Position;
layout(location = 4) in mat4 pd_InstanceObjectToWorld;
layout(location = 11) in vec4 pd_InstanceColor;
uniform mat4 pd_MatrixVP;
flat out vec4 v_color;
void main() {
    v_color = pd_InstanceColor;
    gl_Position = pd_MatrixVP * (pd_InstanceObjectToWorld * vec4(pd_Position, 1.0));
}
@fragment
flat in vec4 v_color;
out vec4 fragColor;
void main() {
    fragColor = v_color;
}
