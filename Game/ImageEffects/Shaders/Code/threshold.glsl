void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(vec3(step(_Threshold, fxLuma(c.rgb))), c.a);
}
#endif
