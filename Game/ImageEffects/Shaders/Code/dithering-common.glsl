uniform lowp sampler2D _Pattern;
uniform vec4 _Params;
// The ordered threshold of the pattern tiled over the screen's pixels.
float fxDitherThreshold()
{
    vec2 size = vec2(textureSize(_Pattern, 0));
    vec2 pixel = uv * vec2(textureSize(_MainTex, 0));
    return texture(_Pattern, (mod(floor(pixel), size) + 0.5) / size).r;
}
vec3 fxDither(vec3 c, bool mono, bool keep)
{
    float t = fxDitherThreshold();
    vec3 dithered = mono ? vec3(step(t, dot(c, _Params.rgb))) : step(vec3(t), c);
    if (keep)
        dithered *= c;
    return mix(c, dithered, _Params.w);
}
