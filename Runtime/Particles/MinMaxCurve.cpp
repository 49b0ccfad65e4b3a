#include "Runtime/Particles/MinMaxCurve.h"

#include "Runtime/Serialization/TransferFunctions.h"

#include <cmath>
#include <limits>

MinMaxCurve::MinMaxCurve() : scalar(1.0f), minMaxState(kMinMaxCurveConstant), isOptimized(false)
{
    maxPolynomial.SetToConstant(maxCurve, 1.0f);
    minPolynomial.SetToConstant(minCurve, 0.0f);
}

bool MinMaxCurve::BuildOptimized()
{
    if (!maxPolynomial.Build(maxCurve, scalar))
    {
        isOptimized = false;
        return false;
    }
    isOptimized = minPolynomial.Build(UsesMinCurve() ? minCurve : maxCurve, scalar);
    return isOptimized;
}

namespace
{
// The constant of the random-between-constants mode; a curve without keys
// (only in damaged data) counts as 0.
float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

// Extends the range by the values a keyframe curve takes: its keys and the
// stationary points of its segments.
void ExtendByCurve(MinMaxRange& range, const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return;
    ExtendRange(range, curve.GetKey(0).value);
    for (int i = 0; i + 1 < n; ++i)
    {
        const SegmentCubic s = CurveSegmentCubic(curve, i, i + 1);
        const float a3 = 3.0f * s.a;
        const float b2 = 2.0f * s.b;
        const float start = curve.GetKey(i).time;
        const float end = curve.GetKey(i + 1).time;
        float roots[2];
        int count = 0;
        if (std::fabs(a3) < 1e-5f)
        {
            if (std::fabs(b2) > 1e-5f)
                roots[count++] = -s.c / b2;
        }
        else
        {
            const float disc = b2 * b2 - 4.0f * a3 * s.c;
            if (disc >= 0.0f)
            {
                const float root = std::sqrt(disc);
                roots[count++] = (root - b2) / (2.0f * a3);
                roots[count++] = (-root - b2) / (2.0f * a3);
            }
        }
        for (int k = 0; k < count; ++k)
        {
            if (roots[k] >= 0.0f && start + roots[k] < end)
                ExtendRange(range, s.Evaluate(roots[k]));
        }
        ExtendRange(range, s.Evaluate(end - start));
    }
}

MinMaxRange Combine(const MinMaxRange& a, const MinMaxRange& b)
{
    return MinMaxRange{std::min(a.low, b.low), std::max(a.high, b.high)};
}
} // namespace

float MinMaxCurve::EvaluateRandomBetweenConstants(float r) const
{
    return (1.0f - r) * FirstKeyValue(minCurve) * scalar + r * FirstKeyValue(maxCurve) * scalar;
}

float MinMaxCurve::EvaluateKeyframes(float t, float r)
{
    const float v = maxCurve.Evaluate(t) * scalar;
    if (minMaxState == kMinMaxCurveRandomBetweenCurves)
        return r * v + (1.0f - r) * minCurve.Evaluate(t) * scalar;
    return v;
}

MinMaxRange MinMaxCurve::FindMinMax() const
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    MinMaxRange range{kInf, -kInf};
    ExtendByCurve(range, maxCurve);
    if (UsesMinCurve())
        ExtendByCurve(range, minCurve);
    return MinMaxRange{range.low * scalar, range.high * scalar};
}

bool MinMaxCurve::CanBuildPolynomials() const
{
    return MultiSegmentCubic::CanBuild(maxCurve) && (!UsesMinCurve() || MultiSegmentCubic::CanBuild(minCurve));
}

bool MinMaxCurve::BuildPolynomials(MultiSegmentCubic& maxForm, MultiSegmentCubic& minForm) const
{
    const bool builtMax = maxForm.Build(maxCurve, scalar);
    const bool builtMin = minForm.Build(UsesMinCurve() ? minCurve : maxCurve, scalar);
    return builtMax && builtMin;
}

void MinMaxCurve::IntegratePolynomials(TwoSegmentCubic& maxForm, TwoSegmentCubic& minForm)
{
    maxForm.Integrate();
    minForm.Integrate();
}

