/*
 * Turns animation curves over the time range 0 to 1 into piecewise cubics that can be evaluated,
 * integrated once or twice, and searched for their minimum and maximum. Build fills the segments,
 * each in time measured from its own start; Integrate or DoubleIntegrate then rewrites those
 * coefficients in place, so just one of them may follow a Build, and once. The matching
 * EvaluateIntegral or EvaluateDoubleIntegral and range search are valid only after that step.
 * Ranges of single integrals come from a cubic root solver, those of double integrals from
 * sampling.
 */
#include "Runtime/Particles/PolynomialCurve.h"

#include <cmath>

SegmentCubic CurveSegmentCubic(const AnimationCurve& curve, int i, int j)
{
    AnimationCurve::Cache cache;
    curve.CalculateCacheData(cache, i, j, 0.0f);
    return SegmentCubic{cache.a, cache.b, cache.c, cache.d};
}

// Writes the real roots unsorted and returns their count; a repeated root may appear twice. One
// root comes from the closed formula, the others from the quadratic left after dividing it out.
// For x³ - 6x² + 11x - 6, f is -2, g is -1/3 and q is 0, which gives root 3; the remaining x² - 3x
// + 2 gives 2 and 1.
int SolveCubic(float a, float b, float c, float d, float roots[3])
{
    const double A0 = a;
    const double B0 = b;
    const double C0 = c;
    const double D0 = d;
    // Below this size the cubic term is dropped, as dividing by it would blow up the other
    // coefficients.
    if (std::fabs(A0) >= 0.0001)
    {
        const double f = B0 / A0 / 3.0;
        const double g = C0 / A0 / 3.0 - f * f;
        const double h = g * g * g;
        const double q = D0 / A0 / 2.0 + (f * f * f - (C0 / A0) * f / 2.0);
        const double delta = h + q * q;
        double x0;
        // Shifting x by f leaves y³ + 3gy + 2q = 0. A negative delta means three distinct real
        // roots, where the square root below would fail and the cosine form is used instead.
        if (delta >= 0.0)
        {
            const double s = std::sqrt(delta) - q;
            const double r = std::cbrt(s);
            x0 = r - f - g / r;
        }
        else
        {
            // Here q² < -h, so k is above zero and the acos argument stays between -1 and 1.
            const double k = std::sqrt(-h);
            const double phi = std::acos(-q / k);
            const double k3 = std::cbrt(k);
            x0 = (k3 - g / k3) * std::cos(phi / 3.0) - f;
        }
        // Deflated with the root as the caller will see it.
        const double x = static_cast<float>(x0);
        roots[0] = static_cast<float>(x);
        const double qa = A0;
        const double qb = x * A0 + B0;
        const double qc = x * B0 + C0 + x * x * A0;
        if (std::fabs(qa) < 0.00001)
        {
            if (std::fabs(qb) > 0.00001)
            {
                roots[1] = static_cast<float>(-qc / qb);
                return 2;
            }
            return 1;
        }
        const double disc = qb * qb - 4.0 * qa * qc;
        if (disc < 0.0)
            return 1;
        const double root = std::sqrt(disc);
        roots[1] = static_cast<float>((-qb + root) / (2.0 * qa));
        roots[2] = static_cast<float>((-qb - root) / (2.0 * qa));
        return 3;
    }
    if (std::fabs(B0) < 0.00001)
    {
        if (std::fabs(C0) > 0.00001)
        {
            roots[0] = static_cast<float>(-D0 / C0);
            return 1;
        }
        // A constant has no isolated root, so even the all-zero polynomial reports none.
        return 0;
    }
    const double disc = C0 * C0 - 4.0 * B0 * D0;
    if (disc < 0.0)
        return 0;
    const double root = std::sqrt(disc);
    roots[0] = static_cast<float>((-C0 + root) / (2.0 * B0));
    roots[1] = static_cast<float>((-C0 - root) / (2.0 * B0));
    return 2;
}

