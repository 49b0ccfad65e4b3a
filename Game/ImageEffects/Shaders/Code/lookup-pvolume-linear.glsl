void main()
{
    vec4 c = texture(_MainTex, fxPixelUv(_Params.w));
    vec3 g = fxToGamma(c.rgb);
    SV_Target0 = vec4(fxToLinear(mix(g, fxLookup(g), _Params.z)), c.a);
}
#endif
