// Seven taps along the offsets, in texels.
void main()
{
    vec2 step = _Offsets.xy * dofTexel();
    vec4 sum = texture(_MainTex, uv) * 0.25;
    sum += (texture(_MainTex, uv + step) + texture(_MainTex, uv - step)) * 0.1875;
    sum += (texture(_MainTex, uv + 2.0 * step) + texture(_MainTex, uv - 2.0 * step)) * 0.125;
    sum += (texture(_MainTex, uv + 3.0 * step) + texture(_MainTex, uv - 3.0 * step)) * 0.0625;
    SV_Target0 = sum;
}
#endif
