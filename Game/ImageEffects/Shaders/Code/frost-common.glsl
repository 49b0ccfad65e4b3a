uniform float _Scale;
// The image seen through frosted glass: each pixel from a jittered neighbour.
vec4 fxFrosted()
{
    vec2 t = 1.0 / vec2(textureSize(_MainTex, 0));
    vec2 j = vec2(fxHash(uv), fxHash(uv.yx + 0.37)) - 0.5;
    return texture(_MainTex, uv + j * t * _Scale * 8.0);
}
