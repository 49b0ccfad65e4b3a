// Seven taps along the offsets, in texels.
void main()
{
    vec2 step = _Offsets.xy * dofTexel();
#ifdef DOF_WEIGHTED_BY_COC
    const float weights[3] = float[3](0.1875, 0.125, 0.0625);
    vec4 centre = texture(_MainTex, uv);
    vec4 sum = vec4(0.0);
    float taken = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        vec2 offset = float(i + 1) * step;
        vec4 a = texture(_MainTex, uv + offset);
        vec4 b = texture(_MainTex, uv - offset);
        sum += a * (weights[i] * a.a) + b * (weights[i] * b.a);
        taken += weights[i] * (a.a + b.a);
    }
    SV_Target0 = sum + centre * (1.0 - taken);
#else
    vec4 sum = texture(_MainTex, uv) * 0.25;
    sum += (texture(_MainTex, uv + step) + texture(_MainTex, uv - step)) * 0.1875;
    sum += (texture(_MainTex, uv + 2.0 * step) + texture(_MainTex, uv - 2.0 * step)) * 0.125;
    sum += (texture(_MainTex, uv + 3.0 * step) + texture(_MainTex, uv - 3.0 * step)) * 0.0625;
    SV_Target0 = sum;
#endif
}
#endif
