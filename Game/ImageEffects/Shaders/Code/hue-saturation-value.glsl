void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(fxHsvToRgb(fxShift(fxRgbToHsv(c.rgb), _Master)), c.a);
}
#endif
