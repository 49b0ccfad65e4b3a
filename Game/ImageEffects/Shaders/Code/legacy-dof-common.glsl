// The legacy depth of field: the circle of confusion in alpha from the
// near and far curves around the focus.
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform vec4 _CurveParams;
uniform float _ForegroundBlurExtrude;
uniform vec4 _InvRenderTargetSize;
uniform vec4 _Threshold;
uniform lowp sampler2D _FinalDefocus;
uniform lowp sampler2D _TapMedium;
uniform lowp sampler2D _TapLowForeground;
float legacyDepth01(vec2 at)
{
    float z = texture(_CameraDepthTexture, at).r;
    return 1.0 / (_ZBufferParams.x * z + _ZBufferParams.y);
}
// Behind the focus the far curve, before it the near curve; none within the band.
float legacyCoc(vec2 at)
{
    float d = legacyDepth01(at);
    float away = d - _CurveParams.w;
    float band = _CurveParams.z;
    if (abs(away) <= band)
        return 0.0;
    float curve = away > 0.0 ? _CurveParams.y : _CurveParams.x;
    return clamp((abs(away) - band) * curve, 0.0, 1.0);
}
