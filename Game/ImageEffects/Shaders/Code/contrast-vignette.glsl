uniform vec4 _Params;
uniform vec4 _Coeffs;
uniform vec4 _Center;
void main()
{
    vec4 c = texture(_MainTex, uv);
    float d = distance(uv, _Center.xy);
    float v = clamp(pow(d * 1.4142136, 1.0 + _Params.x) * _Params.y, 0.0, 1.0);
    vec3 contrasted = (c.rgb - _Coeffs.rgb) * (1.0 + _Params.z) + _Coeffs.rgb;
    vec3 edged = mix(contrasted, c.rgb, clamp(d * _Params.w, 0.0, 1.0));
    SV_Target0 = vec4(mix(c.rgb, edged * (1.0 - v), v), c.a);
}
#endif
