uniform float _Amount;
uniform vec4 _ChannelWeights;
vec3 fxVibrance(vec3 c, vec3 weights)
{
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    float sat = mx - mn;
    vec3 l = vec3(fxLuma(c));
    return mix(l, c, 1.0 + weights * _Amount * (1.0 - sat));
}
