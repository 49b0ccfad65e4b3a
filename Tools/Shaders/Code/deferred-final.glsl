#ifdef FRAGMENT
uniform lowp sampler2D _LightBuffer;
void main()
{
    // The LDR light buffer holds 2^-colour.
    vec4 encoded = texture2D(_LightBuffer, vs_TEXCOORD0);
    gl_FragColor = vec4(-log2(max(encoded.rgb, vec3(1.0 / 1024.0))), 1.0);
}
#endif