namespace
{
constexpr float kKeyTimeTolerance = 0.0001f;
// Lies a little past 1 so that a time which rounding has pushed just over 1 still finds the last
// segment.
constexpr float kLastSegmentEnd = 1.01f;

SegmentCubic ConstantCubic(float value)
{
    return SegmentCubic{0.0f, 0.0f, 0.0f, value};
}

// Each cubic becomes its antiderivative divided by x: I(x) = x·S(x).
void IntegrateCubic(SegmentCubic& s)
{
    s = SegmentCubic{s.a / 4.0f, s.b / 3.0f, s.c / 2.0f, s.d};
}

// The second antiderivative divided by x²: D(x) = x²·S(x).
void DoubleIntegrateCubic(SegmentCubic& s)
{
    s = SegmentCubic{s.a / 20.0f, s.b / 12.0f, s.c / 6.0f, s.d / 2.0f};
}

// The integral of the cubic over [0, L].
float CubicIntegral(const SegmentCubic& s, float L)
{
    return L * (s.d + L * (s.c / 2.0f + L * (s.b / 3.0f + L * s.a / 4.0f)));
}

// Extends range by integral(e) at the stationary points of an integrated
// segment on [start, end), then by integral(end).
template <class Integral>
void ExtendByStationaryPoints(MinMaxRange& range, const SegmentCubic& s, float start, float end, Integral integral)
{
    float roots[3];
    // The segment already holds S with I(x) = x·S(x), so these factors restore the original cubic,
    // whose zeros are the integral's stationary points. Roots are local to the segment, hence the
    // added start.
    const int count = SolveCubic(4.0f * s.a, 3.0f * s.b, 2.0f * s.c, s.d, roots);
    for (int i = 0; i < count; ++i)
    {
        const float e = start + roots[i];
        if (start <= e && e < end)
            ExtendRange(range, integral(e));
    }
    ExtendRange(range, integral(end));
}

// The range of a double-integrated form from 20 samples at 0.05, 0.10, ... 1.00.
template <class Integral> MinMaxRange SampleDoubleIntegral(Integral integral)
{
    // Zero is the integral's value at time 0, which the samples leave out.
    MinMaxRange range{0.0f, 0.0f};
    float t = 0.05f;
    for (int i = 0; i < 20; ++i)
    {
        ExtendRange(range, integral(t));
        t += 0.05f;
    }
    return range;
}
} // namespace

// --- Two segments ------------------------------------------------------------------

bool TwoSegmentCubic::CanBuild(const AnimationCurve& curve)
{
    // Two or three keys must span 0 to 1 within the tolerance, since nothing here extends the
    // curve beyond its end keys. With fewer keys it is a constant and the key's time is
    // irrelevant.
    const int n = curve.GetKeyCount();
    if (n > 3)
        return false;
    if (n < 2)
        return true;
    return std::fabs(curve.GetKey(0).time) <= kKeyTimeTolerance &&
           std::fabs(curve.GetKey(n - 1).time - 1.0f) <= kKeyTimeTolerance;
}

// A refused curve leaves the previous contents untouched. No keys give zero, and one key gives its
// scaled value throughout.
bool TwoSegmentCubic::Build(const AnimationCurve& curve, float scale)
{
    if (!CanBuild(curve))
        return false;
    segments[0] = ConstantCubic(0.0f);
    segments[1] = ConstantCubic(0.0f);
    split = 1.0f;
    integralAtSplit = 0.0f;
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        segments[0] = ConstantCubic(curve.GetKey(0).value * scale);
        segments[1] = segments[0];
        return true;
    }
    segments[0] = CurveSegmentCubic(curve, 0, 1);
    if (n == 3)
    {
        segments[1] = CurveSegmentCubic(curve, 1, 2);
        split = curve.GetKey(1).time;
    }
    else
    {
        // The split stays at 1, so for times up to 1 the second segment gets a local time of 0 and
        // adds nothing to the integrals.
        segments[1] = segments[0];
    }
    segments[0].Scale(scale);
    segments[1].Scale(scale);
    return true;
}

