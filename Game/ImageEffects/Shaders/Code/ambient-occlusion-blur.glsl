// Five taps of the occlusion along the offset.
void main()
{
    vec2 step = _TexelOffsetScale.xy;
    float sum = texture(_OcclusionTexture, uv).r * 0.4;
    sum += texture(_OcclusionTexture, uv + step).r * 0.2 + texture(_OcclusionTexture, uv - step).r * 0.2;
    sum += texture(_OcclusionTexture, uv + 2.0 * step).r * 0.1 + texture(_OcclusionTexture, uv - 2.0 * step).r * 0.1;
    SV_Target0 = vec4(sum);
}
#endif
