// The camera's depth and view normals packed in one texture: normal x and
// y in rg, depth from the eye (0) to the far plane (1) in two parts in ba.
uniform highp sampler2D _CameraDepthNormalsTexture;
uniform lowp sampler2D _RandomTexture;
uniform lowp sampler2D _OcclusionTexture;
uniform vec4 _FarCorner;
uniform vec4 _NoiseScale;
uniform vec4 _Params;
uniform vec4 _TexelOffsetScale;
void depthNormalAt(vec2 at, out float depth, out vec3 normal)
{
    vec4 stored = texture(_CameraDepthNormalsTexture, at);
    normal.xy = stored.rg * 2.0 - 1.0;
    normal.z = sqrt(max(0.0, 1.0 - dot(normal.xy, normal.xy)));
    depth = stored.b + stored.a / 255.0;
}
