#ifdef FRAGMENT
uniform highp vec3 _WorldSpaceCameraPos;
uniform highp vec4 _LightColor;
uniform lowp sampler2D _CameraNormalsTexture;
void main()
{
    vec2 uv = ScreenUV();
    vec3 worldPos = StoredWorldPosition(uv);
    vec4 stored = texture2D(_CameraNormalsTexture, uv);
    vec3 normal = normalize(stored.xyz * 2.0 - 1.0);
    vec3 toLight;
    float attenuation = LightAttenuation(worldPos, toLight);
    float diffuse = max(dot(normal, toLight), 0.0) * attenuation;
    // Diffuse light in rgb, its specular highlight (power from the normals
    // buffer's alpha) in alpha.
    vec3 halfway = normalize(toLight - normalize(worldPos - _WorldSpaceCameraPos));
    float specular = pow(max(dot(normal, halfway), 0.0), stored.a * 128.0 + 1.0) * diffuse;
    vec4 light = vec4(_LightColor.rgb * diffuse, specular * dot(_LightColor.rgb, vec3(0.3, 0.59, 0.11)));
#ifdef LIGHT_BUFFER_HDR
    // The HDR light buffer adds (one, one).
    gl_FragColor = light;
#else
    // The LDR light buffer starts white and multiplies (destination colour,
    // zero): it holds 2^-light.
    gl_FragColor = exp2(-light);
#endif
}
#endif
