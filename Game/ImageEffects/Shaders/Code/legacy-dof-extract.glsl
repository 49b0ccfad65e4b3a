// Bokeh candidates: bright pixels standing out from their neighbourhood,
// weighted by their blur; everything else black.
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec2 d = _InvRenderTargetSize.xy * 2.0;
    vec3 around = (texture(_MainTex, uv + vec2(d.x, 0.0)).rgb + texture(_MainTex, uv - vec2(d.x, 0.0)).rgb +
                   texture(_MainTex, uv + vec2(0.0, d.y)).rgb + texture(_MainTex, uv - vec2(0.0, d.y)).rgb) * 0.25;
    float luma = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    float contrast = luma - dot(around, vec3(0.299, 0.587, 0.114));
    bool bright = luma > _Threshold.y && contrast > _Threshold.x && c.a > 1.0 - _Threshold.z - 0.05;
    SV_Target0 = bright ? vec4(c.rgb * c.a, c.a) : vec4(0.0);
}
#endif
