uniform vec4 _Range;
uniform vec4 _Params;
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 hsv = fxRgbToHsv(c.rgb);
    float h = hsv.x;
    float inside = step(_Range.x, h) * step(h, _Range.y) + step(_Range.x, h - 1.0) + step(h + 1.0, _Range.y);
    vec3 grey = vec3(fxLuma(c.rgb));
    vec3 focused = mix(grey, fxHsvToRgb(vec3(h, clamp(hsv.y * _Params.y, 0.0, 1.0), hsv.z)), min(inside, 1.0));
    SV_Target0 = vec4(mix(c.rgb, focused, _Params.z), c.a);
}
#endif
