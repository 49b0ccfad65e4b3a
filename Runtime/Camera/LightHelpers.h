#pragma once

#include "Runtime/Core/Math/Vector4.h"

#include <cstdint>

struct LightData;

// What a light's render mode adds to its importance: 0 automatic, 1000
// important, -1000 not important.
float GetRenderModeImportanceBias(int32_t renderMode);
// The attenuation of a point or spot light at squared normalised distance x
// (squared distance over squared range): 1/(1 + 25x), fading linearly to 0
// between x = 0.64 and 1, and 0 beyond. The built-in attenuation texture is
// filled from it.
float LightAttenuationCurve(float x);
// 1/(1 + 25 d²/r²) for four squared distances and squared ranges at once.
Vector4f LightAttenuation4(const Vector4f& squaredDistances, const Vector4f& squaredRanges);
// A point light needs a range of at least 1e-8, a spot light a range and
// spot angle of at least 0.001; directional and area lights always pass.
bool IsLightRenderable(const LightData& light);
