uniform lowp sampler2D _LookupTex;
// The strip's colour of c: tiles of blue side by side, red across a tile,
// green down it from the top; the two nearest blue tiles are mixed.
vec3 fxStripLookup(vec3 c, vec2 texel, float last)
{
    c = clamp(c, 0.0, 1.0);
    float b = c.b * last;
    float b0 = floor(b);
    float b1 = min(b0 + 1.0, last);
    float tile = (last + 1.0) * texel.x;
    float u = (c.r * last + 0.5) * texel.x;
    float v = 1.0 - (c.g * last + 0.5) * texel.y;
    vec3 s0 = texture(_LookupTex, vec2(u + b0 * tile, v)).rgb;
    vec3 s1 = texture(_LookupTex, vec2(u + b1 * tile, v)).rgb;
    return mix(s0, s1, b - b0);
}
