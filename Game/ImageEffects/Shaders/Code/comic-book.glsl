void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(fxComic(c.rgb), c.a);
}
#endif
