uniform float _Amount;
void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(mix(c.rgb, 1.0 - c.rgb, _Amount), c.a);
}
#endif
