struct Globals
{
    float4 _ZBufferParams;
    float4x4 kavel_MatrixInvV;
    float4 _WorldSpaceCameraPos;
    float4 kavel_SpecCube0_HDR;
    float4 kavel_SpecCube0_BoxMin;
    float4 kavel_SpecCube0_BoxMax;
    float4 kavel_SpecCube1_ProbePosition;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]], constant Globals& globals [[buffer(0)]],
                            texture2d<float> _CameraDepthTexture [[texture(0)]],
                            texture2d<float> _CameraGBufferTexture1 [[texture(1)]],
                            texture2d<float> _CameraGBufferTexture2 [[texture(2)]],
                            texturecube<float> kavel_SpecCube0 [[texture(3)]], sampler s0 [[sampler(0)]],
                            sampler s1 [[sampler(1)]], sampler s2 [[sampler(2)]], sampler s3 [[sampler(3)]])
{
    float2 uv = ScreenUV(in);
    float3 worldPos = StoredWorldPosition(in, _CameraDepthTexture.sample(s0, uv).r, globals._ZBufferParams,
                                          globals.kavel_MatrixInvV);
    float3 normal = normalize(_CameraGBufferTexture2.sample(s2, uv).xyz * 2.0 - 1.0);
    float3 reflected = reflect(normalize(worldPos - globals._WorldSpaceCameraPos.xyz), normal);
    float4 cube = kavel_SpecCube0.sample(s3, reflected);
    // Decode values of 0 leave the stored colour as it is.
    float scale = globals.kavel_SpecCube0_HDR.x > 0.0 ? globals.kavel_SpecCube0_HDR.x : 1.0;
    // Full weight inside the box, fading to none over the blend distance.
    float3 outside = max(globals.kavel_SpecCube0_BoxMin.xyz - worldPos, worldPos - globals.kavel_SpecCube0_BoxMax.xyz);
    float beyond = max(max(outside.x, outside.y), outside.z);
    float weight = clamp(1.0 - beyond / globals.kavel_SpecCube1_ProbePosition.w, 0.0, 1.0);
    return float4(cube.rgb * scale * _CameraGBufferTexture1.sample(s1, uv).rgb, weight);
}
