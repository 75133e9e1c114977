// For the pipeline's tests: a mesh in flat "_Color", back faces culled, no "DepthOnly" pass.
@vertex
layout(location = 0) in vec3 pd_Position;
uniform mat4 pd_ObjectToWorld;
uniform mat4 pd_MatrixVP;
void main() {
    gl_Position = pd_MatrixVP * (pd_ObjectToWorld * vec4(pd_Position, 1.0));
}
@fragment
uniform vec4 _Color;
out vec4 fragColor;
void main() {
    fragColor = _Color;
}
