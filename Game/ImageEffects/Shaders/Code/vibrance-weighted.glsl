void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(fxVibrance(c.rgb, _ChannelWeights.rgb), c.a);
}
#endif
