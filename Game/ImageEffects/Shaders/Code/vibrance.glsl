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

void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(fxVibrance(c.rgb, vec3(1.0)), c.a);
}
#endif
