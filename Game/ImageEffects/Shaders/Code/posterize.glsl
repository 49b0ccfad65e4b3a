uniform vec4 _Params;
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 p = floor(c.rgb * _Params.x) / (_Params.x - 1.0);
    SV_Target0 = vec4(mix(c.rgb, clamp(p, 0.0, 1.0), _Params.y), c.a);
}
#endif
