uniform vec4 _Params;
// Tiles of three vertical stripes, red, green and blue, of the tile's colour.
vec4 fxPixelMatrix(bool gaps)
{
    vec2 pixel = uv * vec2(textureSize(_MainTex, 0));
    vec2 cellOrigin = floor(pixel / _Params.x) * _Params.x;
    vec4 c = texture(_MainTex, (cellOrigin + 0.5 * _Params.x) / vec2(textureSize(_MainTex, 0)));
    vec2 inCell = pixel - cellOrigin;
    float stripe = floor(inCell.x / max(_Params.y, 1.0));
    vec3 mask = stripe < 1.0 ? vec3(1.0, 0.0, 0.0) : (stripe < 2.0 ? vec3(0.0, 1.0, 0.0) : vec3(0.0, 0.0, 1.0));
    if (gaps && inCell.y >= _Params.z)
        mask = vec3(0.0);
    return vec4(c.rgb * mask * _Params.w, c.a);
}
