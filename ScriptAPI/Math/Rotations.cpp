/*
 * Implements the quaternion and matrix types of script code. Inversion, Euler conversion and the
 * building of a matrix from position, rotation and scale go to the engine through bindings, which
 * take records by address and fill a local result. Products, comparison, hashing, element access
 * and text are done here. Script angles are in degrees and the engine's in radians, so the
 * conversion happens on the way in and on the way out.
 */
#include "ScriptAPI/Math/Matrix4x4.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Math/MathBindings.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/TextFormatter.h"

#include <bit>

namespace KavelEngine
{
namespace
{
const float kRotationRadToDeg = std::bit_cast<float>(0x42652EE1u);   // 57.29578
const float kRotationDegToRad = std::bit_cast<float>(0x3C8EFA35u);   // 0.0174532924
// The wrap limits lie about 0.0057 degrees outside 0 and inside 360, so rounding noise around zero
// is not turned into nearly a full turn.
const float kRotationWrapLow = std::bit_cast<float>(0xBBBBBF2Fu);    // -0.005729578
const float kRotationWrapHigh = std::bit_cast<float>(0x43B3FF44u);   // 359.99426
const float kRotationInequality = std::bit_cast<float>(0x3F7FFFEFu); // 0.999999

float RotationWrapDegree(float degrees)
{
    // Shifts by one turn at most: -90 gives 270 and -0.001 stays, but -400 gives only -40.
    if (degrees < kRotationWrapLow)
        return degrees + 360.0f;
    if (degrees > kRotationWrapHigh)
        return degrees - 360.0f;
    return degrees;
}
} // namespace

// ---- Quaternion ------------------------------------------------------------------------------------------

void Quaternion::ctor(float x_, float y_, float z_, float w_)
{
    x = x_;
    y = y_;
    z = z_;
    w = w_;
}

Quaternion Quaternion::Inverse(Quaternion rotation)
{
    Quaternion result{};
    KV_BINDING(kvapi::QuaternionInverseBinding,
               "KavelEngine.Quaternion::INTERNAL_CALL_Inverse(KavelEngine.Quaternion&,KavelEngine.Quaternion&)")
    (&kvapi::ToBindingRecord<const Quaternionf>(rotation), &kvapi::ToBindingRecord<Quaternionf>(result));
    return result;
}

srt::String* Quaternion::ToString() const
{
    return kvapi::FormatValues("({0}, {1}, {2}, {3})", {srt::Box(x), srt::Box(y), srt::Box(z), srt::Box(w)});
}

Vector3 Quaternion::get_eulerAngles() const
{
    // Scaling comes before wrapping, since the wrap limits are in degrees.
    return WrapEulerDegrees(Internal_ToEulerRad(*this) * kRotationRadToDeg);
}

Quaternion Quaternion::Euler(float x, float y, float z)
{
    return Euler(Vector3{x, y, z});
}

Quaternion Quaternion::Euler(Vector3 euler)
{
    return Internal_FromEulerRad(euler * kRotationDegToRad);
}

Vector3 Quaternion::WrapEulerDegrees(Vector3 degrees)
{
    return {RotationWrapDegree(degrees.x), RotationWrapDegree(degrees.y), RotationWrapDegree(degrees.z)};
}

Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
{
    Vector3 result{};
    KV_BINDING(
        kvapi::QuaternionToEulerRadBinding,
        "KavelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(KavelEngine.Quaternion&,KavelEngine.Vector3&)")
    (&kvapi::ToBindingRecord<const Quaternionf>(rotation), &kvapi::ToBindingRecord<Vector3f>(result));
    return result;
}

Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    Quaternion result{};
    KV_BINDING(
        kvapi::QuaternionFromEulerRadBinding,
        "KavelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(KavelEngine.Vector3&,KavelEngine.Quaternion&)")
    (&kvapi::ToBindingRecord<const Vector3f>(euler), &kvapi::ToBindingRecord<Quaternionf>(result));
    return result;
}

int32_t Quaternion::GetHashCode() const
{
    // Shares Vector4's hash, so the member order x, y, z, w matters.
    return Vector4{x, y, z, w}.GetHashCode();
}

bool Quaternion::Equals(srt::Object* other) const
{
    // Compares components exactly, so a quaternion and its negation differ although they describe
    // the same rotation.
    return kvapi::EqualsBoxedFloats(*this, other);
}

Quaternion Quaternion::op_Multiply(Quaternion lhs, Quaternion rhs)
{
    // The Hamilton product, which depends on order: applied to a point, the result turns by rhs
    // first and then by lhs.
    return {lhs.w * rhs.x + lhs.x * rhs.w + lhs.y * rhs.z - lhs.z * rhs.y,
            lhs.w * rhs.y + lhs.y * rhs.w + lhs.z * rhs.x - lhs.x * rhs.z,
            lhs.w * rhs.z + lhs.z * rhs.w + lhs.x * rhs.y - lhs.y * rhs.x,
            lhs.w * rhs.w - lhs.x * rhs.x - lhs.y * rhs.y - lhs.z * rhs.z};
}

