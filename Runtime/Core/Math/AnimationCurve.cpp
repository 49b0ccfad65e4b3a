/*
 * Stores keys sorted by time and evaluates the float curve between them as cubic segments.
 * Evaluate keeps the last segment as ready coefficients and answers from them while the time stays
 * inside; otherwise it wraps the time, finds the keys with FindIndexForSampling and refills the
 * cache through CalculateCacheData. Ping-pong times go to EvaluateWithoutCache, which works from
 * the keys and uses the cache only as a search hint. Cached coefficients do not follow the keys,
 * so a key change has to be followed by InvalidateCache before the next Evaluate.
 */
#include "Runtime/Core/Math/AnimationCurve.h"

#include <cmath>
#include <limits>

namespace
{
// Serves as the start time of an invalid cache, as the bounds of an empty range and as the mark of
// a stepped slope.
constexpr float kCurveInfinity = std::numeric_limits<float>::infinity();
// Keys closer than this are evaluated as if this far apart, so that the
// cubic's coefficients stay finite.
constexpr float kMinSegmentLength = 0.0001f;
// A clamp cache before the curve covers this many seconds before the time
// that built it.
constexpr float kPreClampCacheSpan = 1000.0f;

bool IsFiniteValue(float v)
{
    return std::isfinite(v);
}
bool IsFiniteValue(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool IsFiniteValue(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

Vector3f DivideSlope(const Vector3f& v, float f)
{
    return v / f;
}
Quaternionf DivideSlope(const Quaternionf& q, float f)
{
    return q / f;
}
float DivideSlope(float v, float f)
{
    return v / f;
}

// Horner form of the cubic, where u is the time since the start of the cached segment, not a 0 to
// 1 fraction.
float EvaluateCubic(const AnimationCurveCache<float>& c, float u)
{
    return c.d + u * (c.c + u * (u * c.a + c.b));
}

// t moved into [first, first + range) by whole periods.
float RepeatTime(float t, float first, float last)
{
    // For a range of 1 to 3, t = 6 gives c = 5, drops two periods and returns 2. Floor rounds down
    // for negative c too, so t = 0 also gives 2. A zero range yields NaN.
    const float range = last - first;
    const float c = t - first;
    return first + (c - range * std::floor(c / range));
}

// Folds two periods into a rise and a fall. For a range of 0 to 2, t = 3 gives k = 1 and returns
// 1, on the way back; t = -0.5 gives k = 1.5 and returns 0.5.
float PingPongTime(float t, float first, float last)
{
    const float range = last - first;
    const float c = t - first;
    const float doubled = 2.0f * range;
    const float k = c - doubled * std::floor(c / doubled) - range;
    return first + (range - std::fabs(k));
}
} // namespace

template <class T>
AnimationCurveTpl<T>::AnimationCurveTpl()
    : cache(), clampCache(), m_Curve(kMemDynamicArray), m_PreInfinity(kCurveWrapClamp), m_PostInfinity(kCurveWrapClamp),
      m_RotationOrder(kDefaultRotationOrder)
{
    InvalidateCache();
}

template <class T> void AnimationCurveTpl<T>::InvalidateCache()
{
    // The index stays a usable search hint. timeEnd needs no reset: a finite t fails the test
    // against time, and an infinite t fails t < timeEnd.
    cache.index = 0;
    cache.time = kCurveInfinity;
    clampCache.index = 0;
    clampCache.time = kCurveInfinity;
}

template <class T> std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // The reversed bounds leave another range unchanged when the two are joined by minimum and
    // maximum.
    if (m_Curve.empty())
        return {kCurveInfinity, -kCurveInfinity};
    return {m_Curve.front().time, m_Curve.back().time};
}

template <class T> int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    // The first key whose time is not below the new one.
    size_t lo = 0;
    size_t hi = m_Curve.size();
    while (lo < hi)
    {
        // With key times 0, 1 and 3, a new time of 2 moves lo to 2 and then hi to 2, so the key
        // goes in before the one at 3.
        const size_t mid = lo + (hi - lo) / 2;
        if (m_Curve[mid].time < key.time)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < m_Curve.size() && m_Curve[lo].time == key.time)
        return -1;
    const Keyframe copy = key; // the key may live in the array itself
    m_Curve.insert(m_Curve.begin() + lo, &copy, &copy + 1);
    return static_cast<int>(lo);
}

