// Five taps of the obscurance along the axis, the tap distance in texels.
void main()
{
    vec2 step = _Axis.xy * vec2(dFdx(uv).x, dFdy(uv).y) * _BlurFilterDistance;
    float sum = texture(_MainTex, uv).r * 0.4;
    sum += texture(_MainTex, uv + step).r * 0.2 + texture(_MainTex, uv - step).r * 0.2;
    sum += texture(_MainTex, uv + 2.0 * step).r * 0.1 + texture(_MainTex, uv - 2.0 * step).r * 0.1;
    SV_Target0 = vec4(sum);
}
#endif
