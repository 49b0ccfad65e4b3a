#pragma once

// Second-order spherical harmonics as the seven built-in shader vectors
// "kavel_SHAr" to "kavel_SHC", and the per-job record that keeps unchanged
// coefficients from being sent again.

#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Core/Math/Vector4.h"

#include <cstdint>

class BatchRenderer;
struct BuiltinShaderValues;

// Built-in vector numbers of "kavel_SHAr" .. "kavel_SHC", in that order.
constexpr int32_t kBuiltinVectorSHAr = 63;
constexpr int32_t kSHConstantCount = 7;

// Per channel: A = (c3, c1, c2, c0 - c6), B = (c4, c5, 3 c6, c7); the last
// vector holds the three c8 values and 1.
void PackSHConstants(const SphericalHarmonicsL2& coefficients, Vector4f out[kSHConstantCount]);
// Into the device's built-in values only.
void SetSHConstantsDirect(BuiltinShaderValues& builtins, const SphericalHarmonicsL2& coefficients);
// As per-object values of the batch renderer, without flushing its pending pairs.
void SetSHConstantsUnbatched(BatchRenderer& batchRenderer, const SphericalHarmonicsL2& coefficients);

struct SHConstantState
{
    SphericalHarmonicsL2 current;
    SphericalHarmonicsL2 lastUploaded;
    BatchRenderer* batchRenderer;
    void* owner; // kept for the loop that owns the state

    // Zeroes both sets and writes the zero constants to the device.
    void Init(BatchRenderer& batch, void* ownerData);
    // Sends the coefficients through the batch renderer only when one of the
    // 27 values differs bit for bit from the last ones sent.
    void Upload(const SphericalHarmonicsL2& coefficients);
};
