void main()
{
    vec4 c = clamp(texture(_MainTex, uv), 0.0, 1.0);
    SV_Target0 = vec4(mix(c.rgb, fxLookup(c.rgb), _Amount), c.a);
}
#endif
