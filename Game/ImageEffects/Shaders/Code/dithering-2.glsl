void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(fxDither(c.rgb, true, false), c.a);
}
#endif
