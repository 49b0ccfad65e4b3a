void main()
{
    vec2 t = _Params.zw;
    vec3 blurred = (texture(_MainTex, uv + vec2(-t.x, -t.y)).rgb + texture(_MainTex, uv + vec2(0.0, -t.y)).rgb
                  + texture(_MainTex, uv + vec2(t.x, -t.y)).rgb + texture(_MainTex, uv + vec2(-t.x, 0.0)).rgb
                  + texture(_MainTex, uv + vec2(t.x, 0.0)).rgb + texture(_MainTex, uv + vec2(-t.x, t.y)).rgb
                  + texture(_MainTex, uv + vec2(0.0, t.y)).rgb + texture(_MainTex, uv + vec2(t.x, t.y)).rgb) / 8.0;
    SV_Target0 = fxSharpened(blurred);
}
#endif
