#pragma once

// Four-wide kernels over arrays of Matrix4x4f (column-major, 64 bytes each).
// Every input is read before any output is written, so outputs may alias
// inputs. The array kernels need count >= 1.

struct Matrix4x4f;

void CopyMatrix(const Matrix4x4f* source, Matrix4x4f* destination);
void TransposeMatrix4x4(const Matrix4x4f* in, Matrix4x4f* out);
// out = a·b. Column j = fma(a.col3, b[j][3], fma(a.col2, b[j][2], fma(a.col1, b[j][1], a.col0·b[j][0]))).
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i]·b[i].
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
// out[i] = (base·a[i])·b[i]; out may be a.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                    int count);
