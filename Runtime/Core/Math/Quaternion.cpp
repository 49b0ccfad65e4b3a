/*
 * Converts rotations between quaternions, matrices and Euler angles, and blends or chains
 * quaternions. The formulas expect unit quaternions. Going from a matrix ends with a
 * normalisation, and a look rotation is built as a matrix first and then takes that same path. The
 * two Euler functions undo each other, up to equivalent angles, only when given the same order,
 * since the order picks both the product on the way in and the extraction formulas on the way out.
 */
#include "Runtime/Core/Math/Quaternion.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <algorithm>

// Column c is the image of axis c. A quarter turn about z, (0, 0, 0.7071, 0.7071), gives column 0
// = (0, 1, 0), so x turns to y. A q that is not of unit length gives, in general, a matrix that is
// not a rotation.
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out.Get(0, 0) = 1.0f - 2.0f * (y * y + z * z);
    out.Get(1, 0) = 2.0f * (x * y + w * z);
    out.Get(2, 0) = 2.0f * (x * z - w * y);
    out.Get(3, 0) = 0.0f;
    out.Get(0, 1) = 2.0f * (x * y - w * z);
    out.Get(1, 1) = 1.0f - 2.0f * (x * x + z * z);
    out.Get(2, 1) = 2.0f * (y * z + w * x);
    out.Get(3, 1) = 0.0f;
    out.Get(0, 2) = 2.0f * (x * z + w * y);
    out.Get(1, 2) = 2.0f * (y * z - w * x);
    out.Get(2, 2) = 1.0f - 2.0f * (x * x + y * y);
    out.Get(3, 2) = 0.0f;
    out.Get(0, 3) = 0.0f;
    out.Get(1, 3) = 0.0f;
    out.Get(2, 3) = 0.0f;
    out.Get(3, 3) = 1.0f;
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& out)
{
    // For a rotation matrix the trace is 4w² - 1, so s below is 2w, and differences such as m21 -
    // m12 = 4wx give x after multiplying by 0.5 / s. The identity has trace 3, s = 2 and w = 1.
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f);
        out.w = s * 0.5f;
        const float f = 0.5f / s;
        out.x = (m.Get(2, 1) - m.Get(1, 2)) * f;
        out.y = (m.Get(0, 2) - m.Get(2, 0)) * f;
        out.z = (m.Get(1, 0) - m.Get(0, 1)) * f;
    }
    else
    {
        // Build from the largest diagonal element to keep s away from zero.
        static const int kNext[3] = {1, 2, 0};
        int i = m.Get(0, 0) < m.Get(1, 1) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        // j and k follow i cyclically (0, 1, 2, 0), which gives the difference for w the right
        // sign for any i.
        const int j = kNext[i];
        const int k = kNext[j];
        // Here s is twice component i. With trace <= 0, w² is at most 1/4, so the largest of x²,
        // y², z² is at least 1/4 and s at least 1. A half turn about x, diagonal (1, -1, -1),
        // gives s = 2 and x = 1.
        const float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        out[i] = s * 0.5f;
        const float f = 0.5f / s;
        out.w = (m.Get(k, j) - m.Get(j, k)) * f;
        out[j] = (m.Get(j, i) + m.Get(i, j)) * f;
        out[k] = (m.Get(k, i) + m.Get(i, k)) * f;
    }
    // Removes the small length error left by rounding or by a matrix that has drifted slightly
    // from orthonormal.
    out = Normalize(out);
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& out)
{
    // The matrix is only an intermediate; out is first written after the basis has been accepted.
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, m))
        return false;
    MatrixToQuaternion(m, out);
    return true;
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    // Take the shorter arc.
    float d = Dot(q1, q2);
    // q and -q are the same rotation, so flipping the sign of q2 when the dot product is negative
    // changes the path and not the end orientation. At t = 1 the result may therefore be -q2.
    Quaternionf to = q2;
    if (d < 0.0f)
    {
        d = -d;
        to = -q2;
    }
    if (d < 0.95f)
    {
        // d lies in 0..0.95 here, so acos is defined and sin(angle) is at least about 0.31. The
        // angle is half the rotation between the inputs: from the identity to 90 degrees about z
        // it is 45 degrees, and t = 0.5 weights both by 0.3827 / 0.7071 = 0.541, giving the 45
        // degree turn.
        const float angle = std::acos(d);
        const float scale1 = std::sin((1.0f - t) * angle);
        const float scale2 = std::sin(t * angle);
        return (q1 * scale1 + to * scale2) / std::sin(angle);
    }
    // Nearly parallel: the sines lose precision, a normalised lerp does not.
    return Normalize(q1 + (to - q1) * t);
}

