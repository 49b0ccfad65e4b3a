uniform float _EdgeThreshold;
uniform vec4 _EdgeColor;
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec2 t = 1.0 / vec2(textureSize(_MainTex, 0));
    float gx = fxLuma(texture(_MainTex, uv + vec2(t.x, 0.0)).rgb) - fxLuma(texture(_MainTex, uv - vec2(t.x, 0.0)).rgb);
    float gy = fxLuma(texture(_MainTex, uv + vec2(0.0, t.y)).rgb) - fxLuma(texture(_MainTex, uv - vec2(0.0, t.y)).rgb);
    float edge = step(_EdgeThreshold, gx * gx + gy * gy);
    SV_Target0 = vec4(mix(fxComic(c.rgb), _EdgeColor.rgb, edge * _StripParams2.z), c.a);
}
#endif
