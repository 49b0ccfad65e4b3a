uniform vec4 _Params;
void main()
{
    vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    int n = int(_Params.y);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < n; ++i)
    {
        float a = fxHash(uv + float(i)) * 6.2831853;
        float r = fxHash(uv * 1.7 + float(i)) * _Params.x;
        sum += texture(_MainTex, uv + vec2(cos(a), sin(a)) * r * texel);
    }
    SV_Target0 = n > 0 ? sum / float(n) : texture(_MainTex, uv);
}
#endif
