// The occlusion multiplied into the image.
void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(c.rgb * texture(_OcclusionTexture, uv).r, c.a);
}
#endif
