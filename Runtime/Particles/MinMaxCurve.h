#pragma once

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Particles/PolynomialCurve.h"

#include <cstdint>

enum MinMaxCurveState : int16_t
{
    kMinMaxCurveConstant = 0,
    kMinMaxCurveCurve = 1,
    kMinMaxCurveRandomBetweenCurves = 2,
    kMinMaxCurveRandomBetweenConstants = 3,
};

// A scalar setting that may vary over normalized time and be drawn between
// two bounds. Next to the keyframe curves it keeps their two-segment forms,
// scaled by the scalar, so the per-particle loops evaluate a cubic instead of
// searching keys; owners rebuild them after every change.
struct MinMaxCurve
{
    // The form of maxCurve.
    TwoSegmentCubic maxPolynomial;
    // The form of minCurve in the two random modes, of maxCurve otherwise.
    TwoSegmentCubic minPolynomial;
    float scalar;
    int16_t minMaxState;
    bool isOptimized;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;

    // Scalar 1, constant mode, curves flat at 1 (max) and 0 (min); not
    // optimized until the first BuildOptimized.
    MinMaxCurve();

    // Builds both two-segment forms; the result is isOptimized.
    bool BuildOptimized();

    // The value at normalized time t with random interpolant r. Inline for
    // the per-particle loops. The keyframe path goes through the curves'
    // caches, so one curve is not evaluated from two threads at once.
    float Evaluate(float t, float r)
    {
        if (minMaxState == kMinMaxCurveConstant)
            return scalar;
        if (minMaxState == kMinMaxCurveRandomBetweenConstants)
            return EvaluateRandomBetweenConstants(r);
        if (isOptimized)
            return (1.0f - r) * minPolynomial.Evaluate(t) + r * maxPolynomial.Evaluate(t);
        return EvaluateKeyframes(t, r);
    }

    // The lowest and highest values of the keyframe curves, times the scalar
    // (reversed for a negative scalar).
    MinMaxRange FindMinMax() const;
    MinMaxRange FindMinMaxIntegrated() const;
    MinMaxRange FindMinMaxDoubleIntegrated() const;

    // The multi-segment forms of both curves, for modules whose curves do
    // not fit two segments.
    bool CanBuildPolynomials() const;
    bool BuildPolynomials(MultiSegmentCubic& maxForm, MultiSegmentCubic& minForm) const;
    static void IntegratePolynomials(TwoSegmentCubic& maxForm, TwoSegmentCubic& minForm);
    static void IntegratePolynomials(MultiSegmentCubic& maxForm, MultiSegmentCubic& minForm);
    static void DoubleIntegratePolynomials(TwoSegmentCubic& maxForm, TwoSegmentCubic& minForm);
    static void DoubleIntegratePolynomials(MultiSegmentCubic& maxForm, MultiSegmentCubic& minForm);

    // "scalar", "maxCurve", "minCurve", "minMaxState", then alignment; every
    // read ends with BuildOptimized. Instantiated for every transfer kind.
    static const char* GetTypeString() { return "MinMaxCurve"; }
    static constexpr bool kMightContainReferences = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    float EvaluateRandomBetweenConstants(float r) const;
    float EvaluateKeyframes(float t, float r);
    bool UsesMinCurve() const
    {
        return minMaxState == kMinMaxCurveRandomBetweenCurves || minMaxState == kMinMaxCurveRandomBetweenConstants;
    }
};

// The curve time of a speed: t = speed · scale + offset maps [min, max] to [0, 1].
struct SpeedScaleOffset
{
    float scale;
    float offset;
};
SpeedScaleOffset SpeedRangeToScaleOffset(float minSpeed, float maxSpeed);

enum MinMaxGradientState : int16_t
{
    kMinMaxGradientSingleColor = 0,
    kMinMaxGradientSingleGradient = 1,
    kMinMaxGradientRandomBetweenColors = 2,
    kMinMaxGradientRandomBetweenGradients = 3,
};

// Each channel a + floor((c - a)·w / 256), w from 0 to 256.
inline ColorRGBA32 BlendColorBytes(const ColorRGBA32& a, const ColorRGBA32& c, uint32_t w)
{
    // The shift of a negative product rounds towards minus infinity.
    const int32_t weight = static_cast<int32_t>(w);
    auto blend = [weight](uint8_t x, uint8_t y)
    { return static_cast<uint8_t>(x + (((static_cast<int32_t>(y) - static_cast<int32_t>(x)) * weight) >> 8)); };
    return ColorRGBA32(blend(a.r, c.r), blend(a.g, c.g), blend(a.b, c.b), blend(a.a, c.a));
}

// The colour of a key table at a 16-bit time: one search of the merged
// times, one multiply and shift for the 0..256 weight, one 8-bit blend.
// Fewer than two times give opaque white. Inline for the per-particle loops.
inline ColorRGBA32 EvaluateKeyTable(const BakedGradient& table, uint32_t time)
{
    const uint32_t n = table.count;
    if (n < 2 || n > 16)
        return ColorRGBA32(255, 255, 255, 255);
    const uint32_t first = table.times[0];
    const uint32_t last = table.times[n - 1];
    const uint32_t h = time < first ? first : (time > last ? last : time);
    // The times ascend, so the segment whose end is the first time not below
    // h is the count of inner times below h; counted without branches.
    uint32_t j = 0;
    for (uint32_t k = 1; k + 1 < n; ++k)
        j += table.times[k] < h ? 1u : 0u;
    const uint32_t w = (table.reciprocals[j + 1] * (h - table.times[j])) >> 16;
    return BlendColorBytes(table.colors[j], table.colors[j + 1], w);
}

// A colour setting: one colour, one gradient, or a random blend of two.
struct MinMaxGradient
{
    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA32 minColor;
    ColorRGBA32 maxColor;
    int16_t minMaxState;

    // Default gradients, both colours opaque white, single-colour mode.
    MinMaxGradient();

    // The key table of maxGradient into tables[0] and, in the random-between-
    // gradients mode only, that of minGradient into tables[1]; the number of
    // tables written.
    int BuildKeyTables(BakedGradient tables[2]) const;

    // Version 2: "maxGradient", "minGradient", "minColor" and "maxColor" as
    // float colours, "minMaxState", then alignment. Version 1 data stored the
    // colours as bytes.
    static const char* GetTypeString() { return "MinMaxGradient"; }
    static constexpr bool kMightContainReferences = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
