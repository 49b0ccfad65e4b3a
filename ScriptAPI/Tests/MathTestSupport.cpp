#include "ScriptAPI/Tests/MathTestSupport.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/MathBindings.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

namespace math_test
{
namespace
{
using namespace KavelEngine;

template <class T> T MathFakeNext(std::deque<T>& queue)
{
    // front on an empty deque is undefined, so a missing value is reported as a test failure and a
    // zero value lets the test run on.
    if (queue.empty())
    {
        ADD_FAILURE() << "a random draw with nothing queued";
        return T{};
    }
    T value = queue.front();
    queue.pop_front();
    return value;
}

uint32_t MathFakeNextWord()
{
    return MathFakeNext(QueuedWords());
}

float MathFakeDraw()
{
    return MathFakeNext(QueuedDraws());
}

// The draw weighs min, not max: a draw of 1 gives min and 0 gives max. For the range 0 to 10, a
// draw of 0.25 gives 7.5.
float MathFakeRange(float min, float max)
{
    float f = MathFakeDraw();
    return f * min + (1.0f - f) * max;
}

int32_t MathFakeRangeInt(int32_t min, int32_t max)
{
    // The bounds are noted before the early return, so a test sees them even when min equals max.
    // In that case no word is taken from the queue.
    LastRandomCalls().rangeIntMin = min;
    LastRandomCalls().rangeIntMax = max;
    if (min == max)
        return min;
    uint32_t word = MathFakeNextWord();
    // The max is excluded: for 2 to 5, word 7 gives 2 + 7 % 3 = 3. Unsigned arithmetic keeps the
    // width right even when max - min would overflow a signed int.
    if (min < max)
        return static_cast<int32_t>(static_cast<uint32_t>(min) +
                                    word % (static_cast<uint32_t>(max) - static_cast<uint32_t>(min)));
    // Reversed bounds count down from min, again without reaching max: for 5 to 2, word 7 gives 5
    // - 1 = 4.
    return static_cast<int32_t>(static_cast<uint32_t>(min) -
                                word % (static_cast<uint32_t>(min) - static_cast<uint32_t>(max)));
}

void MathFakeInsideUnitSphere(Vector3* out)
{
    // Must be read before the result is written, as it records whether the caller passed a zeroed
    // vector.
    LastRandomCalls().unitSphereTargetWasZero = out->x == 0.0f && out->y == 0.0f && out->z == 0.0f;
    // Takes three draws in a fixed order: height, angle, radius. Queued 0.5, 1, 1 give z = 0,
    // angle 0 and radius 1, so the point is (1, 0, 0).
    float z = 1.0f - 2.0f * MathFakeDraw();
    float angle = (1.0f - MathFakeDraw()) * 6.2831855f;
    // The cube root spreads points evenly through the volume, since volume grows with the cube of
    // the radius.
    float radius = std::pow(MathFakeDraw(), 0.33333334f);
    float ring = std::sqrt(1.0f - z * z);
    *out = {ring * std::cos(angle) * radius, ring * std::sin(angle) * radius, z * radius};
}

// Negating the vector part gives the inverse only for a quaternion of unit length; nothing is
// normalised here.
void MathFakeQuaternionInverse(Quaternion* q, Quaternion* out)
{
    *out = {-q->x, -q->y, -q->z, q->w};
}

// Quaternions hold the half angle: pi radians about axis 1 gives y = 1 and w = 0. Axis 0 is x, 1
// is y and any other value means z.
Quaternion MathFakeAxisRotation(int axis, float radians)
{
    float s = std::sin(radians * 0.5f);
    Quaternion q{0.0f, 0.0f, 0.0f, std::cos(radians * 0.5f)};
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = s;
    return q;
}

// Notes the incoming radians, then multiplies in the order y, x, z, so the z turn applies first.
// MathFakeToEulerRad takes rotations apart in the same order; the two must be changed together.
void MathFakeFromEulerRad(Vector3* euler, Quaternion* out)
{
    LastEulerCalls().fromRadians[0] = euler->x;
    LastEulerCalls().fromRadians[1] = euler->y;
    LastEulerCalls().fromRadians[2] = euler->z;
    *out = MathFakeAxisRotation(1, euler->y) * MathFakeAxisRotation(0, euler->x) * MathFakeAxisRotation(2, euler->z);
}

// Rotation matrix elements of a unit quaternion, as (row, column).
void MathFakeRotationMatrix(const Quaternion& q, float m[3][3])
{
    float x = q.x, y = q.y, z = q.z, w = q.w;
    m[0][0] = 1 - 2 * (y * y + z * z);
    m[0][1] = 2 * (x * y - w * z);
    m[0][2] = 2 * (x * z + w * y);
    m[1][0] = 2 * (x * y + w * z);
    m[1][1] = 1 - 2 * (x * x + z * z);
    m[1][2] = 2 * (y * z - w * x);
    m[2][0] = 2 * (x * z - w * y);
    m[2][1] = 2 * (y * z + w * x);
    m[2][2] = 1 - 2 * (x * x + y * y);
}

void MathFakeToEulerRad(Quaternion* rotation, Vector3* out)
{
    Quaternion q = *rotation;
    float length = std::sqrt(Quaternion::Dot(q, q));
    // A quaternion of nearly no length has no direction to normalise, so it counts as no rotation
    // and the division below is avoided.
    if (length < 1e-5f)
        q = Quaternion::get_identity();
    else
        q = {q.x / length, q.y / length, q.z / length, q.w / length};
    float m[3][3];
    // The matrix formula needs the unit length made above. The sine of x is then clamped to -1..1,
    // because rounding slightly past 1 would make asin return NaN.
    MathFakeRotationMatrix(q, m);
    // R = Ry * Rx * Rz: m12 = -sin(x).
    float sx = std::fmax(-1.0f, std::fmin(1.0f, -m[1][2]));
    *out = {std::asin(sx), std::atan2(m[0][2], m[2][2]), std::atan2(m[1][0], m[1][1])};
}

// Gauss-Jordan elimination on the input with the identity beside it: once the left half is the
// identity, the right half is the inverse. The input is copied in full before the output is
// written.
void MathFakeMatrixInverse(Matrix4x4* in, Matrix4x4* out)
{
    double a[4][8] = {};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            a[r][c] = in->get_Item(r, c);
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col)
    {
        // Picks the row with the largest value in this column, which avoids dividing by zero or by
        // a needlessly small number.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // No usable pivot means the matrix is singular; the result is then all zeros.
        if (a[pivot][col] == 0.0)
        {
            *out = Matrix4x4{};
            return;
        }
        std::swap(a[pivot], a[col]);
        // Copied first, because the loop divides a[col][col] itself and would otherwise change the
        // divisor midway.
        double scale = a[col][col];
        for (double& v : a[col])
            v /= scale;
        // Clears the column in the rows above as well as below, so no back substitution is needed
        // afterwards.
        for (int r = 0; r < 4; ++r)
            if (r != col)
            {
                double f = a[r][col];
                for (int c = 0; c < 8; ++c)
                    a[r][c] -= f * a[col][c];
            }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out->set_Item(r, c, static_cast<float>(a[r][c + 4]));
}

// Scales column c of the rotation by s[c], so scale applies before rotation, and puts the position
// in the last column. The rotation is expected to have unit length. Zeroing the matrix first
// leaves the bottom row as 0, 0, 0, 1.
void MathFakeTRS(Vector3* position, Quaternion* rotation, Vector3* scale, Matrix4x4* out)
{
    float m[3][3];
    MathFakeRotationMatrix(*rotation, m);
    const float s[3] = {scale->x, scale->y, scale->z};
    *out = Matrix4x4{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out->set_Item(r, c, m[r][c] * s[c]);
    out->m03 = position->x;
    out->m13 = position->y;
    out->m23 = position->z;
    out->m33 = 1.0f;
}

bool MathFakeBoundsContains(Bounds* box, Vector3* p)
{
    Vector3 lo = box->get_min();
    Vector3 hi = box->get_max();
    // Points exactly on a face count as inside.
    return lo.x <= p->x && p->x <= hi.x && lo.y <= p->y && p->y <= hi.y && lo.z <= p->z && p->z <= hi.z;
}

// Clamps each axis on its own, so a point inside the box comes back unchanged; with an axis from 0
// to 2, a coordinate of 5 becomes 2.
void MathFakeClosestPoint(Bounds* box, Vector3* p, Vector3* out)
{
    Vector3 lo = box->get_min();
    Vector3 hi = box->get_max();
    *out = {std::fmin(std::fmax(p->x, lo.x), hi.x), std::fmin(std::fmax(p->y, lo.y), hi.y),
            std::fmin(std::fmax(p->z, lo.z), hi.z)};
}

int32_t MathFakeNameToLayer(ScriptingObject* name)
{
    std::string text = srt::StringToUTF8(kvapi::FromBinding<srt::String>(name));
    if (text == "Default")
        return 0;
    if (text == "UI")
        return 5;
    // Names other than the two above give -1.
    return -1;
}
} // namespace

// Built on first use and returned by reference: tests push values and the fakes pop them. Nothing
// here clears leftovers between tests.
std::deque<float>& QueuedDraws()
{
    static std::deque<float> draws;
    return draws;
}

// Kept apart from the float draws, so integer ranges do not use up values queued for the other
// random fakes.
std::deque<uint32_t>& QueuedWords()
{
    static std::deque<uint32_t> words;
    return words;
}

// Holds the values of the latest calls only, as each call overwrites the fields it sets.
RandomFakeCalls& LastRandomCalls()
{
    static RandomFakeCalls calls;
    return calls;
}

EulerFakeCalls& LastEulerCalls()
{
    static EulerFakeCalls calls;
    return calls;
}

namespace
{
// The engine registers with its own record types; the fakes compute on the
// script records, which have the same layouts.
template <class R, class... ScriptArgs, class... EngineArgs>
R MathFakeWithScriptRecords(R (*fake)(ScriptArgs...), EngineArgs... args)
{
    // Both packs expand together, so fake and binding must have the same number of parameters. The
    // cast turns each engine record pointer into the script one.
    return fake(((ScriptArgs)args)...);
}
template <auto Fake, class Signature> struct MathEngineTypedFake;
// Splits the binding's signature into result and arguments, so that Call has exactly that type.
// The fake is a template argument because a plain function pointer has no room to carry it.
template <auto Fake, class R, class... EngineArgs> struct MathEngineTypedFake<Fake, R(EngineArgs...)>
{
    static R Call(EngineArgs... args) { return MathFakeWithScriptRecords(Fake, args...); }
};
} // namespace

bool StartWithMathFakes()
{
    // A static initialiser runs once however often tests call this, and it finishes before the
    // runtime is started below.
    static const bool registered = []
    {
        // Fakes that take only numbers fit their binding type directly and need no wrapper.
        srt::RegisterInternalCall<kvapi::RandomRangeBinding>("KavelEngine.Random::Range", &MathFakeRange);
        srt::RegisterInternalCall<kvapi::RandomRangeIntBinding>("KavelEngine.Random::RandomRangeInt",
                                                                &MathFakeRangeInt);
        srt::RegisterInternalCall<kvapi::RandomValueBinding>("KavelEngine.Random::get_value", &MathFakeDraw);
        srt::RegisterInternalCall<kvapi::RandomInsideUnitSphereBinding>(
            "KavelEngine.Random::INTERNAL_get_insideUnitSphere", &MathEngineTypedFake<&MathFakeInsideUnitSphere, kvapi::RandomInsideUnitSphereBinding>::Call);
        srt::RegisterInternalCall<kvapi::QuaternionInverseBinding>("KavelEngine.Quaternion::INTERNAL_CALL_Inverse",
                                                                   &MathEngineTypedFake<&MathFakeQuaternionInverse, kvapi::QuaternionInverseBinding>::Call);
        srt::RegisterInternalCall<kvapi::QuaternionToEulerRadBinding>(
            "KavelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", &MathEngineTypedFake<&MathFakeToEulerRad, kvapi::QuaternionToEulerRadBinding>::Call);
        srt::RegisterInternalCall<kvapi::QuaternionFromEulerRadBinding>(
            "KavelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", &MathEngineTypedFake<&MathFakeFromEulerRad, kvapi::QuaternionFromEulerRadBinding>::Call);
        srt::RegisterInternalCall<kvapi::Matrix4x4InverseBinding>("KavelEngine.Matrix4x4::INTERNAL_CALL_Inverse",
                                                                  &MathEngineTypedFake<&MathFakeMatrixInverse, kvapi::Matrix4x4InverseBinding>::Call);
        srt::RegisterInternalCall<kvapi::Matrix4x4TRSBinding>("KavelEngine.Matrix4x4::INTERNAL_CALL_TRS", &MathEngineTypedFake<&MathFakeTRS, kvapi::Matrix4x4TRSBinding>::Call);
        srt::RegisterInternalCall<kvapi::BoundsContainsBinding>("KavelEngine.Bounds::INTERNAL_CALL_Internal_Contains",
                                                                &MathEngineTypedFake<&MathFakeBoundsContains, kvapi::BoundsContainsBinding>::Call);
        srt::RegisterInternalCall<kvapi::BoundsClosestPointBinding>(
            "KavelEngine.Bounds::INTERNAL_CALL_Internal_GetClosestPoint", &MathEngineTypedFake<&MathFakeClosestPoint, kvapi::BoundsClosestPointBinding>::Call);
        srt::RegisterInternalCall<kvapi::LayerMaskNameToLayerBinding>("KavelEngine.LayerMask::NameToLayer",
                                                                      &MathFakeNameToLayer);
        return true;
    }();
    return scriptapi_test::StartScriptAPIRuntime() && registered;
}

// Returns "Class: message" for a script exception and an empty string when nothing was raised.
// Other C++ exceptions are not caught and pass on to the caller.
std::string RaisedBy(const std::function<void()>& body)
{
    try
    {
        body();
    }
    catch (const srt::ScriptException& e)
    {
        return srt::ClassGetFullName(e.Get()->klass) + ": " + srt::ExceptionGetMessage(e.Get());
    }
    return std::string();
}
} // namespace math_test
