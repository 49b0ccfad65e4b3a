uniform vec4 _Params;
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec2 p = uv * (1.0 - uv.yx);
    float v = clamp(pow(p.x * p.y * _Params.x, _Params.y), 0.0, 1.0);
    SV_Target0 = vec4(c.rgb * v, c.a);
}
#endif
