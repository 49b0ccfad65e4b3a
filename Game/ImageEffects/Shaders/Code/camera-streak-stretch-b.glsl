// The brightest of the taps along the offsets (second name), stretched.
uniform highp vec4 offsets;
uniform float _StretchWidth;
void main()
{
    vec2 o = offsets.xy * _StretchWidth;
    vec4 c = max(texture(_MainTex, uv), max(texture(_MainTex, uv + o), texture(_MainTex, uv - o)));
    SV_Target0 = c;
}
#endif
