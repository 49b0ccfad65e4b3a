void main()
{
    vec4 c = texture(_MainTex, fxPixelUv(_Params2.y));
    SV_Target0 = vec4(mix(c.rgb, fxLookup(c.rgb), _Params2.x), c.a);
}
#endif
