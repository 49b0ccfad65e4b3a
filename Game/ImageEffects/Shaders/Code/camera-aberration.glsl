// The red and blue channels shifted apart towards the borders.
uniform float _ChromaticAberration;
uniform float _AxialAberration;
uniform highp vec4 _BlurDistance;
uniform float _Luminance;
void main()
{
    vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    vec2 d = (uv - 0.5) * 2.0;
    vec2 shift = d * dot(d, d) * _ChromaticAberration * texel * 8.0;
    vec4 c = texture(_MainTex, uv);
#ifdef ADVANCED
    vec4 near = (texture(_MainTex, uv + texel * _BlurDistance.x) + texture(_MainTex, uv + texel * _BlurDistance.y)) * 0.5;
    float weight = clamp(_AxialAberration * fxLuma(near.rgb) * _Luminance, 0.0, 1.0);
    c = mix(c, near, weight * dot(d, d));
#endif
    SV_Target0 = vec4(texture(_MainTex, uv - shift).r, c.g, texture(_MainTex, uv + shift).b, c.a);
}
#endif
