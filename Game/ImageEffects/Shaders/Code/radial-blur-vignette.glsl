void main()
{
    float d = distance(uv, _Center.xy);
    float v = clamp(pow(d * 1.4142, max(_Params.z * 4.0, 0.01)) * _Params.w, 0.0, 1.0);
    SV_Target0 = mix(texture(_MainTex, uv), fxRadial(), v);
}
#endif
