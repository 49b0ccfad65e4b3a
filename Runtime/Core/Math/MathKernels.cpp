/*
 * Gives the rest of the program plain functions for matrix, vertex, sprite and skinning work and
 * forwards them to one of two kernel tables. An atomic pointer names the active table: it starts
 * at the SSE2 one and is switched to the FMA one during static initialization if the processor
 * supports it. The forwarding functions load that pointer on every call and pick a fixed or
 * checked slot. Only the single matrix transpose is computed here directly.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/MatrixKernels.h"
#include "Runtime/Core/Math/Simd/KernelTable.h"
#include "Runtime/Core/Math/VertexKernels.h"

#include <atomic>
#include <emmintrin.h>

namespace kavel_simd
{
// The processor data is initialized explicitly before the query because this is called during
// static initialization, where relying on the order of other startup code would be fragile.
bool CpuHasFma()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma");
}

namespace
{
// Both tables give the same bits, so a call made before the choice below (from
// another static initializer) is merely slower, never different.
constinit std::atomic<const MathKernelTable*> s_ActiveKernels{&kMathKernelsSse2};

// The bool exists only to run the lambda at startup; its value carries no information. The pointer
// itself is constant-initialized, so it already names a table when other static initializers run.
const bool s_KernelsChosen = []
{
    if (CpuHasFma())
        s_ActiveKernels.store(&kMathKernelsFma, std::memory_order_relaxed);
    return true;
}();
} // namespace

const MathKernelTable& GetActiveMathKernels()
{
    // A concurrent caller sees either the starting pointer or the stored one, never a mixture, and
    // the pointer is not null in either case.
    return *s_ActiveKernels.load(std::memory_order_relaxed);
}
} // namespace kavel_simd

using kavel_simd::GetActiveMathKernels;

// All four columns are in registers before the first store, so in and out may be the same matrix.
// The unaligned loads and stores put no 16-byte alignment demand on either one.
void TransposeMatrix4x4(const Matrix4x4f* in, Matrix4x4f* out)
{
    const float* s = in->m_Data;
    __m128 c0 = _mm_loadu_ps(s), c1 = _mm_loadu_ps(s + 4), c2 = _mm_loadu_ps(s + 8), c3 = _mm_loadu_ps(s + 12);
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    float* d = out->m_Data;
    _mm_storeu_ps(d, c0);
    _mm_storeu_ps(d + 4, c1);
    _mm_storeu_ps(d + 8, c2);
    _mm_storeu_ps(d + 12, c3);
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    GetActiveMathKernels().multiplyMatrices4x4(a, b, out);
}

void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    GetActiveMathKernels().multiplyMatrixArray4x4(a, b, out, count);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                    int count)
{
    GetActiveMathKernels().multiplyMatrixArrayWithBase4x4(base, a, b, out, count);
}

// Both indices are checked against the table's extents before use, and an out-of-range pair gives
// null, so callers must test the result before calling it. The pointer belongs to the table active
// at this moment: a caller that keeps it stays with that kernel even if the active table changes
// afterwards.
TransformVerticesStridedFunc GetTransformVerticesStrided(int row, int column)
{
    if (row < 0 || row >= kTransformVerticesRowCount || column < 0 || column >= kTransformVerticesExtraColumns)
        return nullptr;
    return GetActiveMathKernels().transformVerticesStrided[row][column];
}

void TransformSpriteVertices(const void* source, const void* sourceEnd, const Matrix4x4f& matrix, void* destination,
                             uint32_t color)
{
    // The three sprite functions differ only in the slot they use, 0, 1 or 2, so this numbering
    // must agree with the order in which both tables are filled.
    GetActiveMathKernels().transformSpriteVertices[0](source, sourceEnd, matrix, destination, color);
}

void TransformSpriteVerticesN(const void* source, const void* sourceEnd, const Matrix4x4f& matrix, void* destination,
                              uint32_t color)
{
    GetActiveMathKernels().transformSpriteVertices[1](source, sourceEnd, matrix, destination, color);
}

void TransformSpriteVerticesNT(const void* source, const void* sourceEnd, const Matrix4x4f& matrix, void* destination,
                               uint32_t color)
{
    GetActiveMathKernels().transformSpriteVertices[2](source, sourceEnd, matrix, destination, color);
}

// Defines one skinning function per table slot. The first index is 0, 1 or 2 for the names with 1,
// 2 or 4 bones, not the bone count itself; the second is 0, 1 or 2 for the suffixes P, PN and PNT.
// SkinVertices4BonesPN therefore uses skinVertices[2][1].
#define KAVEL_SKIN_ENTRY(name, bonesSlot, channelSlot)                                                                 \
    void name(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,              \
              void* destination)                                                                                       \
    {                                                                                                                  \
        GetActiveMathKernels().skinVertices[bonesSlot][channelSlot](bones, source, sourceEnd, influences,              \
                                                                    destination);                                      \
    }

KAVEL_SKIN_ENTRY(SkinVertices1BoneP, 0, 0)
KAVEL_SKIN_ENTRY(SkinVertices1BonePN, 0, 1)
KAVEL_SKIN_ENTRY(SkinVertices1BonePNT, 0, 2)
KAVEL_SKIN_ENTRY(SkinVertices2BonesP, 1, 0)
KAVEL_SKIN_ENTRY(SkinVertices2BonesPN, 1, 1)
KAVEL_SKIN_ENTRY(SkinVertices2BonesPNT, 1, 2)
KAVEL_SKIN_ENTRY(SkinVertices4BonesP, 2, 0)
KAVEL_SKIN_ENTRY(SkinVertices4BonesPN, 2, 1)
KAVEL_SKIN_ENTRY(SkinVertices4BonesPNT, 2, 2)
#undef KAVEL_SKIN_ENTRY
