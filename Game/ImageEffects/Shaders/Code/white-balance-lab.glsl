uniform vec4 _White;
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 shift = _White.rgb - vec3(fxLuma(_White.rgb));
    SV_Target0 = vec4(clamp(c.rgb - shift * (1.0 - abs(2.0 * fxLuma(c.rgb) - 1.0)), 0.0, 1.0), c.a);
}
#endif
