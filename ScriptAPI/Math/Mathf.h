#pragma once

#include "Platform/ScriptRuntime/Registration.h"

#include <cmath>
#include <cstdint>
#include <limits>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace kvapi
{
// Float-to-integer conversions of script code, with the results the target
// hardware gives where C++ leaves them undefined: truncation toward zero,
// saturation at the type's limits, NaN as 0.
inline int32_t TruncateToInt32(float value)
{
#if defined(__SSE__)
    // The processor's truncation is defined for every input (NaN and values
    // out of range give INT32_MIN); only NaN and the top end need a select.
    int32_t result = _mm_cvtt_ss2si(_mm_set_ss(value));
    result = value >= 2147483648.0f ? std::numeric_limits<int32_t>::max() : result;
    return value == value ? result : 0;
#else
    // Clamped in float first, so that the conversion is always defined.
    // 2147483520 is the largest float below 2^31; from 2^31 on the result saturates.
    constexpr float kLow = -2147483648.0f;
    constexpr float kHighestInRange = 2147483520.0f;
    float clamped = value < kLow ? kLow : value;
    clamped = clamped > kHighestInRange ? kHighestInRange : clamped;
    int32_t result = static_cast<int32_t>(clamped == clamped ? clamped : 0.0f);
    return value >= 2147483648.0f ? std::numeric_limits<int32_t>::max() : result;
#endif
}
uint8_t TruncateToByte(float value);
// The class library's float equality: equal values (+0 equals -0) or both NaN.
bool FloatEquals(float a, float b);
// A float's bit pattern read as a signed 32-bit integer, as the value types hash it.
int32_t FloatBits(float value);
// The value types' way of combining up to four member hashes (shifted so that
// swapped members hash apart); absent members count as 0.
inline int32_t MixHashes(int32_t first, int32_t second, int32_t third = 0, int32_t fourth = 0)
{
    return first ^ (second << 2) ^ (third >> 2) ^ (fourth >> 1);
}
// Component `index` of a record of `count` contiguous floats; an index outside
// raises IndexOutOfRangeException with the message, and nothing is written.
float FloatComponent(const void* record, int32_t count, int32_t index, const char* message);
void SetFloatComponent(void* record, int32_t count, int32_t index, float value, const char* message);
// The value boxed in `other` when it is exactly a boxed T, else null: the
// first step of every value type's Equals.
template <class T> const T* BoxedValueOf(srt::Object* other)
{
    if (other == nullptr || other->klass != srt::ClassOf<T>())
        return nullptr;
    return static_cast<const T*>(srt::ObjectUnbox(other));
}
// Exact comparison of two records of `count` contiguous floats, each pair
// compared as FloatEquals does.
bool FloatRecordsEqual(const void* a, const void* b, int32_t count);
// Equals of a value type made only of floats: true when `other` is a boxed T
// whose floats all equal this one's.
template <class T> bool EqualsBoxedFloats(const T& self, srt::Object* other)
{
    static_assert(sizeof(T) % sizeof(float) == 0);
    const T* boxed = BoxedValueOf<T>(other);
    return boxed != nullptr && FloatRecordsEqual(&self, boxed, static_cast<int32_t>(sizeof(T) / sizeof(float)));
}
} // namespace kvapi

namespace KavelEngine
{
// Limits of the float format; Mathf's epsilon is chosen from them.
struct FloatLimits : srt::Object
{
    KV_CLASS(FloatLimits);
    static constexpr float kSmallestNormal = 1.17549435e-38f;   // bits 0x00800000
    static constexpr float kSmallestDenormal = 1.40129846e-45f; // bits 0x00000001
    static constexpr bool kFlushToZeroEnabled = true;
    // The registered statics.
    static constinit inline float SmallestNormal = kSmallestNormal;
    static constinit inline float SmallestDenormal = kSmallestDenormal;
    static constinit inline bool FlushToZeroEnabled = kFlushToZeroEnabled;
};

// Single-precision scalar helpers of script code.
struct Mathf : srt::Object
{
    KV_CLASS(Mathf);
    // Set before any member runs: the smallest float that survives flushing.
    static constinit inline float Epsilon =
        FloatLimits::kFlushToZeroEnabled ? FloatLimits::kSmallestNormal : FloatLimits::kSmallestDenormal;

    static float Sin(float f);
    static float Cos(float f);
    static float Tan(float f);
    static float Sqrt(float f) { return std::sqrt(f); }
    static float Abs(float f) { return std::fabs(f); }
    static float Min(float a, float b) { return a < b ? a : b; }
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    static float Pow(float f, float p);
    static float Log(float f, float p);
    static float Ceil(float f) { return std::ceil(f); }
    static float Floor(float f) { return std::floor(f); }
    static float Round(float f);
    static int32_t CeilToInt(float f) { return kvapi::TruncateToInt32(std::ceil(f)); }
    static int32_t FloorToInt(float f) { return kvapi::TruncateToInt32(std::floor(f)); }
    static int32_t RoundToInt(float f);
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
    static float Clamp(float value, float min, float max);
    static int32_t Clamp(int32_t value, int32_t min, int32_t max);
    static float Clamp01(float value);
    static float Lerp(float a, float b, float t) { return (b - a) * Clamp01(t) + a; }
    static float MoveTowards(float current, float target, float maxDelta);
    static float SmoothStep(float from, float to, float t);
    static bool Approximately(float a, float b);
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime);
    static float Repeat(float t, float length);
    static float InverseLerp(float a, float b, float value);
};
} // namespace KavelEngine
