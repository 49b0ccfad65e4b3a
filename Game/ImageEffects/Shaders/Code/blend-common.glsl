uniform lowp sampler2D _Overlay;
uniform float _Amount;
float fxLumOf(vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }
vec3 fxBlend(vec3 a, vec3 b)
{
    vec3 one = vec3(1.0);
    if (kBlendMode == 0) return min(a, b);
    if (kBlendMode == 1) return a * b;
    if (kBlendMode == 2) return one - (one - a) / max(b, 1e-5);
    if (kBlendMode == 3) return a + b - one;
    if (kBlendMode == 4) return fxLumOf(a) < fxLumOf(b) ? a : b;
    if (kBlendMode == 5) return max(a, b);
    if (kBlendMode == 6) return one - (one - a) * (one - b);
    if (kBlendMode == 7) return a / max(one - b, 1e-5);
    if (kBlendMode == 8) return a + b;
    if (kBlendMode == 9) return fxLumOf(a) > fxLumOf(b) ? a : b;
    if (kBlendMode == 10) return mix(2.0 * a * b, one - 2.0 * (one - a) * (one - b), step(0.5, a));
    if (kBlendMode == 11) return mix(2.0 * a * b + a * a * (one - 2.0 * b), sqrt(a) * (2.0 * b - one) + 2.0 * a * (one - b), step(0.5, b));
    if (kBlendMode == 12) return mix(2.0 * a * b, one - 2.0 * (one - a) * (one - b), step(0.5, b));
    if (kBlendMode == 13) return mix(one - (one - a) / max(2.0 * b, 1e-5), a / max(2.0 * (one - b), 1e-5), step(0.5, b));
    if (kBlendMode == 14) return a + 2.0 * b - one;
    if (kBlendMode == 15) return mix(min(a, 2.0 * b), max(a, 2.0 * b - one), step(0.5, b));
    if (kBlendMode == 16) return step(one, a + b);
    if (kBlendMode == 17) return abs(a - b);
    if (kBlendMode == 18) return a + b - 2.0 * a * b;
    if (kBlendMode == 19) return a - b;
    return a / max(b, vec3(1e-5));
}
