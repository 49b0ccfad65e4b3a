void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 v = pow(c.rgb, 1.0 / _Midtones.rgb) * _Highlights.rgb;
    v = mix(v * _Shadows.rgb, v, c.rgb);
    SV_Target0 = vec4(mix(c.rgb, clamp(v, 0.0, 1.0), _Amount), c.a);
}
#endif
