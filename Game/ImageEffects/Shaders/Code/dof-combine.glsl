// The sharp image and the low-resolution blur mixed by the circle of confusion.
#ifndef COMBINE_SOFT
#define COMBINE_SOFT 1.0
#endif
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec4 blurred = texture(_LowResolution, uv);
    float amount = smoothstep(0.0, COMBINE_SOFT, max(c.a, blurred.a));
    SV_Target0 = vec4(mix(c.rgb, blurred.rgb, amount), c.a);
}
#endif
