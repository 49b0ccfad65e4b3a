uniform float _Amount;
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 g = fxToGamma(c.rgb);
    SV_Target0 = vec4(fxToLinear(mix(g, 1.0 - g, _Amount)), c.a);
}
#endif
