// The background composition: the medium blur, the low blur where the
// circle of confusion is large.
uniform lowp sampler2D _TapLow;
uniform lowp sampler2D _TapMedium;
void main()
{
    vec4 medium = texture(_TapMedium, uv);
    vec4 low = texture(_TapLow, uv);
    SV_Target0 = vec4(mix(medium.rgb, low.rgb, clamp(medium.a * 1.5 - 0.5, 0.0, 1.0)), max(medium.a, low.a));
}
#endif
