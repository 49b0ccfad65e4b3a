void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 v = fxRgbToHsv(c.rgb);
    // Six sectors of sixty degrees from red, in band order.
    int band = int(floor(v.x * 6.0)) % 6;
    vec4 s = band == 0 ? _Band1 : band == 1 ? _Band2 : band == 2 ? _Band3 : band == 3 ? _Band4 : band == 4 ? _Band5 : _Band6;
    SV_Target0 = vec4(fxHsvToRgb(fxShift(fxShift(v, s), _Master)), c.a);
}
#endif
