uniform vec4 _White;
void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(c.rgb * (vec3(fxLuma(_White.rgb)) / max(_White.rgb, vec3(0.001))), c.a);
}
#endif
