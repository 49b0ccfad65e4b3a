// The bright part above the threshold, desaturated towards the tint.
uniform highp vec4 _Threshold;
uniform highp vec4 _TintColor;
uniform float _Saturation;
void main()
{
    vec4 c = texture(_MainTex, uv);
    float bright = max(fxLuma(c.rgb) - _Threshold.x, 0.0) * _Threshold.y;
    vec3 grey = vec3(fxLuma(c.rgb));
    SV_Target0 = vec4(mix(grey, c.rgb, _Saturation) * bright, bright) * _TintColor;
}
#endif
