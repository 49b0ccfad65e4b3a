#pragma once

#include <cstdint>

class GLApi;

// Most uniform arrays that are compared with the program's cache before they
// are sent; longer ones are always sent.
constexpr int32_t kGLSLCachedUniformElements = 64;

// Sends a scalar or vector uniform outside any block (columns 1-4, count
// elements) unless the cached values equal the new ones bit for bit; the
// cache then holds the new values. Float parameters go as floats, every other
// base type as integers converted from the float values.
void SendGLSLUniformValues(GLApi& api, int32_t location, int32_t baseType, int32_t columns, int32_t count,
                           const float* values, float* cached);

// The upper-left 3 x 3 of each 4 x 4 matrix (column-major, 9 floats each).
void ReduceGLSLMatrices3x3(const float* matrices4x4, int32_t count, float* matrices3x3);
