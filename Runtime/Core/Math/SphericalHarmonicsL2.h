#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"

#include <type_traits>

// Second-order spherical harmonics: floats 0-8 red, 9-17 green, 18-26 blue,
// each channel in band order (1 + 3 + 5 coefficients).
struct SphericalHarmonicsL2
{
    enum
    {
        kCoefficientCount = 9,
        kColorChannels = 3,
        kFloatCount = kCoefficientCount * kColorChannels,
    };

    float sh[kFloatCount];

    float& GetCoefficient(int channel, int index) { return sh[channel * kCoefficientCount + index]; }
    float GetCoefficient(int channel, int index) const { return sh[channel * kCoefficientCount + index]; }

    void SetZero();
    void Add(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Adds to the band-0 coefficient of each channel, unscaled.
    void AddAmbient(const ColorRGBA& color);
    // The direction is used as given, not normalised.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBA& color);
};
static_assert(sizeof(SphericalHarmonicsL2) == 108 && std::is_standard_layout_v<SphericalHarmonicsL2>);
