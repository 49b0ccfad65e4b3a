// The foreground's blur spread over the background by the extrude factor.
void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(c.rgb, clamp(c.a * _ForegroundBlurExtrude, 0.0, 1.0));
}
#endif
