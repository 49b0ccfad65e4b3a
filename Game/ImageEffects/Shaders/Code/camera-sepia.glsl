// The luminance in the sepia tone.
void main()
{
    vec4 c = texture(_MainTex, uv);
    float y = fxLuma(c.rgb);
    SV_Target0 = vec4(clamp(vec3(y) + vec3(0.191, -0.054, -0.221), 0.0, 1.0), c.a);
}
#endif
