void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(fxToLinear(fxDither(fxToGamma(c.rgb), false, true)), c.a);
}
#endif
