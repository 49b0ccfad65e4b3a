// The bright part above the threshold, tinted.
uniform highp vec4 _Threshold;
uniform highp vec4 _TintColor;
void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = max(c - _Threshold.x, vec4(0.0)) * _Threshold.y * _TintColor;
}
#endif
