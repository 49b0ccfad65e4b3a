// Five taps along one axis, the parameter's x texels apart.
uniform highp vec4 _Parameter;
void main()
{
    vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
#ifdef HORIZONTAL
    vec2 o = vec2(texel.x * _Parameter.x, 0.0);
#else
    vec2 o = vec2(0.0, texel.y * _Parameter.x);
#endif
    vec4 sum = texture(_MainTex, uv) * 0.375;
    sum += (texture(_MainTex, uv + o) + texture(_MainTex, uv - o)) * 0.25;
    sum += (texture(_MainTex, uv + o * 2.0) + texture(_MainTex, uv - o * 2.0)) * 0.0625;
    SV_Target0 = sum;
}
#endif
