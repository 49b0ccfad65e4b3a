// The soft grain target applied to the source.
void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(grainApplied(c.rgb, texture(_NoiseTex, uv).rgb), c.a);
}
#endif
