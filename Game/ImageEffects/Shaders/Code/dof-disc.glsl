// A disc of taps scaled by the pixel's circle of confusion; taps sharper
// than the centre weigh less so focused edges do not bleed.
#ifndef DISC_TAPS
#define DISC_TAPS 12
#endif
void main()
{
    vec4 centre = texture(_MainTex, uv);
    vec2 radius = _Offsets.y * dofTexel() * centre.a;
    vec4 sum = centre;
    float weight = 1.0;
    for (int i = 0; i < DISC_TAPS; ++i)
    {
        float t = float(i) / float(DISC_TAPS);
        float angle = t * 6.2831853 * 2.0;
        vec2 at = uv + vec2(cos(angle), sin(angle)) * radius * (0.35 + 0.65 * fract(t * 2.0));
        vec4 tap = texture(_MainTex, at);
        float w = clamp(tap.a + _Offsets.z, 0.0, 1.0);
        sum += tap * w;
        weight += w;
    }
    SV_Target0 = vec4((sum / weight).rgb, centre.a);
}
#endif
