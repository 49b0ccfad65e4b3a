// Four ghosts of the image mirrored through the centre at growing scales.
uniform highp vec4 colorA;
uniform highp vec4 colorB;
uniform highp vec4 colorC;
uniform highp vec4 colorD;
void main()
{
    vec2 d = vec2(0.5) - uv;
    vec4 c = texture(_MainTex, vec2(0.5) + d * 0.5) * colorA;
    c += texture(_MainTex, vec2(0.5) + d * 0.8) * colorB;
    c += texture(_MainTex, vec2(0.5) + d * 1.1) * colorC;
    c += texture(_MainTex, vec2(0.5) + d * 1.4) * colorD;
    SV_Target0 = c;
}
#endif
