// The dilated foreground's circle of confusion over the image's own.
void main()
{
    vec4 c = texture(_MainTex, uv);
    SV_Target0 = vec4(c.rgb, max(c.a, texture(_ForegroundCoc, uv).a));
}
#endif
