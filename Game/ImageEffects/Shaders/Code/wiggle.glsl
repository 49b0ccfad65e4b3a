void main()
{
    vec2 p = uv + vec2(sin(uv.y * _Params.x + _Params.z), cos(uv.x * _Params.x + _Params.z)) * _Params.y;
    SV_Target0 = texture(_MainTex, p);
}
#endif
