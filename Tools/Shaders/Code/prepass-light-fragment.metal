struct Globals
{
    float4 _ZBufferParams;
    float4x4 kavel_MatrixInvV;
    float4x4 kavel_WorldToLight;
    float4 _WorldSpaceCameraPos;
    float4 _LightPos;
    float4 _LightDir;
    float4 _LightColor;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]], constant Globals& globals [[buffer(0)]],
                            texture2d<float> _CameraDepthTexture [[texture(0)]],
                            texture2d<float> _CameraNormalsTexture [[texture(1)]],
                            texture2d<float> _LightTextureB0 [[texture(2)]],
                            texture2d<float> _LightTexture0 [[texture(3)]], sampler s0 [[sampler(0)]],
                            sampler s1 [[sampler(1)]], sampler s2 [[sampler(2)]], sampler s3 [[sampler(3)]])
{
    float2 uv = ScreenUV(in);
    float3 worldPos = StoredWorldPosition(in, _CameraDepthTexture.sample(s0, uv).r, globals._ZBufferParams,
                                          globals.kavel_MatrixInvV);
    float4 stored = _CameraNormalsTexture.sample(s1, uv);
    float3 normal = normalize(stored.xyz * 2.0 - 1.0);
    float3 toLight;
    float attenuation = LightAttenuation(worldPos, globals.kavel_WorldToLight, globals._LightPos, globals._LightDir,
                                         _LightTextureB0, s2, _LightTexture0, s3, toLight);
    // Diffuse light in rgb, its specular highlight (power from the normals
    // buffer's alpha) in alpha.
    float3 halfway = normalize(toLight - normalize(worldPos - globals._WorldSpaceCameraPos.xyz));
    float diffuse = max(dot(normal, toLight), 0.0) * attenuation;
    float specular = pow(max(dot(normal, halfway), 0.0), stored.a * 128.0 + 1.0) * diffuse;
    float4 light = float4(globals._LightColor.rgb * diffuse,
                          specular * dot(globals._LightColor.rgb, float3(0.3, 0.59, 0.11)));
#ifdef LIGHT_BUFFER_HDR
    // The HDR light buffer adds (one, one).
    return light;
#else
    // The LDR light buffer starts white and multiplies (destination colour,
    // zero): it holds 2^-light.
    return exp2(-light);
#endif
}
