#pragma once

// The kernels exist twice with bit-identical results: once on SSE2 alone
// (fused multiply-adds emulated exactly) and once with the FMA instructions.
// The public entry points call the active table; tests run both.

#include "Runtime/Core/Math/VertexKernels.h"

struct Matrix4x4f;

namespace kavel_simd
{
using SpriteVerticesFunc = void (*)(const void* source, const void* sourceEnd, const Matrix4x4f& matrix,
                                    void* destination, uint32_t color);

struct MathKernelTable
{
    const char* name;
    void (*multiplyMatrices4x4)(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
    void (*multiplyMatrixArray4x4)(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
    void (*multiplyMatrixArrayWithBase4x4)(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                           Matrix4x4f* out, int count);
    TransformVerticesStridedFunc transformVerticesStrided[kTransformVerticesRowCount][kTransformVerticesExtraColumns];
    SpriteVerticesFunc transformSpriteVertices[3]; // plain, N, NT
    SkinVerticesFunc skinVertices[3][3];           // [1, 2, 4 bones][P, PN, PNT]
};

extern const MathKernelTable kMathKernelsSse2;
extern const MathKernelTable kMathKernelsFma;

bool CpuHasFma();
// The FMA table when the CPU has FMA, else the SSE2 one.
const MathKernelTable& GetActiveMathKernels();
} // namespace kavel_simd
