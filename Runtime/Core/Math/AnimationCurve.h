#pragma once

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>
#include <type_traits>
#include <utility>

// One key of a curve. An outSlope (or the next key's inSlope) of exactly +inf
// makes the segment hold the left value: a stepped tangent.
template <class T> struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl() = default;
    KeyframeTpl(float time_, const T& value_) : time(time_), value(value_), inSlope(), outSlope() {}
    KeyframeTpl(float time_, const T& value_, const T& inSlope_, const T& outSlope_)
        : time(time_), value(value_), inSlope(inSlope_), outSlope(outSlope_)
    {
    }

    // Stored as "time", "value", "inSlope", "outSlope": the memory order, so
    // key arrays are copied whole.
    static const char* GetTypeString() { return "Keyframe"; }
    static constexpr bool kAllowTransferOptimization = true;
    static constexpr bool kMightContainReferences = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// A segment as the cubic a·u³ + b·u² + c·u + d in u = t - time, valid for
// time <= t < timeEnd. index is the segment's left key, or -1 for no hint.
template <class T> struct AnimationCurveCache
{
    int32_t index;
    float time;
    float timeEnd;
    T a, b, c, d;
};

// Wrap modes, as stored in memory and in files. Any other value evaluates
// like repeat, without the cache.
enum CurveWrapMode : int32_t
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
};

// A keyframed function of time: keys joined by cubic Hermite segments, with a
// wrap mode before the first key and after the last. The float curve
// evaluates; the vector and quaternion curves of the animation code share the
// record and the key operations.
template <class T> class AnimationCurveTpl
{
public:
    using Keyframe = KeyframeTpl<T>;
    using Cache = AnimationCurveCache<T>;
    using KeyframeArray = dynamic_array<Keyframe>;

    // No keys, caches invalid, clamp at both ends, Euler order ZXY.
    AnimationCurveTpl();

    // Version 2: "m_Curve" (a "vector" of "Keyframe"), "m_PreInfinity",
    // "m_PostInfinity", "m_RotationOrder". A read replaces the keys and the
    // modes and invalidates the caches. Instantiated for every transfer kind
    // in the .cpp file.
    static const char* GetTypeString();
    static constexpr bool kMightContainReferences = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Both caches get index 0 and time +inf, so that no time hits them.
    void InvalidateCache();
    // (first key time, last key time); (+inf, -inf) without keys.
    std::pair<float, float> GetRange() const;

    // Inserts in time order and returns the index; -1 (and no insertion)
    // when a key with exactly that time exists.
    int AddKey(const Keyframe& key);
    // Erases [first, last); indices outside the key array are clipped to it.
    void RemoveKeys(int first, int last);
    // Drops every key whose time or value is infinite or NaN; the caller
    // invalidates the caches afterwards.
    void RemoveInvalidKeys();
    // Times times factor, slopes divided by it.
    void ScaleTime(float factor);

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[static_cast<size_t>(index)]; }
    // For replacing keys wholesale: the caller invalidates the caches afterwards.
    KeyframeArray& GetKeys() { return m_Curve; }
    const KeyframeArray& GetKeys() const { return m_Curve; }

    int32_t GetPreInfinity() const { return m_PreInfinity; }
    int32_t GetPostInfinity() const { return m_PostInfinity; }
    void SetPreInfinity(int32_t mode) { m_PreInfinity = mode; }
    void SetPostInfinity(int32_t mode) { m_PostInfinity = mode; }
    RotationOrder GetRotationOrder() const { return static_cast<RotationOrder>(m_RotationOrder); }
    void SetRotationOrder(RotationOrder order) { m_RotationOrder = order; }

    const Cache& GetCache() const { return cache; }
    const Cache& GetClampCache() const { return clampCache; }

    // Evaluation exists for the float curve only. Evaluate rewrites the
    // cache, so one curve must not be evaluated through it from two threads
    // at once; EvaluateWithoutCache only reads.
    T Evaluate(float t) requires std::is_same_v<T, float>;
    T EvaluateWithoutCache(float t) const requires std::is_same_v<T, float>;
    // The keys around t: rhs = min(lhs + 1, count - 1). The cache's index is
    // tried as a hint first (up to three neighbours).
    void FindIndexForSampling(const Cache& hint, float t, int& lhs, int& rhs) const requires std::is_same_v<T, float>;
    // Fills cache with the segment lhs..rhs shifted by timeOffset.
    void CalculateCacheData(Cache& out, int lhs, int rhs, float timeOffset) const requires std::is_same_v<T, float>;
    // t wrapped into the key range by the wrap modes (at least two keys).
    float WrapTime(float t) const requires std::is_same_v<T, float>;

private:
    Cache cache;
    Cache clampCache;
    KeyframeArray m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
    int32_t m_RotationOrder;
};

extern template class AnimationCurveTpl<float>;
// The vector and quaternion curves are instantiated member by member, so
// their inline members stay implicitly instantiated where they are used.

using Keyframe = KeyframeTpl<float>;
using AnimationCurve = AnimationCurveTpl<float>;
using AnimationCurveVec3 = AnimationCurveTpl<Vector3f>;
using AnimationCurveQuat = AnimationCurveTpl<Quaternionf>;
