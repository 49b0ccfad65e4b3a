// One grain and scratch value on all three channels.
void main()
{
    vec4 c = texture(_MainTex, uv);
    float amount = grainAt().r * _Intensity.x + scratchAt().r * _Intensity.y;
    SV_Target0 = vec4(c.rgb + amount, c.a);
}
#endif