void MinMaxCurve::IntegratePolynomials(MultiSegmentCubic& maxForm, MultiSegmentCubic& minForm)
{
    maxForm.Integrate();
    minForm.Integrate();
}

void MinMaxCurve::DoubleIntegratePolynomials(TwoSegmentCubic& maxForm, TwoSegmentCubic& minForm)
{
    maxForm.DoubleIntegrate();
    minForm.DoubleIntegrate();
}

void MinMaxCurve::DoubleIntegratePolynomials(MultiSegmentCubic& maxForm, MultiSegmentCubic& minForm)
{
    maxForm.DoubleIntegrate();
    minForm.DoubleIntegrate();
}

MinMaxRange MinMaxCurve::FindMinMaxIntegrated() const
{
    if (isOptimized)
    {
        TwoSegmentCubic maxForm = maxPolynomial;
        TwoSegmentCubic minForm = minPolynomial;
        IntegratePolynomials(maxForm, minForm);
        return Combine(maxForm.FindMinMaxIntegrated(), minForm.FindMinMaxIntegrated());
    }
    MultiSegmentCubic maxForm;
    MultiSegmentCubic minForm;
    BuildPolynomials(maxForm, minForm);
    IntegratePolynomials(maxForm, minForm);
    return Combine(maxForm.FindMinMaxIntegrated(), minForm.FindMinMaxIntegrated());
}

MinMaxRange MinMaxCurve::FindMinMaxDoubleIntegrated() const
{
    if (isOptimized)
    {
        TwoSegmentCubic maxForm = maxPolynomial;
        TwoSegmentCubic minForm = minPolynomial;
        DoubleIntegratePolynomials(maxForm, minForm);
        return Combine(maxForm.FindMinMaxDoubleIntegrated(), minForm.FindMinMaxDoubleIntegrated());
    }
    MultiSegmentCubic maxForm;
    MultiSegmentCubic minForm;
    BuildPolynomials(maxForm, minForm);
    DoubleIntegratePolynomials(maxForm, minForm);
    return Combine(maxForm.FindMinMaxDoubleIntegrated(), minForm.FindMinMaxDoubleIntegrated());
}

template <class TransferFunction> void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar, "scalar");
    transfer.Transfer(maxCurve, "maxCurve");
    transfer.Transfer(minCurve, "minCurve");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        BuildOptimized();
}

KAVEL_INSTANTIATE_TRANSFER(MinMaxCurve)

SpeedScaleOffset SpeedRangeToScaleOffset(float minSpeed, float maxSpeed)
{
    const float scale = 1.0f / (maxSpeed - minSpeed);
    return SpeedScaleOffset{scale, -minSpeed * scale};
}

// --- Gradients ------------------------------------------------------------------

MinMaxGradient::MinMaxGradient()
    : minColor(255, 255, 255, 255), maxColor(255, 255, 255, 255), minMaxState(kMinMaxGradientSingleColor)
{
}

int MinMaxGradient::BuildKeyTables(BakedGradient tables[2]) const
{
    maxGradient.Bake(tables[0]);
    if (minMaxState != kMinMaxGradientRandomBetweenGradients)
        return 1;
    minGradient.Bake(tables[1]);
    return 2;
}

template <class TransferFunction> void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(maxGradient, "maxGradient");
    transfer.Transfer(minGradient, "minGradient");
    bool storedAsBytes = false;
    if constexpr (TransferFunction::IsConverting())
        storedAsBytes = transfer.IsStoredVersionAtMost(1);
    if (storedAsBytes)
    {
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
    }
    else
    {
        // Held as bytes, stored as floats.
        ColorRGBA minFloat = minColor.ToColorRGBA();
        ColorRGBA maxFloat = maxColor.ToColorRGBA();
        transfer.Transfer(minFloat, "minColor");
        transfer.Transfer(maxFloat, "maxColor");
        if constexpr (TransferFunction::IsReading())
        {
            minColor = ColorRGBA32::FromColorRGBA(minFloat);
            maxColor = ColorRGBA32::FromColorRGBA(maxFloat);
        }
    }
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
}

KAVEL_INSTANTIATE_TRANSFER(MinMaxGradient)
