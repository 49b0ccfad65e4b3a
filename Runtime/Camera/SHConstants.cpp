/*
 * Packs nine spherical-harmonics coefficients per colour channel into seven shader vectors. The
 * direct and unbatched setters share one packing routine, while SHConstantState remembers the last
 * set sent and skips identical ones. Its Init must run before Upload, which uses the stored batch
 * renderer.
 */
#include "Runtime/Camera/SHConstants.h"

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstring>

void PackSHConstants(const SphericalHarmonicsL2& coefficients, Vector4f out[kSHConstantCount])
{
    for (int channel = 0; channel < SphericalHarmonicsL2::kColorChannels; ++channel)
    {
        const float* c = coefficients.sh + channel * SphericalHarmonicsL2::kCoefficientCount;
        // The c6 term is c6 * (3z² - 1), so its constant part folds into w here: c0 = 1 and c6 =
        // 0.2 give 0.8, with 0.6 in the second vector.
        out[channel] = Vector4f(c[3], c[1], c[2], c[0] - c[6]);
        out[3 + channel] = Vector4f(c[4], c[5], 3.0f * c[6], c[7]);
    }
    out[6] = Vector4f(coefficients.GetCoefficient(0, 8), coefficients.GetCoefficient(1, 8),
                      coefficients.GetCoefficient(2, 8), 1.0f);
}

void SetSHConstantsDirect(BuiltinShaderValues& builtins, const SphericalHarmonicsL2& coefficients)
{
    PackSHConstants(coefficients, builtins.vectors + kBuiltinVectorSHAr);
}

void SetSHConstantsUnbatched(BatchRenderer& batchRenderer, const SphericalHarmonicsL2& coefficients)
{
    Vector4f vectors[kSHConstantCount];
    PackSHConstants(coefficients, vectors);
    batchRenderer.ReservePerObjectProperties(kSHConstantCount);
    for (int32_t i = 0; i < kSHConstantCount; ++i)
        batchRenderer.SetPerObjectVector(kBuiltinVectorSHAr + i, vectors[i]);
}

void SHConstantState::Init(BatchRenderer& batch, void* ownerData)
{
    batchRenderer = &batch;
    owner = ownerData;
    current.SetZero();
    lastUploaded.SetZero();
    // Brings the device in line with the zeroed lastUploaded, so a first Upload of zeros can be
    // skipped.
    SetSHConstantsDirect(batch.GetBuiltinValues(), current);
}

void SHConstantState::Upload(const SphericalHarmonicsL2& coefficients)
{
    current = coefficients;
    if (std::memcmp(&coefficients, &lastUploaded, sizeof coefficients) == 0)
        return;
    lastUploaded = coefficients;
    batchRenderer->SetSHConstants(coefficients);
}
