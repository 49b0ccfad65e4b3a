// The grain applied to the source under the quad.
void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(grainApplied(c.rgb, gridGrain()), c.a);
}
#endif
