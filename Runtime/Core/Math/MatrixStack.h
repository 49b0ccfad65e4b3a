#pragma once

#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstdint>

// A fixed stack of saved matrices behind the immediate-mode push and pop
// (one each for the world, view and projection matrices). A push saves the
// caller's current matrix; after the matching pop, GetMatrix answers it, so
// at most 15 pushes nest.
class MatrixStack
{
public:
    static constexpr int kMaxDepth = 16;

    MatrixStack();

    // Depth 1 with the identity in slot 0.
    void Reset();
    // Stores the matrix in slot depth - 1 and deepens the stack; at full depth
    // logs an error and changes nothing.
    void Push(const Matrix4x4f& matrix);
    // At depth 1 logs an error and changes nothing.
    void Pop();
    // Slot depth - 1.
    const Matrix4x4f& GetMatrix() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kMaxDepth];
    int32_t m_Depth;
};
