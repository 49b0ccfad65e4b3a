void main()
{
    vec4 c = clamp(texture(_MainTex, uv), 0.0, 1.0);
    vec3 g = fxToGamma(c.rgb);
    SV_Target0 = vec4(fxToLinear(mix(g, fxLookup(g), _Amount)), c.a);
}
#endif
