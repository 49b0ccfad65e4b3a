// The kernels with the FMA instructions; called only when the CPU has them.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Simd/KernelTable.h"

#include <cstring>
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("fma")
#endif

namespace kavel_simd
{
namespace
{
inline __m128 FusedMulAdd(__m128 a, __m128 b, __m128 c)
{
    return _mm_fmadd_ps(a, b, c);
}

#include "Runtime/Core/Math/Simd/KernelBodies.inl"
} // namespace

constinit const MathKernelTable kMathKernelsFma = MakeKernelTable("FMA");
} // namespace kavel_simd

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
