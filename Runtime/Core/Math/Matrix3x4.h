#pragma once

// Three rows and four columns of floats, held column by column: element
// (row, column) is m_Data[column * 3 + row].
struct Matrix3x4f
{
    float m_Data[12];

    float Get(int row, int column) const { return m_Data[column * 3 + row]; }
    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
};
static_assert(sizeof(Matrix3x4f) == 48);
