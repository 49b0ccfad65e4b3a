// The bloom (main texture) over the colour buffer, screen or additive.
uniform lowp sampler2D _ColorBuffer;
uniform float _Intensity;
void main()
{
    vec4 bloom = texture(_MainTex, uv) * _Intensity;
    vec4 color = texture(_ColorBuffer, uv);
#ifdef SCREEN_BLEND
    SV_Target0 = 1.0 - (1.0 - color) * (1.0 - clamp(bloom, 0.0, 1.0));
#else
    SV_Target0 = color + bloom;
#endif
}
#endif
