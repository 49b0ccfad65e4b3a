uniform float _Amount;
void main()
{
    vec4 c = texture(_MainTex, uv);
    float l = fxLuma(c.rgb);
    vec3 multiply = 2.0 * c.rgb * l;
    vec3 screen = 1.0 - 2.0 * (1.0 - c.rgb) * (1.0 - l);
    vec3 bleached = mix(multiply, screen, clamp((l - 0.45) * 10.0, 0.0, 1.0));
    SV_Target0 = vec4(mix(c.rgb, bleached, _Amount), c.a);
}
#endif
