/*
 * Supplies the scalar maths of script code: float comparison and conversion, indexed access to
 * structs of floats, and helpers from rounding to damped motion. Indexed access checks the bounds
 * first and then copies through bytes. Trigonometry, powers and logarithms are worked out in
 * double and narrowed to float at the end. No call leaves state behind here; SmoothDamp returns
 * its velocity through a reference, which the caller has to keep for the next step.
 */
#include "ScriptAPI/Math/Mathf.h"

#include "Platform/ScriptRuntime/Exception.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace kvapi
{
uint8_t TruncateToByte(float value)
{
    if (!(value > 0.0f)) // NaN too
        return 0;
    if (value >= 255.0f)
        return 255;
    // Only values between 0 and 255 get here, so the cast is defined; it drops the fraction, 254.9
    // giving 254.
    return static_cast<uint8_t>(value);
}

bool FloatEquals(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

int32_t FloatBits(float value)
{
    return std::bit_cast<int32_t>(value);
}

namespace
{
void MathfCheckComponent(int32_t count, int32_t index, const char* message)
{
    // As unsigned, -1 becomes 4294967295, so one comparison rejects negative indexes as well as
    // those past the end.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(count))
        srt::Raise("System", "IndexOutOfRangeException", message);
}

// Records are read through bytes: the value types are structs of named
// floats, not arrays.
float MathfReadComponent(const void* record, int32_t index)
{
    float value;
    std::memcpy(&value, static_cast<const char*>(record) + static_cast<size_t>(index) * sizeof(float), sizeof value);
    return value;
}
} // namespace

float FloatComponent(const void* record, int32_t count, int32_t index, const char* message)
{
    MathfCheckComponent(count, index, message);
    return MathfReadComponent(record, index);
}

bool FloatRecordsEqual(const void* a, const void* b, int32_t count)
{
    // Stops at the first pair that differs; a count of 0 gives true.
    for (int32_t i = 0; i < count; ++i)
        if (!FloatEquals(MathfReadComponent(a, i), MathfReadComponent(b, i)))
            return false;
    return true;
}

void SetFloatComponent(void* record, int32_t count, int32_t index, float value, const char* message)
{
    MathfCheckComponent(count, index, message);
    std::memcpy(static_cast<char*>(record) + static_cast<size_t>(index) * sizeof(float), &value, sizeof value);
}
} // namespace kvapi

namespace KavelEngine
{
namespace
{
// The fraction kept as 9.99999997e-07 exactly (bits 0x358637BD).
const float kMathfApproxRelative = std::bit_cast<float>(0x358637BDu);
const float kMathfMinSmoothTime = std::bit_cast<float>(0x38D1B717u); // 0.0001
const float kMathfDampSquare = std::bit_cast<float>(0x3EF5C28Fu);    // 0.48
const float kMathfDampCube = std::bit_cast<float>(0x3E70A3D7u);      // 0.235

// Both Clamp overloads: the minimum is tested first, so min > max gives min
// for values below it.
template <class T> T MathfClamp(T value, T min, T max)
{
    if (value < min)
        return min;
    // With min 10 and max 0, a value of 20 gives 0. A float NaN fails both tests and is returned.
    if (value > max)
        return max;
    return value;
}

// Halves to even, in double: the shared body of Round and RoundToInt.
double MathfRoundHalfEven(float f)
{
    // Adding and taking away 2^52 leaves no fraction bits, so the addition
    // rounds in the default mode: to nearest, halves to even. Magnitudes from
    // 2^52 on (and infinities and NaN) are already whole and pass through; the
    // sign is put back so that -0.4 gives -0.
    const double value = f;
    const double magnitude = std::fabs(value);
    constexpr double kTwo52 = 4503599627370496.0;
    if (!(magnitude < kTwo52))
        return value;
    // For 2.5 the sum falls midway between 2^52 + 2 and 2^52 + 3 and goes to the even one, giving
    // 2; 3.5 gives 4.
    return std::copysign((magnitude + kTwo52) - kTwo52, value);
}
} // namespace

float Mathf::Sin(float f)
{
    return static_cast<float>(std::sin(static_cast<double>(f)));
}

float Mathf::Cos(float f)
{
    return static_cast<float>(std::cos(static_cast<double>(f)));
}

float Mathf::Tan(float f)
{
    return static_cast<float>(std::tan(static_cast<double>(f)));
}

float Mathf::Pow(float f, float p)
{
    return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p)));
}

