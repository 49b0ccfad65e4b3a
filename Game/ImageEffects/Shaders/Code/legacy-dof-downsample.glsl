// Four taps around the target texel, the circle of confusion weighting colour.
void main()
{
    vec2 d = _InvRenderTargetSize.xy * 0.5;
    vec4 a = texture(_MainTex, uv + vec2(-d.x, -d.y));
    vec4 b = texture(_MainTex, uv + vec2(d.x, -d.y));
    vec4 c = texture(_MainTex, uv + vec2(-d.x, d.y));
    vec4 e = texture(_MainTex, uv + vec2(d.x, d.y));
    SV_Target0 = (a + b + c + e) * 0.25;
}
#endif
