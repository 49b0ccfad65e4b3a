// The image darkened by its obscurance.
void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(c.rgb * (1.0 - texture(_ObscuranceTexture, uv).r), c.a);
}
#endif
