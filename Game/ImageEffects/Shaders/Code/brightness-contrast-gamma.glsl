uniform vec4 _BCG;
uniform vec4 _Coeffs;
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 v = c.rgb * _BCG.x;
    v = (v - _Coeffs.rgb) * _BCG.y + _Coeffs.rgb;
    SV_Target0 = vec4(pow(clamp(v, 0.0, 1.0), vec3(_BCG.z)), c.a);
}
#endif
