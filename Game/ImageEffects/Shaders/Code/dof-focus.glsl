// Sharp parts green, blurred parts red, over a dimmed image.
void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(mix(vec3(0.0, 0.8, 0.0), vec3(0.8, 0.0, 0.0), c.a) * 0.5 + c.rgb * 0.5, 1.0);
}
#endif
