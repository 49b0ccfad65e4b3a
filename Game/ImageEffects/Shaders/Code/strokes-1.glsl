void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(mix(vec3(1.0), vec3(0.0), fxStroke()), c.a);
}
#endif