template <class T> void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    InvalidateCache();
    const int count = GetKeyCount();
    // The order matters: last is clipped against the already clipped first, so erase gets a valid
    // range. With 4 keys, (-2, 9) removes all of them and (3, 1) removes none.
    first = first < 0 ? 0 : (first > count ? count : first);
    last = last < first ? first : (last > count ? count : last);
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
}

template <class T> void AnimationCurveTpl<T>::RemoveInvalidKeys()
{
    // Compacts in place and keeps the order. kept never passes i, so no unread key is overwritten.
    // Slopes are not tested, since an infinite slope is a legal stepped tangent.
    size_t kept = 0;
    for (size_t i = 0; i < m_Curve.size(); ++i)
    {
        const Keyframe& key = m_Curve[i];
        if (std::isfinite(key.time) && IsFiniteValue(key.value))
            m_Curve[kept++] = key;
    }
    m_Curve.resize_uninitialized(kept);
}

template <class T> void AnimationCurveTpl<T>::ScaleTime(float factor)
{
    // A slope is value per time, so dividing it keeps the shape: with factor 2, a key at 3 with
    // slope 4 moves to 6 with slope 2. The factor must be positive, because the keys are not
    // sorted again.
    for (Keyframe& key : m_Curve)
    {
        key.time *= factor;
        key.inSlope = DivideSlope(key.inSlope, factor);
        key.outSlope = DivideSlope(key.outSlope, factor);
    }
    InvalidateCache();
}

template <class T> T AnimationCurveTpl<T>::Evaluate(float t) requires std::is_same_v<T, float>
{
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;
    // The fast path, which looks at no key. It can come before the test for an empty curve because
    // an invalidated cache matches no time.
    if (cache.time <= t && t < cache.timeEnd)
        return EvaluateCubic(cache, t - cache.time);
    if (count == 0)
        return 0.0f;
    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;
    if (!std::isfinite(first) || !std::isfinite(last))
        return 0.0f;

    int lhs;
    int rhs;
    // In repeat mode a time equal to last already starts the next period: with keys from 0 to 2, t
    // = 2 samples the key at 0.
    if (t >= last)
    {
        if (m_PostInfinity == kCurveWrapRepeat)
        {
            float wrapped = RepeatTime(t, first, last);
            // Rounding may land a hair outside the range; a NaN (keys all at
            // one time) takes the first key.
            if (!(wrapped >= first))
                wrapped = first;
            else if (wrapped > last)
                wrapped = last;
            // The segment is cached shifted by the period offset, so that
            // later times of the same period hit it.
            FindIndexForSampling(cache, wrapped, lhs, rhs);
            // With keys at 0 and 2, t = 5 wraps to 1 and the offset is 4, so the cache covers 4 to
            // 6 and u is 1 for this call.
            CalculateCacheData(cache, lhs, rhs, t - wrapped);
        }
        else if (m_PostInfinity == kCurveWrapClamp)
        {
            // A constant cubic without an end, so later finite times take the fast path.
            cache.time = last;
            cache.timeEnd = kCurveInfinity;
            cache.a = cache.b = cache.c = 0.0f;
            cache.d = m_Curve[count - 1].value;
        }
        else
        {
            // Every other period of ping-pong runs backwards, which a segment that is merely
            // shifted in time cannot represent.
            return EvaluateWithoutCache(t);
        }
    }
    else if (t < first)
    {
        if (m_PreInfinity == kCurveWrapRepeat)
        {
            const float wrapped = RepeatTime(t, first, last);
            FindIndexForSampling(cache, wrapped, lhs, rhs);
            CalculateCacheData(cache, lhs, rhs, t - wrapped);
        }
        else if (m_PreInfinity == kCurveWrapClamp)
        {
            // For t = -5 and a first key at 0 this covers -1005 to 0. An earlier time misses and
            // builds a new span.
            cache.time = t - kPreClampCacheSpan;
            cache.timeEnd = first;
            cache.a = cache.b = cache.c = 0.0f;
            cache.d = m_Curve[0].value;
        }
        else
        {
            return EvaluateWithoutCache(t);
        }
    }
    else
    {
        FindIndexForSampling(cache, t, lhs, rhs);
        CalculateCacheData(cache, lhs, rhs, 0.0f);
    }
    return EvaluateCubic(cache, t - cache.time);
}

