uniform vec4 _FilterColor;
uniform float _Density;
void main()
{
    vec4 c = texture(_MainTex, uv);
    float l = fxLuma(c.rgb);
    vec3 tinted = mix(2.0 * l * _FilterColor.rgb, 1.0 - 2.0 * (1.0 - l) * (1.0 - _FilterColor.rgb), step(0.5, l));
    SV_Target0 = vec4(mix(c.rgb, tinted, _Density), c.a);
}
#endif