void MultiplyQuaternions(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c, Quaternionf& out)
{
    // The product is complete before it is assigned, so out may be one of the inputs. As a
    // rotation, c acts first.
    out = (a * b) * c;
}

Quaternionf EulerToQuaternion(const Vector3f& angles, RotationOrder order)
{
    // A turn by an angle has the sine and cosine of half of it as its parts. In the products below
    // the axis that acts first stands rightmost, so OrderXYZ ends in qx.
    const Quaternionf qx(std::sin(angles.x * 0.5f), 0.0f, 0.0f, std::cos(angles.x * 0.5f));
    const Quaternionf qy(0.0f, std::sin(angles.y * 0.5f), 0.0f, std::cos(angles.y * 0.5f));
    const Quaternionf qz(0.0f, 0.0f, std::sin(angles.z * 0.5f), std::cos(angles.z * 0.5f));
    switch (order)
    {
    case OrderXYZ:
        return (qz * qy) * qx;
    case OrderXZY:
        return (qy * qz) * qx;
    case OrderYZX:
        return (qx * qz) * qy;
    case OrderYXZ:
        return (qz * qx) * qy;
    case OrderZXY:
        return (qy * qx) * qz;
    case OrderZYX:
        return (qx * qy) * qz;
    default:
        return Quaternionf::Identity();
    }
}

