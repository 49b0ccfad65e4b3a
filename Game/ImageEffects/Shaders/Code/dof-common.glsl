// The circle of confusion travels in alpha: 0 sharp, 1 fully blurred.
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform vec4 _CurveParams;
uniform vec4 _Offsets;
uniform lowp sampler2D _ForegroundCoc;
uniform lowp sampler2D _LowResolution;
uniform vec4 _MainTex_TexelSize;
float dofDepth01(vec2 at)
{
    float z = texture(_CameraDepthTexture, at).r;
    return 1.0 / (_ZBufferParams.x * z + _ZBufferParams.y);
}
// Blur grows with the distance from the focal depth beyond half the sharp zone.
float dofCoc(vec2 at)
{
    float d = dofDepth01(at);
    float away = max(abs(d - _CurveParams.w) - _CurveParams.y * 0.5, 0.0);
    return clamp(away * _CurveParams.z * 10.0 / max(d, 1e-4), 0.0, 1.0);
}
vec2 dofTexel() { return abs(_MainTex_TexelSize.x) > 0.0 ? abs(_MainTex_TexelSize.xy) : vec2(1.0 / 512.0); }
