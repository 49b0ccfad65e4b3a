void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(c.rgb * (1.0 - fxVignette()), c.a);
}
#endif
