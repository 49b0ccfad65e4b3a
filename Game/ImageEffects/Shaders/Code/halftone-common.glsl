uniform vec4 _Center;
uniform vec4 _Params;
uniform mat4 _ScreenMatrix;
// Coverage of one ink's dots on its rotated screen.
float fxDot(vec2 p, vec4 rotation, float ink)
{
    vec2 q = mat2(rotation.x, rotation.z, rotation.y, rotation.w) * p / _Params.x;
    vec2 cell = fract(q) - 0.5;
    float radius = sqrt(clamp(ink, 0.0, 1.0)) * _Params.y * 0.5;
    return 1.0 - smoothstep(radius - _Params.z, radius + _Params.z, length(cell));
}
vec4 fxInks(vec2 p, vec3 c)
{
    float k = 1.0 - max(c.r, max(c.g, c.b));
    vec3 cmy = (1.0 - c - k) / max(1.0 - k, 1e-5);
    return vec4(fxDot(p, _ScreenMatrix[0], cmy.x), fxDot(p, _ScreenMatrix[1], cmy.y), fxDot(p, _ScreenMatrix[2], cmy.z),
                fxDot(p, _ScreenMatrix[3], k));
}
vec2 fxScreenPoint() { return uv * vec2(textureSize(_MainTex, 0)) - _Center.xy; }
