// The blurred background (or the blurred foreground) over the sharp image.
#ifdef APPLY_FOREGROUND
#define APPLY_TEX _TapLowForeground
#else
#define APPLY_TEX _FinalDefocus
#endif
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec4 blurred = texture(APPLY_TEX, uv);
#ifdef APPLY_VISUALISE
    SV_Target0 = vec4(mix(c.rgb * 0.5, vec3(0.8, 0.2, 0.0), max(c.a, blurred.a)), 1.0);
#else
    SV_Target0 = vec4(mix(c.rgb, blurred.rgb, clamp(max(c.a, blurred.a) * 1.5, 0.0, 1.0)), c.a);
#endif
}
#endif
