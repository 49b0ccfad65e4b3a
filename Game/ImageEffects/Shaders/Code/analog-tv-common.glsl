uniform vec4 _Params1;
uniform vec4 _Params2;
// The screen's barrel distortion, its noise and its scanlines.
vec4 fxAnalogTV(bool mono, bool vertical)
{
    vec2 d = uv - 0.5;
    float r2 = dot(d, d);
    float f = 1.0 + r2 * (_Params2.y + _Params2.z * sqrt(r2));
    vec2 p = f * _Params2.w * d + 0.5;
    vec4 c = texture(_MainTex, p);
    if (mono)
        c.rgb = vec3(fxLuma(c.rgb));
    float n = fxHash(p * 1000.0 + _Params2.x);
    vec3 noisy = c.rgb + c.rgb * clamp(0.1 + n, 0.0, 1.0) * _Params1.x;
    float line = vertical ? p.x : p.y;
    vec2 sc = vec2(sin((line + _Params1.w) * _Params1.z * 6.2831853), cos((line + _Params1.w) * _Params1.z * 6.2831853));
    noisy += c.rgb * vec3(sc.x, sc.y, sc.x) * _Params1.y * 0.1;
    return vec4(noisy, c.a);
}
