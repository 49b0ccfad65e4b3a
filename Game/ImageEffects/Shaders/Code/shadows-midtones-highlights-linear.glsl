void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 v = (c.rgb - 1.0 + _Shadows.rgb) / _Shadows.rgb;
    v = pow(max(v, 0.0), 1.0 / _Midtones.rgb) * _Highlights.rgb;
    SV_Target0 = vec4(mix(c.rgb, clamp(v, 0.0, 1.0), _Amount), c.a);
}
#endif
