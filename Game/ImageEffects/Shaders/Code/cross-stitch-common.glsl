uniform float _StitchSize;
uniform float _Brightness;
uniform float _Scale;
uniform float _Ratio;
// 1 on a stitch's two diagonals within its cell, else 0.
float fxStitch(vec2 pixel)
{
    float size = max(_StitchSize, 1.0);
    vec2 cell = mod(pixel, size);
    return (abs(cell.x - cell.y) < 1.0 || abs(cell.x - (size - 1.0 - cell.y)) < 1.0) ? 1.0 : 0.0;
}
vec4 fxStitched(vec2 source, bool invert)
{
    vec2 pixel = uv * vec2(textureSize(_MainTex, 0));
    vec4 c = texture(_MainTex, source);
    float s = fxStitch(pixel);
    if (invert)
        s = 1.0 - s;
    return vec4(c.rgb * s * _Brightness, c.a);
}
vec2 fxStitchCell()
{
    vec2 cells = vec2(_Scale, _Scale / _Ratio);
    return (floor(uv * cells) + 0.5) / cells;
}
