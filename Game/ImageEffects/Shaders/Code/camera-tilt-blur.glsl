// A disc blur whose radius grows outside the sharp band (or centre).
uniform float _BlurSize;
uniform float _BlurArea;
void main()
{
    vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
#ifdef IRIS
    vec2 d = (uv - 0.5) * 2.0;
    float amount = dot(d, d) * _BlurArea;
#else
    float amount = abs(uv.y * 2.0 - 1.0) * _BlurArea;
#endif
    float radius = clamp(amount, 0.0, 1.0) * _BlurSize;
    vec4 sum = texture(_MainTex, uv);
    const int taps = 8;
    for (int i = 0; i < taps; ++i)
    {
        float a = float(i) * 0.7853982;
        sum += texture(_MainTex, uv + vec2(cos(a), sin(a)) * texel * radius);
    }
    SV_Target0 = sum / float(taps + 1);
}
#endif