void TwoSegmentCubic::SetToConstant(AnimationCurve& curve, float value)
{
    Keyframe keys[2] = {Keyframe(0.0f, value, 0.0f, 0.0f), Keyframe(1.0f, value, 0.0f, 0.0f)};
    curve.GetKeys().assign(keys, keys + 2);
    curve.RemoveInvalidKeys();
    curve.InvalidateCache();
    Build(curve, 1.0f);
}

void TwoSegmentCubic::SetToRamp(AnimationCurve& curve)
{
    // Slope 1 at both inner ends matches the rise of 1 over a length of 1, so the cubic reduces to
    // the straight line y = x.
    Keyframe keys[2] = {Keyframe(0.0f, 0.0f, 0.0f, 1.0f), Keyframe(1.0f, 1.0f, 1.0f, 0.0f)};
    curve.GetKeys().assign(keys, keys + 2);
    curve.InvalidateCache();
    Build(curve, 1.0f);
}

void TwoSegmentCubic::Integrate()
{
    IntegrateCubic(segments[0]);
    IntegrateCubic(segments[1]);
}

void TwoSegmentCubic::DoubleIntegrate()
{
    // Must be taken while the first segment still holds the original cubic; the next line
    // overwrites it.
    integralAtSplit = CubicIntegral(segments[0], split);
    DoubleIntegrateCubic(segments[0]);
    DoubleIntegrateCubic(segments[1]);
}

float TwoSegmentCubic::EvaluateIntegral(float t) const
{
    // The first segment's time stops at the split and the second's starts there. With a split of
    // 0.4, t = 0.7 gives m = 0.4 and p = 0.3, so the first term becomes the full integral up to
    // the split.
    const float m = std::min(t, split);
    const float p = std::max(t - split, 0.0f);
    return m * segments[0].Evaluate(m) + p * segments[1].Evaluate(p);
}

float TwoSegmentCubic::EvaluateDoubleIntegral(float t) const
{
    const float m = std::min(t, split);
    const float p = std::max(t - split, 0.0f);
    // Past the split, the area gathered so far keeps contributing in proportion to p. For a
    // constant 2 split at 0.4, t = 1 gives 0.6 · 0.8 + 0.16 + 0.36 = 1, which equals 2 · t² / 2.
    return p * integralAtSplit + m * m * segments[0].Evaluate(m) + p * p * segments[1].Evaluate(p);
}

MinMaxRange TwoSegmentCubic::FindMinMaxIntegrated() const
{
    MinMaxRange range{0.0f, 0.0f};
    auto integral = [this](float t) { return EvaluateIntegral(t); };
    ExtendByStationaryPoints(range, segments[0], 0.0f, split, integral);
    ExtendByStationaryPoints(range, segments[1], split, 1.0f, integral);
    return range;
}

MinMaxRange TwoSegmentCubic::FindMinMaxDoubleIntegrated() const
{
    // The slope of a double integral is itself a quartic, beyond the cubic solver, so the range is
    // approximated from samples.
    return SampleDoubleIntegral([this](float t) { return EvaluateDoubleIntegral(t); });
}

// --- Up to eight segments ------------------------------------------------------------

bool MultiSegmentCubic::CanBuild(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    // Keys that miss 0 or 1 exactly cost an extra constant segment at that end: times 0.2, 0.5 and
    // 1 need 2 + 1 + 0 = 3.
    const int needed = (n - 1) + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(n - 1).time != 1.0f ? 1 : 0);
    return needed <= kMaxSegments;
}

