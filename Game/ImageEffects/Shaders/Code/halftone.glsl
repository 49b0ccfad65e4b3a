void main()
{
    vec4 c = texture(_MainTex, uv);
    vec4 inks = fxInks(fxScreenPoint(), c.rgb);
    SV_Target0 = vec4((1.0 - inks.xyz) * (1.0 - inks.w), c.a);
}
#endif
