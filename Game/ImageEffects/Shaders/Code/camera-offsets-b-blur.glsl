// Seven taps along the offsets (second name).
uniform highp vec4 offsets;
void main()
{
    const float w[4] = float[4](0.3125, 0.234375, 0.09375, 0.015625);
    vec4 sum = texture(_MainTex, uv) * w[0];
    for (int i = 1; i < 4; ++i)
    {
        vec2 o = offsets.xy * float(i);
        sum += (texture(_MainTex, uv + o) + texture(_MainTex, uv - o)) * w[i];
    }
    SV_Target0 = sum;
}
#endif
