#ifdef FRAGMENT
uniform highp vec4 _LightColor;
uniform highp float _DstBlend;
uniform lowp sampler2D _CameraGBufferTexture0;
uniform lowp sampler2D _CameraGBufferTexture2;
void main()
{
    vec2 uv = ScreenUV();
    vec3 worldPos = StoredWorldPosition(uv);
    vec3 normal = normalize(texture2D(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    vec3 toLight;
    float attenuation = LightAttenuation(worldPos, toLight);
    vec3 light = _LightColor.rgb * (max(dot(normal, toLight), 0.0) * attenuation) *
                 texture2D(_CameraGBufferTexture0, uv).rgb;
    // A multiplying blend (destination colour, zero) adds exponents: an LDR
    // light buffer holds 2^-light.
    gl_FragColor = _DstBlend == 0.0 ? exp2(-vec4(light, 0.0)) : vec4(light, 0.0);
}
#endif
