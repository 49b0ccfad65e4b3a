void main()
{
    vec4 c = texture(_MainTex, uv);
    float cutoff = _Threshold + (fxHash(uv) - 0.5) * _Range;
    SV_Target0 = vec4(vec3(step(cutoff, fxLuma(c.rgb))), c.a);
}
#endif
