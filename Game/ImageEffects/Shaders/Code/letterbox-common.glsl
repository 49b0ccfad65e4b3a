uniform vec4 _FillColor;
uniform vec4 _Offsets;
vec4 fxBars(float along)
{
    vec4 c = texture(_MainTex, uv);
    bool bar = along < _Offsets.x || along > _Offsets.y;
    return bar ? vec4(mix(c.rgb, _FillColor.rgb, _FillColor.a), c.a) : c;
}
