#ifdef FRAGMENT
uniform highp mat4 kavel_WorldToLight;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform lowp sampler2D _LightTextureB0;
uniform lowp sampler2D _LightTexture0;
// How much of the light reaches the point, and the direction towards it.
float LightAttenuation(vec3 worldPos, out vec3 toLight)
{
    // The light matrix tells the kinds apart: a directional light's has no
    // depth row, a spot light's a projective last row.
    vec4 depthRow = vec4(kavel_WorldToLight[0][2], kavel_WorldToLight[1][2], kavel_WorldToLight[2][2],
                         kavel_WorldToLight[3][2]);
    vec4 lastRow = vec4(kavel_WorldToLight[0][3], kavel_WorldToLight[1][3], kavel_WorldToLight[2][3],
                        kavel_WorldToLight[3][3]);
    toLight = -_LightDir.xyz;
    if (dot(depthRow, depthRow) == 0.0)
        return 1.0;
    vec3 offset = _LightPos.xyz - worldPos;
    float distance2 = dot(offset, offset);
    float reach = distance2 * _LightPos.w;
    toLight = offset * inversesqrt(max(distance2, 1e-12));
    // The table is a one-channel texture, which the device presents as alpha.
    float attenuation = reach < 1.0 ? texture2D(_LightTextureB0, vec2(reach, 0.5)).a : 0.0;
    if (lastRow != vec4(0.0, 0.0, 0.0, 1.0))
    {
        vec4 cookie = kavel_WorldToLight * vec4(worldPos, 1.0);
        attenuation *= cookie.w > 0.0 ? texture2D(_LightTexture0, cookie.xy / cookie.w).a : 0.0;
    }
    return attenuation;
}
#endif
