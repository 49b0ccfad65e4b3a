uniform vec4 _Displace;
uniform float _Amount;
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec4 split = (texture(_MainTex, uv + _Displace.xy) + texture(_MainTex, uv - _Displace.xy)) * 0.5;
    SV_Target0 = mix(c, split, _Amount);
}
#endif
