// The image torn in strips moved sideways, optionally flipped, optionally
// with the colour bleeding apart.
vec4 fxTear(bool flip, bool bleed)
{
    float t = floor(_Time.y * _Params.x * 10.0);
    float strip = fxBand(uv.y * 24.0, t);
    float shift = (strip - 0.5) * 2.0 * _Params.z * step(1.0 - _Params.y, strip);
    vec2 p = vec2(uv.x + shift, flip && strip > 0.95 ? 1.0 - uv.y : uv.y);
    vec4 c = texture(_MainTex, p);
    if (bleed)
    {
        float o = _Params.w * 0.01 * abs(shift) * 10.0;
        c.r = texture(_MainTex, p + vec2(o, 0.0)).r;
        c.b = texture(_MainTex, p - vec2(o, 0.0)).b;
    }
    return c;
}
