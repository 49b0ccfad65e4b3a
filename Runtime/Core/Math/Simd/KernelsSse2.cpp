// The kernels on SSE2 alone, with exact emulated fused multiply-adds.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Simd/FusedMultiplyAddSse2.h"
#include "Runtime/Core/Math/Simd/KernelTable.h"

#include <cstring>
#include <emmintrin.h>

namespace kavel_simd
{
namespace
{
inline __m128 FusedMulAdd(__m128 a, __m128 b, __m128 c)
{
    return FusedMultiplyAddSse2(a, b, c);
}

#include "Runtime/Core/Math/Simd/KernelBodies.inl"
} // namespace

constinit const MathKernelTable kMathKernelsSse2 = MakeKernelTable("SSE2");
} // namespace kavel_simd
