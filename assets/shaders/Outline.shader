// Full-screen outline: "_MainTex" (the camera's picture) darkened towards "_OutlineColor" where the
// depth-normals picture ("_DepthNormalsTexture", see Hidden/Internal-DepthNormalsTexture) changes sharply
// between neighbours _OutlineWidth pixels apart (a Roberts cross). Geometry against nothing counts as an
// edge, so silhouettes are outlined; only what the depth-normals pass drew gets a line.
//   _OutlineWidth     line width in pixels (default 2)
//   _OutlineReferenceSize  xy: the picture size that _OutlineWidth is meant for; a picture of another size
//                     scales the width by the smaller of its two size ratios (how much larger or smaller
//                     the world is drawn on a camera that keeps its width or height), 0 keeps it as given
//   _DepthThreshold   relative depth step that makes an edge (default 0.1)
//   _NormalThreshold  change of the view normal's xy that makes an edge (default 0.5)
@ztest always
@zwrite off
@cull off
@blend off

@pass Outline
@vertex
out vec2 v_uv;
void main() {
    gl_Position = pd_BlitVertex(v_uv);
}
@fragment
uniform sampler2D _MainTex;
uniform sampler2D _DepthNormalsTexture;
uniform vec4 _OutlineColor;
uniform float _OutlineWidth;
uniform vec4 _OutlineReferenceSize;
uniform float _DepthThreshold;
uniform float _NormalThreshold;
in vec2 v_uv;
out vec4 fragColor;

struct Sample {
    bool geometry;
    vec2 normal;
    float depth;
};

Sample Fetch(ivec2 p) {
    ivec2 size = textureSize(_DepthNormalsTexture, 0);
    vec4 t = texelFetch(_DepthNormalsTexture, clamp(p, ivec2(0), size - 1), 0);
    Sample s;
    s.geometry = t.b > 0.5 / 255.0;
    s.normal = t.rg * 2.0 - 1.0;
    s.depth = t.b + t.a / 255.0;
    return s;
}

float Edge(Sample a, Sample b, float depthThreshold, float normalThreshold) {
    if (a.geometry != b.geometry) {
        return 1.0;
    }
    if (!a.geometry) {
        return 0.0;
    }
    float depthStep = abs(a.depth - b.depth) / max(min(a.depth, b.depth), 1e-4);
    float normalStep = length(a.normal - b.normal);
    return max(step(depthThreshold, depthStep), step(normalThreshold, normalStep));
}

void main() {
    vec4 color = texture(_MainTex, v_uv);
    float width = _OutlineWidth > 0.0 ? _OutlineWidth : 2.0;
    float depthThreshold = _DepthThreshold > 0.0 ? _DepthThreshold : 0.1;
    float normalThreshold = _NormalThreshold > 0.0 ? _NormalThreshold : 0.5;
    vec4 outline = _OutlineColor == vec4(0.0) ? vec4(0.13, 0.11, 0.16, 1.0) : _OutlineColor;

    vec2 size = vec2(textureSize(_DepthNormalsTexture, 0));
    if (_OutlineReferenceSize.x > 0.0 && _OutlineReferenceSize.y > 0.0) {
        width *= min(size.x / _OutlineReferenceSize.x, size.y / _OutlineReferenceSize.y);
    }
    ivec2 p = ivec2(v_uv * size);
    int r = max(1, int(floor(width * 0.5 + 0.5)));
    float edge = max(Edge(Fetch(p + ivec2(-r, -r)), Fetch(p + ivec2(r, r)), depthThreshold, normalThreshold),
                     Edge(Fetch(p + ivec2(-r, r)), Fetch(p + ivec2(r, -r)), depthThreshold, normalThreshold));
    fragColor = vec4(mix(color.rgb, outline.rgb, edge * outline.a), color.a);
}
