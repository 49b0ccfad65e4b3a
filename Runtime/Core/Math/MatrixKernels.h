#pragma once

// Four-wide kernels over arrays of Matrix4x4f (column-major, 64 bytes each).
// Every input is read before any output is written, so outputs may alias
// inputs. The array kernels need count >= 1.

#include <xmmintrin.h>

struct Matrix4x4f;

// Four 16-byte moves, inline: the per-draw world matrix goes through it.
// (Matrix4x4f is standard layout, its 16 floats first.)
inline void CopyMatrix(const Matrix4x4f* source, Matrix4x4f* destination)
{
    const float* s = reinterpret_cast<const float*>(source);
    const __m128 c0 = _mm_loadu_ps(s), c1 = _mm_loadu_ps(s + 4), c2 = _mm_loadu_ps(s + 8), c3 = _mm_loadu_ps(s + 12);
    float* d = reinterpret_cast<float*>(destination);
    _mm_storeu_ps(d, c0);
    _mm_storeu_ps(d + 4, c1);
    _mm_storeu_ps(d + 8, c2);
    _mm_storeu_ps(d + 12, c3);
}
void TransposeMatrix4x4(const Matrix4x4f* in, Matrix4x4f* out);
// out = a·b. Column j = fma(a.col3, b[j][3], fma(a.col2, b[j][2], fma(a.col1, b[j][1], a.col0·b[j][0]))).
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i]·b[i].
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
// out[i] = (base·a[i])·b[i]; out may be a.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                    int count);
