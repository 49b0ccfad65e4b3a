uniform vec4 _Params1;
uniform vec4 _Params2;
uniform vec4 _Params3;
// How much a pencil stroke covers the pixel: dark tones on a wavy grid of
// lines as thick as they are dark.
float fxStroke()
{
    vec2 p = uv * vec2(textureSize(_MainTex, 0)) * _Params1.z;
    float wave = sin(p.x * _Params1.y * 0.1) * _Params1.x * 100.0;
    float l = dot(texture(_MainTex, uv).rgb, _Params2.rgb);
    float thickness = clamp(1.0 - l, 0.0, 1.0) * _Params1.w / max(_Params1.z, 1e-5);
    float line = abs(fract(p.y + wave) - 0.5) * 2.0;
    float ink = 1.0 - smoothstep(thickness, thickness + 0.1 + _Params3.y, line);
    return ink * step(l, _Params3.x);
}
