// What lies above the threshold, per channel.
uniform highp vec4 _Threshold;
void main()
{
    SV_Target0 = max(texture(_MainTex, uv) - _Threshold, vec4(0.0));
}
#endif
