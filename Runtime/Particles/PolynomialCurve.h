#pragma once

#include "Runtime/Core/Math/AnimationCurve.h"

#include <algorithm>

// A (low, high) pair of values.
struct MinMaxRange
{
    float low;
    float high;
};

inline void ExtendRange(MinMaxRange& range, float v)
{
    range.low = std::min(range.low, v);
    range.high = std::max(range.high, v);
}

// a·x³ + b·x² + c·x + d in the segment's local time x.
struct SegmentCubic
{
    float a, b, c, d;

    float Evaluate(float x) const { return x * (x * (x * a + b) + c) + d; }
    void Scale(float k)
    {
        a *= k;
        b *= k;
        c *= k;
        d *= k;
    }
};

// The cubic of the curve between keys i and j (a stepped key gives the
// constant value of key i); the curve's own segment form.
SegmentCubic CurveSegmentCubic(const AnimationCurve& curve, int i, int j);

// Real roots of a·x³ + b·x² + c·x + d, computed in double precision; the
// count (0 to 3). Near-zero leading terms fall back to the quadratic or the
// linear equation.
int SolveCubic(float a, float b, float c, float d, float roots[3]);

// Curves of at most three keys over [0, 1], as two cubics meeting at split:
// what every min-max curve keeps for its per-particle loops.
struct TwoSegmentCubic
{
    SegmentCubic segments[2];
    float split;
    float integralAtSplit;

    static bool CanBuild(const AnimationCurve& curve);
    // False, changing nothing, when the curve does not qualify.
    bool Build(const AnimationCurve& curve, float scale);
    // Replace the curve by a flat one, or by the ramp 0 to 1, refresh its
    // cache and build the form of it with scale 1.
    void SetToConstant(AnimationCurve& curve, float value);
    void SetToRamp(AnimationCurve& curve);

    // Segment 0 up to and including split; chosen by index rather than by a
    // branch, since particle times come in no order.
    float Evaluate(float t) const
    {
        const int second = t <= split ? 0 : 1;
        const float x = t - (second != 0 ? split : 0.0f);
        return segments[second].Evaluate(x);
    }

    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegral(float t) const;
    float EvaluateDoubleIntegral(float t) const;
    MinMaxRange FindMinMaxIntegrated() const;
    MinMaxRange FindMinMaxDoubleIntegrated() const;
};

// Curves of up to eight segments, with flat parts before the first key and
// after the last; built on demand by modules whose curves do not fit two.
struct MultiSegmentCubic
{
    static constexpr int kMaxSegments = 8;

    SegmentCubic segments[kMaxSegments];
    float integralCache[kMaxSegments];
    float doubleIntegralCache[kMaxSegments];
    float segmentEnd[kMaxSegments];
    int segmentCount;

    static bool CanBuild(const AnimationCurve& curve);
    // Only to be called when CanBuild holds; false otherwise, changing nothing.
    bool Build(const AnimationCurve& curve, float scale);

    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegral(float t) const;
    float EvaluateDoubleIntegral(float t) const;
    MinMaxRange FindMinMaxIntegrated() const;
    MinMaxRange FindMinMaxDoubleIntegrated() const;

private:
    void BuildIntegralCache();
};