template <class T> T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const requires std::is_same_v<T, float>
{
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;
    if (count == 0)
        return 0.0f;
    if (!std::isfinite(m_Curve[0].time) || !std::isfinite(m_Curve[count - 1].time))
        return 0.0f;

    const float wrapped = WrapTime(t);
    int lhs;
    int rhs;
    // Only the index of the cache is read here, and nothing is written back.
    FindIndexForSampling(cache, wrapped, lhs, rhs);
    const Keyframe& left = m_Curve[static_cast<size_t>(lhs)];
    const Keyframe& right = m_Curve[static_cast<size_t>(rhs)];
    // Must precede the tangent products: at the left key an infinite tangent would be multiplied
    // by a zero weight and give NaN.
    if (left.outSlope == kCurveInfinity || right.inSlope == kCurveInfinity)
        return left.value;

    const float dx = right.time - left.time;
    float s = 0.0f;
    float m0 = 0.0f;
    float m1 = 0.0f;
    // At the last key both indices are the same and dx is 0. s then stays 0, h00 is 1 and the
    // result is the key's own value.
    if (dx != 0.0f)
    {
        s = (wrapped - left.time) / dx;
        m0 = dx * left.outSlope;
        m1 = dx * right.inSlope;
    }
    // Here h01 weighs the right tangent and h11 the right value. Halfway, at s = 0.5, the weights
    // are 0.5, 0.125, -0.125 and 0.5, so values 0 and 4 with flat tangents give 2.
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = s3 - s2;
    const float h11 = 3.0f * s2 - 2.0f * s3;
    return left.value * h00 + m0 * h10 + m1 * h01 + right.value * h11;
}

template <class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& hint, float t, int& lhs,
                                                int& rhs) const requires std::is_same_v<T, float>
{
    const int count = GetKeyCount();
    const int h = hint.index;
    // A hint beyond the keys (left by a caller that replaced them) is no hint.
    if (h >= 0 && h < count)
    {
        if (t > m_Curve[h].time)
        {
            // Each failed step proves that t is not below the next key, so the first hit is the
            // right segment. With key times 0 to 4, hint 1 and t = 2.5, the second step returns 2
            // and 3.
            for (int i = 0; i < 3; ++i)
            {
                if (h + i + 1 < count && t < m_Curve[h + i + 1].time)
                {
                    lhs = h + i;
                    rhs = lhs + 1 < count - 1 ? lhs + 1 : count - 1;
                    return;
                }
            }
        }
        else
        {
            for (int i = 0; i < 3; ++i)
            {
                if (h - i >= 0 && t >= m_Curve[h - i].time)
                {
                    lhs = h - i;
                    rhs = lhs + 1 < count - 1 ? lhs + 1 : count - 1;
                    return;
                }
            }
        }
    }

    // The first key whose time is above t.
    int lo = 0;
    int hi = count;
    // A time equal to a key's goes to the right of it, so that key becomes lhs: with key times 0,
    // 1 and 3, t = 1 ends at lo = 2 and gives 1 and 2.
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        if (t < m_Curve[mid].time)
            hi = mid;
        else
            lo = mid + 1;
    }
    // A time before the first key (only rounding in the repeat formula gets
    // here with one) samples the first segment rather than key -1.
    lhs = lo > 0 ? lo - 1 : 0;
    rhs = lhs + 1 < count - 1 ? lhs + 1 : count - 1;
}

