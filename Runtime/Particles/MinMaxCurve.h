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

    // The value at normalized time t with random interpolant r. The keyframe
    // path goes through the curves' caches, so one curve is not evaluated
    // from two threads at once.
    float Evaluate(float t, float r);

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
