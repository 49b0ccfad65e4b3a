#ifdef FRAGMENT
uniform highp vec3 _WorldSpaceCameraPos;
uniform highp vec4 kavel_SpecCube0_HDR;
uniform highp vec4 kavel_SpecCube0_BoxMin;
uniform highp vec4 kavel_SpecCube0_BoxMax;
uniform highp vec4 kavel_SpecCube1_ProbePosition;
uniform lowp sampler2D _CameraGBufferTexture1;
uniform lowp sampler2D _CameraGBufferTexture2;
uniform lowp samplerCube kavel_SpecCube0;
void main()
{
    vec2 uv = ScreenUV();
    vec3 worldPos = StoredWorldPosition(uv);
    vec3 normal = normalize(texture2D(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    vec3 reflected = reflect(normalize(worldPos - _WorldSpaceCameraPos), normal);
    vec4 sample = textureCube(kavel_SpecCube0, reflected);
    // Decode values of 0 leave the stored colour as it is.
    float scale = kavel_SpecCube0_HDR.x > 0.0 ? kavel_SpecCube0_HDR.x : 1.0;
    // Full weight inside the box, fading to none over the blend distance.
    vec3 outside = max(kavel_SpecCube0_BoxMin.xyz - worldPos, worldPos - kavel_SpecCube0_BoxMax.xyz);
    float beyond = max(max(outside.x, outside.y), outside.z);
    float weight = clamp(1.0 - beyond / kavel_SpecCube1_ProbePosition.w, 0.0, 1.0);
    gl_FragColor = vec4(sample.rgb * scale * texture2D(_CameraGBufferTexture1, uv).rgb, weight);
}
#endif
