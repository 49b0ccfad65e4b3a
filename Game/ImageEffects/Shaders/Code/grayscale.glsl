uniform vec4 _Params;
void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(mix(c.rgb, vec3(dot(c.rgb, _Params.rgb)), _Params.w), c.a);
}
#endif
