uniform vec4 _Params;
vec4 fxNoisy(bool colored, bool weighted)
{
    vec4 c = texture(_MainTex, uv);
    vec3 n = colored ? vec3(fxHash(uv + _Params.x), fxHash(uv + _Params.x + 0.31), fxHash(uv + _Params.x + 0.67))
                     : vec3(fxHash(uv + _Params.x));
    float strength = _Params.y;
    if (weighted)
        strength *= 1.0 - fxLuma(c.rgb) * _Params.z;
    return vec4(mix(c.rgb, c.rgb * n * 2.0, strength), c.a);
}
