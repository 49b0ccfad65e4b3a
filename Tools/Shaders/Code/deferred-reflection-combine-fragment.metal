struct Globals
{
    float _DstBlend;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]], constant Globals& globals [[buffer(0)]],
                            texture2d<float> _CameraReflectionsTexture [[texture(0)]], sampler s0 [[sampler(0)]])
{
    float3 reflection = _CameraReflectionsTexture.sample(s0, ScreenUV(in)).rgb;
    // A multiplying blend (destination colour, zero) adds exponents: an LDR
    // light buffer holds 2^-light.
    return globals._DstBlend == 0.0 ? exp2(-float4(reflection, 0.0)) : float4(reflection, 0.0);
}
