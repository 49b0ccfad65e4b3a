uniform vec4 _Params;
uniform vec4 _Center;
vec4 fxRadial()
{
    int n = int(_Params.y);
    vec2 toCentre = _Center.xy - uv;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < n; ++i)
        sum += texture(_MainTex, uv + toCentre * _Params.x * float(i) / float(max(n, 1)));
    return n > 0 ? sum / float(n) : texture(_MainTex, uv);
}

void main()
{
    float d = distance(uv, _Center.xy);
    float v = clamp(pow(d * 1.4142, max(_Params.z * 4.0, 0.01)) * _Params.w, 0.0, 1.0);
    SV_Target0 = mix(texture(_MainTex, uv), fxRadial(), v);
}
#endif
