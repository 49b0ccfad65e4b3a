void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(fxToLinear(fxDither(fxToGamma(c.rgb), true, true)), c.a);
}
#endif
