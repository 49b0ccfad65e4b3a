// The foreground's circle of confusion alone: what lies before the focus.
void main()
{
    vec4 c = texture(_MainTex, uv);
    float d = dofDepth01(uv);
    SV_Target0 = vec4(c.rgb, d < _CurveParams.w ? c.a : 0.0);
}
#endif
