uniform vec4 _Params;
void main()
{
    vec2 shift = _Params.x * vec2(_Params.z, _Params.y);
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(texture(_MainTex, uv + shift).r, c.g, texture(_MainTex, uv - shift).b, c.a);
}
#endif
