void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 blended = clamp(fxBlend(c.rgb, texture(_Overlay, uv).rgb), 0.0, 1.0);
    SV_Target0 = vec4(mix(c.rgb, blended, _Amount), c.a);
}
#endif
