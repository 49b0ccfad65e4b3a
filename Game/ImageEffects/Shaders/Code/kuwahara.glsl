uniform vec4 _TexelSize;
// The mean of the quarter window around the pixel with the least variance.
void main()
{
    vec3 best = vec3(0.0);
    float least = 1e9;
    for (int q = 0; q < 4; ++q)
    {
        vec2 dir = vec2(q == 0 || q == 3 ? -1.0 : 1.0, q < 2 ? -1.0 : 1.0);
        vec3 sum = vec3(0.0), sum2 = vec3(0.0);
        for (int j = 0; j <= kRadius; ++j)
            for (int i = 0; i <= kRadius; ++i)
            {
                vec3 c = texture(_MainTex, uv + dir * vec2(float(i), float(j)) * _TexelSize.xy).rgb;
                sum += c;
                sum2 += c * c;
            }
        float n = float((kRadius + 1) * (kRadius + 1));
        vec3 mean = sum / n;
        vec3 variance = abs(sum2 / n - mean * mean);
        float v = variance.r + variance.g + variance.b;
        if (v < least)
        {
            least = v;
            best = mean;
        }
    }
    SV_Target0 = vec4(best, texture(_MainTex, uv).a);
}
#endif
