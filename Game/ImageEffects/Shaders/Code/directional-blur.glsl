uniform vec4 _Params;
void main()
{
    int n = int(_Params.z);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < n; ++i)
        sum += texture(_MainTex, uv + _Params.xy * (float(i) - float(n - 1) * 0.5));
    SV_Target0 = n > 0 ? sum / float(n) : texture(_MainTex, uv);
}
#endif
