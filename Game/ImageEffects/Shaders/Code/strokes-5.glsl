void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(mix(vec3(0.0), c.rgb, fxStroke()), c.a);
}
#endif