Vector3 Quaternion::op_Multiply(Quaternion q, Vector3 p)
{
    // Expands the quaternion into a rotation matrix, which assumes unit length; nothing is
    // normalized here. A quarter turn about z, (0, 0, 0.7071, 0.7071), takes (1, 0, 0) to about
    // (0, 1, 0).
    float x2 = q.x * 2.0f;
    float y2 = q.y * 2.0f;
    float z2 = q.z * 2.0f;
    return {(1.0f - (q.y * y2 + q.z * z2)) * p.x + (q.x * y2 - q.w * z2) * p.y + (q.x * z2 + q.w * y2) * p.z,
            (q.x * y2 + q.w * z2) * p.x + (1.0f - (q.x * x2 + q.z * z2)) * p.y + (q.y * z2 - q.w * x2) * p.z,
            (q.x * z2 - q.w * y2) * p.x + (q.y * z2 + q.w * x2) * p.y + (1.0f - (q.x * x2 + q.y * y2)) * p.z};
}

bool Quaternion::op_Inequality(Quaternion lhs, Quaternion rhs)
{
    // For unit quaternions this reports rotations more than roughly 0.16 degrees apart. A negated
    // copy has a dot product of -1 and counts as different; a NaN fails the comparison and does
    // not.
    return Dot(lhs, rhs) <= kRotationInequality;
}

// ---- Matrix4x4 -------------------------------------------------------------------------------------------

float Matrix4x4::get_Item(int32_t index) const
{
    return kvapi::FloatComponent(this, 16, index, "Invalid matrix index!");
}

void Matrix4x4::set_Item(int32_t index, float value)
{
    kvapi::SetFloatComponent(this, 16, index, value, "Invalid matrix index!");
}

int32_t Matrix4x4::GetHashCode() const
{
    // Each column is hashed as a Vector4, and the shifts in MixHashes make the order of the
    // columns count.
    return kvapi::MixHashes(GetColumn(0).GetHashCode(), GetColumn(1).GetHashCode(), GetColumn(2).GetHashCode(),
                            GetColumn(3).GetHashCode());
}

bool Matrix4x4::Equals(srt::Object* other) const
{
    return kvapi::EqualsBoxedFloats(*this, other);
}

Matrix4x4 Matrix4x4::Inverse(Matrix4x4 m)
{
    Matrix4x4 result{};
    KV_BINDING(kvapi::Matrix4x4InverseBinding,
               "KavelEngine.Matrix4x4::INTERNAL_CALL_Inverse(KavelEngine.Matrix4x4&,KavelEngine.Matrix4x4&)")
    (&kvapi::ToBindingRecord<const Matrix4x4f>(m), &kvapi::ToBindingRecord<Matrix4x4f>(result));
    return result;
}

Vector4 Matrix4x4::GetColumn(int32_t i) const
{
    // Each read is checked, so a column outside 0..3 raises.
    float x = get_Item(i * 4);
    float y = get_Item(i * 4 + 1);
    float z = get_Item(i * 4 + 2);
    float w = get_Item(i * 4 + 3);
    return {x, y, z, w};
}

void Matrix4x4::SetRow(int32_t i, Vector4 row)
{
    // Elements of a row lie four apart in storage: row 1 fills indexes 1, 5, 9 and 13. Pass i from
    // 0 to 3, as the check is on the storage index, not on the row.
    set_Item(i, row.x);
    set_Item(i + 4, row.y);
    set_Item(i + 8, row.z);
    set_Item(i + 12, row.w);
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const
{
    // Takes the point's fourth coordinate as 1 and ignores the bottom row, with no perspective
    // divide, so it suits matrices whose bottom row is 0, 0, 0, 1. Scale 2 with translation (5, 0,
    // 0) takes (1, 1, 1) to (7, 2, 2).
    return {m03 + (p.x * m00 + p.y * m01 + p.z * m02), m13 + (p.x * m10 + p.y * m11 + p.z * m12),
            m23 + (p.x * m20 + p.y * m21 + p.z * m22)};
}

Matrix4x4 Matrix4x4::get_identity()
{
    // Value initialization zeroes all elements, leaving only the diagonal to set.
    Matrix4x4 m{};
    m.m00 = 1.0f;
    m.m11 = 1.0f;
    m.m22 = 1.0f;
    m.m33 = 1.0f;
    return m;
}

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale)
{
    Matrix4x4 result{};
    KV_BINDING(kvapi::Matrix4x4TRSBinding,
               "KavelEngine.Matrix4x4::INTERNAL_CALL_TRS(KavelEngine.Vector3&,KavelEngine.Quaternion&,KavelEngine."
               "Vector3&,KavelEngine.Matrix4x4&)")
    (&kvapi::ToBindingRecord<const Vector3f>(position), &kvapi::ToBindingRecord<const Quaternionf>(rotation),
     &kvapi::ToBindingRecord<const Vector3f>(scale), &kvapi::ToBindingRecord<Matrix4x4f>(result));
    return result;
}

srt::String* Matrix4x4::ToString() const
{
    // Printed row by row although storage runs by column, so the values are listed by name: {1} is
    // m01, at storage index 4. Their order must follow the placeholders.
    return kvapi::FormatValues("{0}\t{1}\t{2}\t{3}\n{4}\t{5}\t{6}\t{7}\n{8}\t{9}\t{10}\t{11}\n{12}\t{13}\t{14}\t{15}\n",
                               {srt::Box(m00), srt::Box(m01), srt::Box(m02), srt::Box(m03), srt::Box(m10),
                                srt::Box(m11), srt::Box(m12), srt::Box(m13), srt::Box(m20), srt::Box(m21),
                                srt::Box(m22), srt::Box(m23), srt::Box(m30), srt::Box(m31), srt::Box(m32),
                                srt::Box(m33)});
}
} // namespace KavelEngine
