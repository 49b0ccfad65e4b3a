uniform lowp sampler2D _RampTex;
uniform float _Amount;
void main()
{
    vec4 c = texture(_MainTex, uv);
    vec3 mapped = texture(_RampTex, vec2(clamp(fxLuma(c.rgb), 0.0, 1.0), 0.5)).rgb;
    SV_Target0 = vec4(mix(c.rgb, mapped, _Amount), c.a);
}
#endif
