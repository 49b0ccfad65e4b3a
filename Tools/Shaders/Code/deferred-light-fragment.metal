struct Globals
{
    float4 _ZBufferParams;
    float4x4 kavel_MatrixInvV;
    float4x4 kavel_WorldToLight;
    float4 _LightPos;
    float4 _LightDir;
    float4 _LightColor;
    float _DstBlend;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]], constant Globals& globals [[buffer(0)]],
                            texture2d<float> _CameraDepthTexture [[texture(0)]],
                            texture2d<float> _CameraGBufferTexture0 [[texture(1)]],
                            texture2d<float> _CameraGBufferTexture2 [[texture(2)]],
                            texture2d<float> _LightTextureB0 [[texture(3)]],
                            texture2d<float> _LightTexture0 [[texture(4)]], sampler s0 [[sampler(0)]],
                            sampler s1 [[sampler(1)]], sampler s2 [[sampler(2)]], sampler s3 [[sampler(3)]],
                            sampler s4 [[sampler(4)]])
{
    float2 uv = ScreenUV(in);
    float3 worldPos = StoredWorldPosition(in, _CameraDepthTexture.sample(s0, uv).r, globals._ZBufferParams,
                                          globals.kavel_MatrixInvV);
    float3 normal = normalize(_CameraGBufferTexture2.sample(s2, uv).xyz * 2.0 - 1.0);
    float3 toLight;
    float attenuation = LightAttenuation(worldPos, globals.kavel_WorldToLight, globals._LightPos, globals._LightDir,
                                         _LightTextureB0, s3, _LightTexture0, s4, toLight);
    float3 light = globals._LightColor.rgb * (max(dot(normal, toLight), 0.0) * attenuation) *
                   _CameraGBufferTexture0.sample(s1, uv).rgb;
    // A multiplying blend (destination colour, zero) adds exponents: an LDR
    // light buffer holds 2^-light.
    return globals._DstBlend == 0.0 ? exp2(-float4(light, 0.0)) : float4(light, 0.0);
}
