// The brightest of the taps along the offsets, stretched by the width.
uniform highp vec4 _Offsets;
uniform float _StretchWidth;
void main()
{
    vec2 o = _Offsets.xy * _StretchWidth;
    vec4 c = texture(_MainTex, uv);
    c = max(c, texture(_MainTex, uv + o));
    c = max(c, texture(_MainTex, uv - o));
    c = max(c, texture(_MainTex, uv + o * 2.0));
    c = max(c, texture(_MainTex, uv - o * 2.0));
    SV_Target0 = c;
}
#endif