bool MultiSegmentCubic::Build(const AnimationCurve& curve, float scale)
{
    // Reset comes before the check, so a refused curve leaves a single zero segment rather than
    // old data.
    for (int i = 0; i < kMaxSegments; ++i)
    {
        segments[i] = ConstantCubic(0.0f);
        integralCache[i] = 0.0f;
        doubleIntegralCache[i] = 0.0f;
        segmentEnd[i] = 0.0f;
    }
    segmentCount = 1;
    segmentEnd[0] = kLastSegmentEnd;
    if (!CanBuild(curve))
        return false;
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        segments[0] = ConstantCubic(curve.GetKey(0).value * scale);
        return true;
    }
    int count = 0;
    const Keyframe& first = curve.GetKey(0);
    if (first.time != 0.0f)
    {
        // Holds the first key's value until its time. It is stored unscaled because the loop at
        // the end scales every segment.
        segments[count] = ConstantCubic(first.value);
        segmentEnd[count++] = first.time;
    }
    for (int i = 0; i + 1 < n; ++i)
    {
        segments[count] = CurveSegmentCubic(curve, i, i + 1);
        segmentEnd[count++] = curve.GetKey(i + 1).time;
    }
    const Keyframe& last = curve.GetKey(n - 1);
    if (last.time != 1.0f)
    {
        segments[count] = ConstantCubic(last.value);
        segmentEnd[count++] = 1.0f;
    }
    segmentCount = count;
    // Replaces the end time of whichever segment came last, be it a key's or the added constant's.
    segmentEnd[count - 1] = kLastSegmentEnd;
    for (int i = 0; i < count; ++i)
        segments[i].Scale(scale);
    return true;
}

// Entry i becomes the integral from 0 to the start of segment i, so the last segment's own area
// isn't needed. It reads the original cubics and therefore has to run before they are rewritten.
void MultiSegmentCubic::BuildIntegralCache()
{
    integralCache[0] = 0.0f;
    float start = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
    {
        const float L = segmentEnd[i] - start;
        integralCache[i + 1] = integralCache[i] + CubicIntegral(segments[i], L);
        start = segmentEnd[i];
    }
}

void MultiSegmentCubic::Integrate()
{
    BuildIntegralCache();
    for (int i = 0; i < segmentCount; ++i)
        IntegrateCubic(segments[i]);
}

void MultiSegmentCubic::DoubleIntegrate()
{
    BuildIntegralCache();
    for (int i = 0; i < segmentCount; ++i)
        DoubleIntegrateCubic(segments[i]);
    doubleIntegralCache[0] = 0.0f;
    float start = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
    {
        const float L = std::max(segmentEnd[i] - start, 0.0f);
        // Uses the rewritten segments, where L² · S(L) is the segment's own double integral; L
        // times the earlier area carries the integral across it. A constant 2 ending at 0.5 gives
        // 0 + 0 + 0.25 · 1 = 0.25.
        doubleIntegralCache[i + 1] = doubleIntegralCache[i] + L * integralCache[i] + L * L * segments[i].Evaluate(L);
        start = segmentEnd[i];
    }
}

float MultiSegmentCubic::EvaluateIntegral(float t) const
{
    float start = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        // The first segment ending at or after t is used, so a time exactly on a boundary belongs
        // to the earlier one.
        if (segmentEnd[i] >= t)
        {
            const float x = t - start;
            return integralCache[i] + x * segments[i].Evaluate(x);
        }
        start = segmentEnd[i];
    }
    return 1.0f;
}

float MultiSegmentCubic::EvaluateDoubleIntegral(float t) const
{
    float start = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        if (segmentEnd[i] >= t)
        {
            const float x = t - start;
            return doubleIntegralCache[i] + x * integralCache[i] + x * x * segments[i].Evaluate(x);
        }
        start = segmentEnd[i];
    }
    return 1.0f;
}

MinMaxRange MultiSegmentCubic::FindMinMaxIntegrated() const
{
    MinMaxRange range{0.0f, 0.0f};
    auto integral = [this](float t) { return EvaluateIntegral(t); };
    float start = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        ExtendByStationaryPoints(range, segments[i], start, segmentEnd[i], integral);
        start = segmentEnd[i];
    }
    return range;
}

MinMaxRange MultiSegmentCubic::FindMinMaxDoubleIntegrated() const
{
    return SampleDoubleIntegral([this](float t) { return EvaluateDoubleIntegral(t); });
}
