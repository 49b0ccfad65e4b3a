// Five taps along the offsets (texture coordinates), each weighted by its
// circle of confusion so sharp pixels do not spread.
uniform vec4 offsets;
uniform lowp sampler2D _TapLow;
uniform lowp sampler2D _TapMedium;
uniform lowp sampler2D _TapHigh;
void main()
{
    vec4 centre = texture(_MainTex, uv);
    vec4 sum = centre;
    float weight = 1.0;
    for (int i = 1; i <= 2; ++i)
    {
        vec4 a = texture(_MainTex, uv + offsets.xy * float(i));
        vec4 b = texture(_MainTex, uv - offsets.xy * float(i));
        sum += a * a.a + b * b.a;
        weight += a.a + b.a;
    }
    SV_Target0 = vec4((sum / weight).rgb, centre.a);
}
#endif
