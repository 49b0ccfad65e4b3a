uniform vec4 _Params;
// Round lamps of the cell's colour, brighter by _Params.z, harder by _Params.w.
void main()
{
    vec2 size = vec2(textureSize(_MainTex, 0));
    vec2 cell = vec2(_Params.x / size.x, _Params.x * (size.x / size.y) / (max(_Params.y, 1e-5) * size.y));
    vec2 inCell = fract(uv / cell) - 0.5;
    vec4 c = texture(_MainTex, (floor(uv / cell) + 0.5) * cell);
    float lamp = pow(clamp(1.0 - length(inCell) * 2.0, 0.0, 1.0), 1.0 / _Params.w);
    SV_Target0 = vec4(c.rgb * lamp * _Params.z, c.a);
}
#endif