float Mathf::Log(float f, float p)
{
    double quotient = std::log(static_cast<double>(f)) / std::log(static_cast<double>(p));
    // Log(1, 0.5) divides 0 by a negative logarithm and gets -0, which also compares equal to 0.
    if (quotient == 0.0)
        quotient = 0.0; // -0 becomes +0
    return static_cast<float>(quotient);
}

float Mathf::Round(float f)
{
    return static_cast<float>(MathfRoundHalfEven(f));
}

int32_t Mathf::RoundToInt(float f)
{
    // A rounded float still fits a float exactly, so narrowing the double loses nothing before the
    // saturating conversion.
    return kvapi::TruncateToInt32(MathfRoundHalfEven(f));
}

float Mathf::Clamp(float value, float min, float max)
{
    return MathfClamp(value, min, max);
}

int32_t Mathf::Clamp(int32_t value, int32_t min, int32_t max)
{
    return MathfClamp(value, min, max);
}

float Mathf::Clamp01(float value)
{
    if (value < 0.0f)
        return 0.0f;
    return value > 1.0f ? 1.0f : value; // NaN stays NaN
}

float Mathf::MoveTowards(float current, float target, float maxDelta)
{
    float difference = target - current;
    // Landing on the target here prevents overshoot: from 9 towards 10 by 3 gives 10. A negative
    // maxDelta never passes this test and moves away from the target.
    if (std::fabs(difference) <= maxDelta)
        return target;
    float direction = difference < 0.0f ? -1.0f : 1.0f;
    return current + direction * maxDelta;
}

float Mathf::SmoothStep(float from, float to, float t)
{
    t = Clamp01(t);
    // The curve 3t^2 - 2t^3, flat at both ends: t = 0.25 becomes 0.15625.
    t = t * (t * 3.0f) + t * (t * (t * -2.0f));
    return to * t + from * (1.0f - t);
}

bool Mathf::Approximately(float a, float b)
{
    // The tolerance grows with the larger magnitude, about 0.001 at 1000. The Epsilon floor lets 0
    // match 0, since the test is strict.
    return std::fabs(b - a) < Max(kMathfApproxRelative * Max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime)
{
    smoothTime = Max(kMathfMinSmoothTime, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Approximates e^-x by a cubic in the divisor. With smoothTime 1 and deltaTime 0.5, x is 1 and
    // decay about 0.368; going from 0 to 10 at rest then gives about 2.63.
    float decay = 1.0f / (x + 1.0f + x * (x * kMathfDampSquare) + x * (x * (x * kMathfDampCube)));
    float change = current - target;
    float maxChange = maxSpeed * smoothTime;
    float clampedHigh = change > maxChange ? maxChange : change;
    change = change < -maxChange ? -maxChange : clampedHigh;
    float temp = (omega * change + currentVelocity) * deltaTime;
    float output = (current - change) + (change + temp) * decay;
    // True when the step has reached or passed the target, whichever side it started from.
    if ((target - current > 0.0f) == (output > target))
    {
        output = target;
        currentVelocity = (output - target) / deltaTime;
    }
    else
        currentVelocity = (currentVelocity - omega * temp) * decay;
    return output;
}

float Mathf::Repeat(float t, float length)
{
    // Floor, unlike truncation, keeps negative t in range for a positive length: Repeat(-1, 3)
    // gives 2.
    return t - Floor(t / length) * length;
}

float Mathf::InverseLerp(float a, float b, float value)
{
    // Avoids dividing by zero. Reversed ends work: a = 10, b = 0, value = 2.5 gives 0.75.
    if (a == b)
        return 0.0f;
    return Clamp01((value - a) / (b - a));
}
} // namespace KavelEngine
