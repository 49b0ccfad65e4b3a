void main()
{
    float t = _Params.z * 10.0;
    vec2 w = vec2(sin(uv.y * _Params.x + t) + sin(uv.y * _Params.x * 2.3 + t * 1.7) * 0.5,
                  cos(uv.x * _Params.x + t) + cos(uv.x * _Params.x * 1.9 + t * 1.3) * 0.5);
    SV_Target0 = texture(_MainTex, uv + w * _Params.y / 1.5);
}
#endif
