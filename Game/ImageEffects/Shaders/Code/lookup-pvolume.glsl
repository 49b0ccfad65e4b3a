void main()
{
    vec4 c = texture(_MainTex, fxPixelUv(_Params.w));
    SV_Target0 = vec4(mix(c.rgb, fxLookup(c.rgb), _Params.z), c.a);
}
#endif
