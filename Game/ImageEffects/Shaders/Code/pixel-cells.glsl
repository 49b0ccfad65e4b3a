// The source's coordinate snapped to a grid of `height` rows of square cells.
vec2 fxPixelUv(float height)
{
    vec2 size = vec2(textureSize(_MainTex, 0));
    vec2 cells = vec2(height * size.x / size.y, height);
    return (floor(uv * cells) + 0.5) / cells;
}
