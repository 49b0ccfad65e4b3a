// Horizontal bands of noise that push the image sideways.
void main()
{
    float t = floor(_Time.y * _Params.x);
    float band = fxBand(uv.y * _Params.y, t);
    float shift = (band - 0.5) * _Params.z / vec2(textureSize(_MainTex, 0)).x * 64.0 * step(0.8, band);
    vec4 c = texture(_MainTex, vec2(uv.x + shift, uv.y));
    SV_Target0 = vec4(mix(c.rgb, vec3(fxHash(uv + t)), 0.1 * step(0.9, band)), c.a);
}
#endif
