/*
 * Accumulates ambient and directional light into one set of coefficients. Apart from SetZero, the
 * methods add to what is already there, so a new object must be zeroed or filled before the first
 * of them runs.
 */
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"

void SphericalHarmonicsL2::SetZero()
{
    for (float& f : sh)
        f = 0.0f;
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

// Touches only floats 0, 9 and 18, the constant term of each channel, so the light is the same
// from every direction.
void SphericalHarmonicsL2::AddAmbient(const ColorRGBA& color)
{
    for (int ch = 0; ch < kColorChannels; ++ch)
        GetCoefficient(ch, 0) += color[ch];
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& d, const ColorRGBA& color)
{
    // Basis constants B and the convolution constants K of the clamped cosine.
    static const float kBasis[kCoefficientCount] = {0.282094806f, 0.488602519f, 0.488602519f, 0.488602519f, 1.09254849f,
                                                    1.09254849f,  0.946174681f, 1.09254849f,  0.546274245f};
    static const float kConvolution[kCoefficientCount] = {0.282094777f,  -0.325734973f, 0.325734973f,
                                                          -0.325734973f, 0.273137093f,  -0.273137093f,
                                                          0.0788478926f, -0.273137093f, 0.136568546f};
    // The order must match both tables. Each minus sign here meets a negative convolution
    // constant, so the two cancel: d = (0, 0, 1) adds about 0.4706 times the colour at index 2 and
    // 0.2353 at index 0.
    const float polynomial[kCoefficientCount] = {
        1.0f, -d.y, d.z, -d.x, d.x * d.y, -d.y * d.z, d.z * d.z - 1.0f / 3.0f, -d.x * d.z, d.x * d.x - d.y * d.y,
    };

    // 16π/17 as a float: the light's normalisation.
    const float kNormalization = 2.956793f;
    for (int ch = 0; ch < kColorChannels; ++ch)
    {
        const float k = color[ch] * kNormalization;
        // Float products depend on their grouping, so moving the brackets can change the last bits
        // of the result.
        for (int i = 0; i < kCoefficientCount; ++i)
            GetCoefficient(ch, i) += ((kBasis[i] * polynomial[i]) * kConvolution[i]) * k;
    }
}
