uniform vec4 _InputMin;
uniform vec4 _InputMax;
uniform vec4 _InputGamma;
uniform vec4 _OutputMin;
uniform vec4 _OutputMax;
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 t = clamp((c.rgb - _InputMin.rgb) / (_InputMax.rgb - _InputMin.rgb), 0.0, 1.0);
    t = pow(t, 1.0 / _InputGamma.rgb);
    SV_Target0 = vec4(mix(_OutputMin.rgb, _OutputMax.rgb, t), c.a);
}
#endif
