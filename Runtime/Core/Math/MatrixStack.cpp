#include "Runtime/Core/Math/MatrixStack.h"

#include "Runtime/Core/Logging/LogAssert.h"

MatrixStack::MatrixStack()
{
    // Every slot starts as the identity, so GetMatrix above the last push never
    // reads an unset matrix.
    for (Matrix4x4f& m : m_Matrices)
        m.SetIdentity();
    m_Depth = 1;
}

void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Matrices[0].SetIdentity();
}

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Depth >= kMaxDepth)
    {
        LogMessage("Matrix stack full depth reached", 0, "", __LINE__, kLogModeError);
        return;
    }
    m_Matrices[m_Depth - 1] = matrix;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        LogMessage("Matrix stack empty", 0, "", __LINE__, kLogModeError);
        return;
    }
    --m_Depth;
}
