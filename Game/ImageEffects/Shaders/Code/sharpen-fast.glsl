void main()
{
    vec2 t = _Params.zw * 0.5;
    vec3 blurred = (texture(_MainTex, uv + vec2(-t.x, -t.y)).rgb + texture(_MainTex, uv + vec2(t.x, -t.y)).rgb
                  + texture(_MainTex, uv + vec2(-t.x, t.y)).rgb + texture(_MainTex, uv + vec2(t.x, t.y)).rgb) / 4.0;
    SV_Target0 = fxSharpened(blurred);
}
#endif
