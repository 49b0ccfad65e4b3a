uniform float _VignetteSharpness;
uniform float _VignetteDarkness;
void main()
{
    float d = distance(uv, vec2(0.5)) * 1.4142136;
    float v = clamp(pow(d, max(1.0 + _VignetteSharpness, 0.01)) * _VignetteDarkness, 0.0, 1.0);
    SV_Target0 = mix(texture(_MainTex, uv), fxFrosted(), v);
}
#endif
