// Above the threshold (x), scaled by (y), with the alpha-mask factor.
uniform highp vec4 _Threshold;
uniform float _AlphaMask;
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 bright = max(c.rgb - _Threshold.x, vec3(0.0)) * _Threshold.y;
    SV_Target0 = vec4(bright * mix(1.0, c.a, _AlphaMask), c.a);
}
#endif
