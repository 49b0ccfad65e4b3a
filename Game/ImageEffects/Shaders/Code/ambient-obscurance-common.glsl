// View-space positions rebuilt from the depth texture through the inverse
// projection.
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _RandomTexture;
uniform lowp sampler2D _ObscuranceTexture;
uniform vec4 _ProjInfo;
uniform highp mat4 _ProjectionInv;
uniform float _Radius;
uniform float _Radius2;
uniform float _Intensity;
uniform float _BlurFilterDistance;
uniform vec4 _Axis;
vec3 viewPositionAt(vec2 at)
{
    float depth = texture(_CameraDepthTexture, at).r;
    vec4 clip = vec4(at * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    vec4 view = _ProjectionInv * clip;
    return view.xyz / view.w;
}
