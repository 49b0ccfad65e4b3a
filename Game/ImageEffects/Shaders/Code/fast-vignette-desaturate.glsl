void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(mix(c.rgb, vec3(fxLuma(c.rgb)), fxVignette()), c.a);
}
#endif
