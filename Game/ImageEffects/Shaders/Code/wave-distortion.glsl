uniform vec4 _Params;
void main()
{
    float bell = sin(_Params.w * 3.1415927);
    float wave = sin(uv.y * _Params.y * 6.2831853) * _Params.x * 0.1 * bell;
    float shift = _Params.z * 0.01 * bell;
    vec4 c = texture(_MainTex, uv + vec2(wave, 0.0));
    SV_Target0 = vec4(texture(_MainTex, uv + vec2(wave + shift, 0.0)).r, c.g,
                      texture(_MainTex, uv + vec2(wave - shift, 0.0)).b, c.a);
}
#endif
