// The flares darkened towards the borders by the amount.
uniform float vignetteIntensity;
void main()
{
    vec2 d = (uv - 0.5) * 2.0;
    SV_Target0 = texture(_MainTex, uv) * (1.0 - dot(d, d) * (1.0 - vignetteIntensity));
}
#endif
