void main()
{
    vec4 c = texture(_MainTex, uv);
    float k = fxDot(fxScreenPoint(), _ScreenMatrix[3], 1.0 - fxLuma(c.rgb));
    SV_Target0 = vec4(vec3(1.0 - k), c.a);
}
#endif
