/*
 * Declares the 4x4 matrix record of script code, whose elements can be reached by name, by storage
 * index or by row and column.
 */
#pragma once

#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector4.h"

namespace KavelEngine
{
// Crosses to the engine as sixteen floats, column by column; element (row,
// column) is at storage index row + 4 * column. No operators.
struct Matrix4x4
{
    KV_CLASS(Matrix4x4);
    // The declaration order is the storage order that the index accessors rely on, so members must
    // not be rearranged.
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;

    // Row 1, column 2 becomes index 9, which is m12.
    float get_Item(int32_t row, int32_t column) const { return get_Item(row + column * 4); }
    void set_Item(int32_t row, int32_t column, float value) { set_Item(row + column * 4, value); }
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    int32_t GetHashCode() const;
    bool Equals(srt::Object* other) const;
    static Matrix4x4 Inverse(Matrix4x4 m);
    Matrix4x4 get_inverse() const { return Inverse(*this); }
    Vector4 GetColumn(int32_t i) const;
    void SetRow(int32_t i, Vector4 row);
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    static Matrix4x4 get_identity();
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    srt::String* ToString() const;
};
// Sixteen floats without padding: Equals derives its float count from this size.
static_assert(sizeof(Matrix4x4) == 64);

bool operator==(const Matrix4x4&, const Matrix4x4&) = delete;
bool operator!=(const Matrix4x4&, const Matrix4x4&) = delete;
} // namespace KavelEngine
