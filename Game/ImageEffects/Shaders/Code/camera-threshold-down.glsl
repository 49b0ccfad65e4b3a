// The downsample above the parameter's threshold (z).
uniform highp vec4 _Parameter;
void main()
{
    vec2 texel = 0.5 / vec2(textureSize(_MainTex, 0));
    vec4 c = (texture(_MainTex, uv + texel) + texture(_MainTex, uv - texel)) * 0.5;
    SV_Target0 = max(c - _Parameter.z, vec4(0.0));
}
#endif
