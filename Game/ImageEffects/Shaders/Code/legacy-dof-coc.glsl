// The circle of confusion written into alpha.
void main()
{
    SV_Target0 = vec4(texture(_MainTex, uv).rgb, legacyCoc(uv));
}
#endif
