uniform vec4 _Params;
// Cells _Params.x pixels wide, as tall as the aspect _Params.y makes them.
void main()
{
    vec2 size = vec2(textureSize(_MainTex, 0));
    vec2 cell = vec2(_Params.x / size.x, _Params.x * (size.x / size.y) / (max(_Params.y, 1e-5) * size.y));
    SV_Target0 = texture(_MainTex, (floor(uv / cell) + 0.5) * cell);
}
#endif