template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& out, int lhs, int rhs,
                                              float timeOffset) const requires std::is_same_v<T, float>
{
    const Keyframe& left = m_Curve[static_cast<size_t>(lhs)];
    const Keyframe& right = m_Curve[static_cast<size_t>(rhs)];
    out.index = lhs;
    out.time = left.time + timeOffset;
    out.timeEnd = right.time + timeOffset;

    // Only the divisor is widened; time and timeEnd keep the true key times.
    float dx = right.time - left.time;
    if (dx < kMinSegmentLength)
        dx = kMinSegmentLength;
    const float dy = right.value - left.value;
    const float m1 = left.outSlope;
    const float m2 = right.inSlope;
    // Hermite form rewritten as powers of u. Keys (0, 0) and (2, 4) with flat slopes give a = -1
    // and b = 3, hence 2 at u = 1 and 4 at u = 2.
    const float e = 1.0f / (dx * dx);
    out.a = e * (dx * m1 + dx * m2 - dy - dy) / dx;
    out.b = e * (3.0f * dy - dx * m1 - dx * m1 - dx * m2);
    out.c = m1;
    out.d = left.value;
    // Replaces the unusable coefficients left by an infinite slope, so that d, the left value,
    // holds for the whole segment.
    if (m1 == kCurveInfinity || m2 == kCurveInfinity)
    {
        out.a = 0.0f;
        out.b = 0.0f;
        out.c = 0.0f;
    }
}

template <class T> float AnimationCurveTpl<T>::WrapTime(float t) const requires std::is_same_v<T, float>
{
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    if (t < first)
    {
        if (m_PreInfinity == kCurveWrapClamp)
            return first;
        if (m_PreInfinity != kCurveWrapPingPong)
            return RepeatTime(t, first, last);
        return PingPongTime(t, first, last);
    }
    // A time equal to last stays there in every mode instead of wrapping to first.
    if (t <= last)
        return t;
    if (m_PostInfinity == kCurveWrapClamp)
        return last;
    if (m_PostInfinity != kCurveWrapPingPong)
        return RepeatTime(t, first, last);
    return PingPongTime(t, first, last);
}

// The header declares this instantiation extern, so other files link against the members generated
// here.
template class AnimationCurveTpl<float>;

// The vector and quaternion curves get their shared members one by one: some
// compilers also instantiate the float-only members on a whole-class
// instantiation, although their constraints exclude them.
#define KAVEL_INSTANTIATE_CURVE_MEMBERS(T)                                                                             \
    template AnimationCurveTpl<T>::AnimationCurveTpl();                                                               \
    template void AnimationCurveTpl<T>::InvalidateCache();                                                             \
    template std::pair<float, float> AnimationCurveTpl<T>::GetRange() const;                                           \
    template int AnimationCurveTpl<T>::AddKey(const Keyframe& key);                                                    \
    template void AnimationCurveTpl<T>::RemoveKeys(int first, int last);                                               \
    template void AnimationCurveTpl<T>::RemoveInvalidKeys();                                                           \
    template void AnimationCurveTpl<T>::ScaleTime(float factor);
// A shared member defined in this file also needs a line in the macro, or using it on these two
// curves fails to link.
KAVEL_INSTANTIATE_CURVE_MEMBERS(Vector3f)
KAVEL_INSTANTIATE_CURVE_MEMBERS(Quaternionf)
#undef KAVEL_INSTANTIATE_CURVE_MEMBERS
