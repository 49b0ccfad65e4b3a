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
