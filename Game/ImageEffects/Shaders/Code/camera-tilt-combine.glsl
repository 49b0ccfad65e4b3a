// The source with the downsampled blur outside the band.
uniform lowp sampler2D _Blurred;
uniform float _BlurArea;
void main()
{
    float amount = clamp(abs(uv.y * 2.0 - 1.0) * _BlurArea, 0.0, 1.0);
    SV_Target0 = mix(texture(_MainTex, uv), texture(_Blurred, uv), amount);
}
#endif