namespace
{
// The ten products every row of the conversion table draws on.
struct QuaternionProducts
{
    // The field order matters: QuaternionToEuler fills the struct by position.
    float xx, xy, xz, xw, yy, yz, yw, zz, zw, ww;
};

float ArcSine(float sign, float s)
{
    // s is half the sine of the angle, hence the doubling. Rounding can push 2s just past 1, where
    // asin would return NaN, so it is clamped first.
    return float(sign * std::asin(std::clamp(2.0 * double(s), -1.0, 1.0)));
}

// One row per order: the middle axis is an arc sine, the outer two atan2. In
// gimbal lock the axis applied first gets 0 and the last takes the whole
// remaining rotation.
Vector3f ConvertToEuler(const QuaternionProducts& p, RotationOrder order)
{
    // Compared with the half sine, so the lock case starts at a sine of 0.999998, about 0.11
    // degrees short of 90. Nearer than that, both arguments of the ordinary atan2 calls approach
    // zero and the outer angles lose their meaning.
    const float kGimbalThreshold = 0.499999f;
    switch (order)
    {
    case OrderXYZ:
    {
        // Half of matrix element (2, 0), which is -sin(y) for this order; the other cases use the
        // element that holds their own middle axis, with the matching sign.
        const float s = p.xz - p.yw;
        const float y = ArcSine(-1.0f, s);
        if (std::fabs(s) >= kGimbalThreshold)
        {
            const float a = p.yz + p.xw, b = p.xw - p.yz, c = p.xz + p.yw;
            // At y = 90 degrees only the difference z - x is determined and at -90 only the sum,
            // and this atan2 returns it as z.
            return Vector3f(0.0f, y, std::atan2(s * b + a * c, a * b - s * c));
        }
        // Both arguments are matrix elements, (2, 1) over (2, 2) for x and (1, 0) over (0, 0) for
        // z, each carrying the same factor cos(y), which cancels in the quotient.
        return Vector3f(std::atan2(2.0f * (p.yz + p.xw), p.ww - p.xx - p.yy + p.zz), y,
                        std::atan2(2.0f * (p.xy + p.zw), p.ww + p.xx - p.yy - p.zz));
    }
    case OrderXZY:
    {
        const float s = p.xy + p.zw;
        const float z = ArcSine(1.0f, s);
        if (std::fabs(s) >= kGimbalThreshold)
        {
            const float a = p.xw - p.yz, b = p.yz + p.xw, c = p.xy - p.zw;
            return Vector3f(0.0f, std::atan2(s * b + a * c, a * b - s * c), z);
        }
        return Vector3f(std::atan2(2.0f * (p.xw - p.yz), p.ww - p.xx + p.yy - p.zz),
                        std::atan2(2.0f * (p.yw - p.xz), p.ww + p.xx - p.yy - p.zz), z);
    }
    case OrderYZX:
    {
        const float s = p.xy - p.zw;
        const float z = ArcSine(-1.0f, s);
        if (std::fabs(s) >= kGimbalThreshold)
        {
            const float a = p.xz + p.yw, b = p.yw - p.xz, c = p.xy + p.zw;
            return Vector3f(std::atan2(s * b + a * c, a * b - s * c), 0.0f, z);
        }
        return Vector3f(std::atan2(2.0f * (p.yz + p.xw), p.ww - p.xx + p.yy - p.zz),
                        std::atan2(2.0f * (p.xz + p.yw), p.ww + p.xx - p.yy - p.zz), z);
    }
    case OrderYXZ:
    {
        const float s = p.yz + p.xw;
        const float x = ArcSine(1.0f, s);
        if (std::fabs(s) >= kGimbalThreshold)
        {
            const float a = p.yw - p.xz, b = p.xz + p.yw, c = p.yz - p.xw;
            return Vector3f(x, 0.0f, std::atan2(s * b + a * c, a * b - s * c));
        }
        return Vector3f(x, std::atan2(2.0f * (p.yw - p.xz), p.ww - p.xx - p.yy + p.zz),
                        std::atan2(2.0f * (p.zw - p.xy), p.ww - p.xx + p.yy - p.zz));
    }
    case OrderZXY:
    {
        const float s = p.yz - p.xw;
        const float x = ArcSine(-1.0f, s);
        if (std::fabs(s) >= kGimbalThreshold)
        {
            // Same idea as the other lock cases, but the half sine enters as c = -s, so s itself
            // is absent from the formula.
            const float a = p.xy + p.zw, b = p.yz + p.xw, c = p.xw - p.yz, d = p.xy - p.zw;
            return Vector3f(x, std::atan2(a * b + c * d, c * b - a * d), 0.0f);
        }
        // For a quarter turn about y, (0, 0.7071, 0, 0.7071), the arguments for y are 1 and 0,
        // which gives 90 degrees, while x and z come out as 0.
        return Vector3f(x, std::atan2(2.0f * (p.xz + p.yw), p.ww - p.xx - p.yy + p.zz),
                        std::atan2(2.0f * (p.xy + p.zw), p.ww - p.xx + p.yy - p.zz));
    }
    case OrderZYX:
    {
        const float s = p.xz + p.yw;
        const float y = ArcSine(1.0f, s);
        if (std::fabs(s) >= kGimbalThreshold)
        {
            const float a = p.zw - p.xy, b = p.xy + p.zw, c = p.xz - p.yw;
            return Vector3f(std::atan2(s * b + a * c, a * b - s * c), y, 0.0f);
        }
        return Vector3f(std::atan2(2.0f * (p.xw - p.yz), p.ww - p.xx - p.yy + p.zz), y,
                        std::atan2(2.0f * (p.zw - p.xy), p.ww + p.xx - p.yy - p.zz));
    }
    default:
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
}
} // namespace

Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order)
{
    const QuaternionProducts p{q.x * q.x, q.x * q.y, q.x * q.z, q.x * q.w, q.y * q.y,
                               q.y * q.z, q.y * q.w, q.z * q.z, q.z * q.w, q.w * q.w};
    return ConvertToEuler(p, order);
}
