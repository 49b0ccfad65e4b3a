void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(mix(c.rgb, fxLookup(c.rgb), _Amount), c.a);
}
#endif
