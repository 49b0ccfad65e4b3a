uniform vec4 _Params;
void main()
{
    int n = int(_Params.x);
    vec2 c = uv - 0.5;
    float r2 = dot(c, c);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < n; ++i)
    {
        float f = 1.0 + r2 * (_Params.y * float(i) + _Params.z * float(i) * sqrt(r2));
        sum += texture(_MainTex, c * f * _Params.w + 0.5);
    }
    SV_Target0 = n > 0 ? sum / float(n) : texture(_MainTex, uv);
}
#endif
