uniform float _Gain;
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 low = 0.5 * pow(2.0 * c.rgb, vec3(_Gain));
    vec3 high = 1.0 - 0.5 * pow(2.0 * (1.0 - c.rgb), vec3(_Gain));
    SV_Target0 = vec4(mix(low, high, step(0.5, c.rgb)), c.a);
}
#endif
