/*
 * These tests check how keyframe curves are stored, wrapped and evaluated. Evaluate maps a time
 * into the key range, finds the segment and may keep its cubic in the curve's cache, while
 * EvaluateWithoutCache leaves the curve untouched; most evaluation tests run both and compare
 * them. Operations that change the keys must reset the cache, which shows as a cache time of
 * infinity. Several tests therefore evaluate once before an edit, so that there is something to
 * reset. The two evaluation forms differ on purpose at the last key of a repeating curve.
 */
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Tests/FloatLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
// Keys go in through AddKey, which sorts them by time, so the list may come in any order. A key
// whose time is already taken would be dropped without notice here.
AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys, int pre = kCurveWrapClamp, int post = kCurveWrapClamp)
{
    AnimationCurve curve;
    for (const Keyframe& k : keys)
        curve.AddKey(k);
    curve.SetPreInfinity(pre);
    curve.SetPostInfinity(post);
    return curve;
}

// The (0,0)-(1,1) segment with flat tangents is smoothstep.
float Smoothstep(float s)
{
    return s * s * (3.0f - 2.0f * s);
}

// A wavy curve of 16 keys over [0, 3] with varied slopes.
AnimationCurve MakeWavyCurve(int pre, int post)
{
    AnimationCurve curve;
    for (int i = 0; i < 16; ++i)
    {
        // The last key is at 0.2 * 15 = 3. In-slopes cycle through -0.5, 0 and 0.5 and out-slopes
        // through -0.3, -0.05, 0.2 and 0.45, so the two sides of a key differ.
        const float t = 0.2f * static_cast<float>(i);
        curve.AddKey(Keyframe(t, std::sin(3.0f * t), 0.5f * static_cast<float>(i % 3) - 0.5f,
                              0.25f * static_cast<float>(i % 4) - 0.3f));
    }
    curve.SetPreInfinity(pre);
    curve.SetPostInfinity(post);
    return curve;
}
} // namespace

TEST(CurveTest, DefaultStateIsEmptyClampedAndInvalid)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.GetKeyCount(), 0);
    EXPECT_EQ(curve.GetPreInfinity(), kCurveWrapClamp);
    EXPECT_EQ(curve.GetPostInfinity(), kCurveWrapClamp);
    EXPECT_EQ(curve.GetRotationOrder(), OrderZXY);
    EXPECT_EQ(curve.GetKeys().get_memory_label(), kMemDynamicArray);
    // An interval that begins at infinity and ends at 0 contains no time, so a fresh cache cannot
    // be hit.
    for (const AnimationCurve::Cache* c : {&curve.GetCache(), &curve.GetClampCache()})
    {
        EXPECT_EQ(c->index, 0);
        EXPECT_EQ(c->time, kInf);
        EXPECT_EQ(c->timeEnd, 0.0f);
        EXPECT_EQ(c->a, 0.0f);
        EXPECT_EQ(c->d, 0.0f);
    }
    // An empty range is inverted, so taking the minimum and maximum with another range yields that
    // other range.
    EXPECT_EQ(curve.GetRange(), std::make_pair(kInf, -kInf));
}

TEST(CurveTest, EmptyAndSingleKeyCurvesAreConstant)
{
    AnimationCurve empty;
    for (int mode : {0, 1, 2, 3})
    {
        AnimationCurve single = MakeCurve({Keyframe(2.0f, 7.5f)}, mode, mode);
        empty.SetPreInfinity(mode);
        empty.SetPostInfinity(mode);
        // NaN is in the list because arithmetic on it would give NaN: the constant has to come out
        // whatever the time is.
        for (float t : {-100.0f, 0.0f, 2.0f, 2.5f, 1e6f, kNaN})
        {
            EXPECT_EQ(empty.Evaluate(t), 0.0f) << mode << " " << t;
            EXPECT_EQ(empty.EvaluateWithoutCache(t), 0.0f);
            EXPECT_EQ(single.Evaluate(t), 7.5f) << mode << " " << t;
            EXPECT_EQ(single.EvaluateWithoutCache(t), 7.5f);
        }
    }
}

TEST(CurveTest, NonFiniteEndKeyTimesEvaluateToZero)
{
    for (float bad : {kInf, -kInf, kNaN})
    {
        AnimationCurve curve;
        // Writing to the key array directly goes round AddKey and its checks, which is the way to
        // get a non-finite time in. The cache is then reset by hand.
        curve.GetKeys().push_back(Keyframe(0.0f, 1.0f));
        curve.GetKeys().push_back(Keyframe(bad, 2.0f));
        curve.InvalidateCache();
        EXPECT_EQ(curve.Evaluate(0.5f), 0.0f);
        EXPECT_EQ(curve.EvaluateWithoutCache(0.5f), 0.0f);
    }
}

TEST(CurveTest, WrapModesOnTheUnitSegment)
{
    struct Case
    {
        int pre, post;
        float t, expected;
    };
    // Mode 2 clamps, 1 repeats and 0 plays back and forth. Repeating takes 3.75 to 0.75 and -0.75
    // to 0.25. Back and forth, 1.25 is on the way back, at 2 - 1.25 = 0.75, and 2.25 is on the way
    // forward again, at 0.25.
    const Case cases[] = {
        {2, 2, 0.5f, 0.5f},
        {2, 2, 1.0f, 1.0f},
        {2, 2, 7.0f, 1.0f},
        {2, 2, -5.0f, 0.0f},
        {2, 1, 1.0f, 0.0f}, // the last key wraps to the first (below: not without the cache)
        {2, 1, 1.25f, Smoothstep(0.25f)},
        {2, 1, 3.75f, Smoothstep(0.75f)},
        {2, 0, 1.25f, Smoothstep(0.75f)},
        {2, 0, 2.25f, Smoothstep(0.25f)},
        {2, 3, 1.25f, Smoothstep(0.25f)}, // undefined modes repeat
        {1, 2, -0.75f, Smoothstep(0.25f)},
        {0, 2, -0.25f, Smoothstep(0.25f)},
        {7, 2, -0.75f, Smoothstep(0.25f)},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)}, c.pre, c.post);
        // Without the cache, a time on the last key is inside the range and stays there.
        const float uncached = c.post == 1 && c.t == 1.0f ? 1.0f : c.expected;
        EXPECT_NEAR(curve.EvaluateWithoutCache(c.t), uncached, 1e-6f) << c.pre << "/" << c.post << " at " << c.t;
        EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-6f) << c.pre << "/" << c.post << " at " << c.t;
        // A second evaluation may come from the cache.
        EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-6f) << c.pre << "/" << c.post << " at " << c.t;
    }

    // Repeat reuses the very segment of the first period.
    AnimationCurve repeat = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)}, 2, 1);
    // Both 0.25 and 1.25 are exact in binary and so is their difference of one period, so the
    // results can be compared for equality.
    const float firstPeriod = repeat.Evaluate(0.25f);
    EXPECT_EQ(repeat.Evaluate(1.25f), firstPeriod);
}

TEST(CurveTest, CacheIntervalsFollowTheWrapMode)
{
    struct Case
    {
        int pre, post;
        float t;
        float cacheTime, cacheEnd; // NaN: the cache stays invalid
    };
    const Case cases[] = {
        {2, 2, -5.0f, -1005.0f, 0.0f}, // clamp before covers the 1000 s before t
        {2, 2, 3.0f, 1.0f, kInf},      {2, 2, 0.25f, 0.0f, 1.0f},
        {2, 1, 1.25f, 1.0f, 2.0f},                                // the segment shifted by one period
        {1, 2, -1.75f, -2.0f, -1.0f},  {2, 0, 1.25f, kNaN, kNaN}, // ping-pong is not cached
        {2, 3, 1.25f, kNaN, kNaN},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)}, c.pre, c.post);
        // The curve is new in each case, so the cached interval can only come from this one call.
        curve.Evaluate(c.t);
        const AnimationCurve::Cache& cache = curve.GetCache();
        // NaN marks the cases without caching. It never equals itself, so it needs isnan and not a
        // comparison.
        if (std::isnan(c.cacheTime))
        {
            EXPECT_EQ(cache.time, kInf) << c.t;
            continue;
        }
        EXPECT_EQ(cache.time, c.cacheTime) << c.pre << "/" << c.post << " at " << c.t;
        EXPECT_EQ(cache.timeEnd, c.cacheEnd) << c.pre << "/" << c.post << " at " << c.t;
    }
}

TEST(CurveTest, CachedEvaluationMatchesUncachedEverywhere)
{
    for (int mode : {0, 1, 2, 3})
    {
        AnimationCurve curve = MakeWavyCurve(mode, mode);
        // Forward, backward and jumping, so that hints hit and miss.
        std::vector<float> times;
        // With a period of 3, the times from -4 to 9 reach more than one period before the keys
        // and three periods in all from 0 onward.
        for (int i = -400; i <= 900; ++i)
            times.push_back(0.01f * static_cast<float>(i));
        for (int i = 900; i >= -400; i -= 7)
            times.push_back(0.01f * static_cast<float>(i));
        // Since 7919 % 1300 is 119, the times jump ahead by 1.19 and fall back on overflow: -4.00,
        // -2.81, -1.62 and so on.
        for (int i = 0; i < 200; ++i)
            times.push_back(static_cast<float>((i * 7919) % 1300 - 400) * 0.01f);
        // Period boundaries are left out: there the wrapped curve jumps, and
        // at t = last exactly the two forms differ on purpose (Evaluate wraps
        // it to the first key, EvaluateWithoutCache keeps it).
        const float range = curve.GetRange().second;
        for (float t : times)
        {
            // The distance to the nearest multiple of the period decides: t = 3 is 0 away and
            // skipped, while t = 2.99 is 0.01 away and kept.
            const float periods = t / range;
            if (std::fabs(periods - std::round(periods)) * range < 1e-3f)
                continue;
            ASSERT_NEAR(curve.Evaluate(t), curve.EvaluateWithoutCache(t), 2e-4f) << "mode " << mode << " t " << t;
        }
    }
}

TEST(CurveTest, FindIndexForSamplingWithAnyHint)
{
    AnimationCurve curve = MakeWavyCurve(2, 2);
    const int n = curve.GetKeyCount();
    // Valid indices are 0 to 15. The hints -1, 16 and 99 lie outside, and a stale or wrong hint
    // may cost time but must not change the result.
    for (int hint : {-1, 0, 3, 7, 14, 15, 16, 99})
    {
        AnimationCurve::Cache cache{};
        cache.index = hint;
        for (int i = 0; i <= 320; ++i)
        {
            const float t = 0.01f * static_cast<float>(i);
            // The value -7 is no valid index, so an output that was not written fails the checks
            // below.
            int lhs = -7;
            int rhs = -7;
            curve.FindIndexForSampling(cache, t, lhs, rhs);
            ASSERT_GE(lhs, 0);
            ASSERT_LT(lhs, n);
            // The segment is half-open: a time exactly on a key belongs to the segment that starts
            // there. From the last key on, up to t = 3.2 here, there is no right neighbour and
            // both indices are 15.
            EXPECT_EQ(rhs, lhs + 1 < n ? lhs + 1 : n - 1);
            EXPECT_LE(curve.GetKey(lhs).time, t) << "hint " << hint << " t " << t;
            if (lhs + 1 < n)
            {
                EXPECT_LT(t, curve.GetKey(lhs + 1).time) << "hint " << hint << " t " << t;
            }
        }
    }
}

TEST(CurveTest, SteppedTangentsHoldTheLeftValue)
{
    struct Case
    {
        float outSlope, inSlope;
        bool stepped;
    };
    // The segment is shaped by the out-slope of its left key and the in-slope of its right key.
    // Positive infinity on either one makes it stepped; negative infinity does not.
    const Case cases[] = {{kInf, 0.0f, true}, {0.0f, kInf, true}, {-kInf, 0.0f, false}, {0.0f, -kInf, false}};
    for (const Case& c : cases)
    {
        AnimationCurve curve =
            MakeCurve({Keyframe(0.0f, 2.0f, 0.0f, c.outSlope), Keyframe(1.0f, 5.0f, c.inSlope, 0.0f)});
        for (float t : {0.0f, 0.3f, 0.99f})
        {
            if (c.stepped)
            {
                EXPECT_EQ(curve.Evaluate(t), 2.0f);
                EXPECT_EQ(curve.EvaluateWithoutCache(t), 2.0f);
            }
            else if (t > 0.0f)
            {
                // An ordinary (if infinitely steep) slope: no longer the left value.
                EXPECT_NE(curve.Evaluate(t), 2.0f);
                // Only a difference from 2 is asked for, which an infinite or NaN result also
                // meets.
                EXPECT_NE(curve.EvaluateWithoutCache(t), 2.0f);
            }
        }
        // The hold ends at the right key: a time exactly on it gives that key's own value, even
        // after a stepped segment.
        EXPECT_EQ(curve.Evaluate(1.0f), 5.0f);
    }
}

TEST(CurveTest, VeryCloseKeysUseTheMinimumSegmentLength)
{
    AnimationCurve curve = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(0.00001f, 1.0f)});
    const float value = curve.Evaluate(0.000005f);
    const AnimationCurve::Cache& cache = curve.GetCache();
    // The cubic of a segment 0.0001 long: a = -2 / dx³, b = 3 / dx².
    EXPECT_NEAR(cache.a, -2.0f / (0.0001f * 0.0001f * 0.0001f), 2e6f);
    // The tolerances are one millionth of the expected sizes, 2e12 for a and 3e8 for b, which
    // leaves room for float rounding.
    EXPECT_NEAR(cache.b, 3.0f / (0.0001f * 0.0001f), 300.0f);
    // Only the cubic is computed with the longer length. The cached interval still ends at the
    // true time of the second key, so the next segment is not covered.
    EXPECT_EQ(cache.timeEnd, 0.00001f);
    // The position in the segment is 0.000005 / 0.0001 = 0.05, and smoothstep gives 0.0025 * 2.9 =
    // 0.00725.
    EXPECT_NEAR(value, 0.00725f, 1e-5f); // not the 0.5 of the true segment
}

TEST(CurveTest, AddKeyKeepsTimeOrderAndRefusesDuplicates)
{
    AnimationCurve curve;
    // The result is the index at which the key was inserted: 2 lands between 1 and 3 at index 1,
    // and 0 goes in front at index 0.
    EXPECT_EQ(curve.AddKey(Keyframe(1.0f, 10.0f)), 0);
    EXPECT_EQ(curve.AddKey(Keyframe(3.0f, 30.0f)), 1);
    EXPECT_EQ(curve.AddKey(Keyframe(2.0f, 20.0f)), 1);
    EXPECT_EQ(curve.AddKey(Keyframe(0.0f, 0.0f)), 0);
    curve.Evaluate(1.5f);
    EXPECT_NE(curve.GetCache().time, kInf);

    // A refused key returns -1 and leaves the old one in place, so the value at time 2 stays 20
    // and not 99.
    EXPECT_EQ(curve.AddKey(Keyframe(2.0f, 99.0f)), -1);
    EXPECT_EQ(curve.GetCache().time, kInf); // reset all the same
    ASSERT_EQ(curve.GetKeyCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(curve.GetKey(i).time, static_cast<float>(i));
        EXPECT_EQ(curve.GetKey(i).value, 10.0f * static_cast<float>(i));
    }
    EXPECT_EQ(curve.GetRange(), std::make_pair(0.0f, 3.0f));
}

TEST(CurveTest, RemoveKeysAndInvalidKeys)
{
    AnimationCurve curve;
    for (int i = 0; i < 6; ++i)
        curve.AddKey(Keyframe(static_cast<float>(i), static_cast<float>(i)));
    curve.Evaluate(0.5f);
    // The end index is exclusive: keys 1 and 2 go, and the key with time 3 moves to index 1.
    curve.RemoveKeys(1, 3);
    EXPECT_EQ(curve.GetCache().time, kInf);
    ASSERT_EQ(curve.GetKeyCount(), 4);
    EXPECT_EQ(curve.GetKey(1).time, 3.0f);
    curve.RemoveKeys(3, 100); // clipped to the keys
    // Clipped to the keys, this range is empty and removes nothing. The call before it removed
    // only index 3, which leaves three keys.
    curve.RemoveKeys(-5, 0);
    EXPECT_EQ(curve.GetKeyCount(), 3);

    AnimationCurve dirty;
    // Times and values are read in pairs. A non-finite number in either one makes the key invalid,
    // so only the pairs at 0, 3 and 6 remain, in their old order.
    const float times[] = {0.0f, kNaN, 2.0f, 3.0f, kInf, 5.0f, 6.0f};
    const float values[] = {0.0f, 1.0f, -kInf, 3.0f, 4.0f, kNaN, 6.0f};
    for (int i = 0; i < 7; ++i)
        dirty.GetKeys().push_back(Keyframe(times[i], values[i]));
    dirty.RemoveInvalidKeys();
    ASSERT_EQ(dirty.GetKeyCount(), 3);
    EXPECT_EQ(dirty.GetKey(0).time, 0.0f);
    EXPECT_EQ(dirty.GetKey(1).time, 3.0f);
    EXPECT_EQ(dirty.GetKey(2).time, 6.0f);
}

TEST(CurveTest, ScaleTimeStretchesTheCurve)
{
    AnimationCurve original = MakeWavyCurve(2, 1);
    AnimationCurve scaled = original;
    // The copy needs a filled cache of its own, or the check after ScaleTime could not tell a
    // reset from a cache that was never used.
    scaled.Evaluate(0.3f);
    scaled.ScaleTime(2.0f);
    EXPECT_EQ(scaled.GetCache().time, kInf);
    for (int i = 0; i < original.GetKeyCount(); ++i)
    {
        EXPECT_EQ(scaled.GetKey(i).time, 2.0f * original.GetKey(i).time);
        EXPECT_EQ(scaled.GetKey(i).value, original.GetKey(i).value);
        // A slope is value per time, so stretching the time by 2 halves it and keeps the shape.
        EXPECT_EQ(scaled.GetKey(i).inSlope, original.GetKey(i).inSlope / 2.0f);
        EXPECT_EQ(scaled.GetKey(i).outSlope, original.GetKey(i).outSlope / 2.0f);
    }
    // The last time lies past the keys and tests the repeat as well: 4.2 wraps to 1.2 in a period
    // of 3, and 8.4 wraps to 2.4 in a period of 6, which is the same point.
    for (float t : {0.05f, 0.7f, 1.3f, 2.9f, 4.2f})
        EXPECT_NEAR(scaled.Evaluate(2.0f * t), original.Evaluate(t), 1e-4f) << t;
}

TEST(CurveTest, VectorAndQuaternionCurvesShareTheKeyOperations)
{
    AnimationCurveVec3 positions;
    EXPECT_EQ(positions.GetRange(), std::make_pair(kInf, -kInf));
    EXPECT_EQ(positions.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 2, 3))), 0);
    EXPECT_EQ(positions.AddKey(KeyframeTpl<Vector3f>(0.5f, Vector3f(0, 0, 0))), 0);
    EXPECT_EQ(positions.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(9, 9, 9))), -1);
    // One bad component is enough to make the whole key invalid, so the range after the removal
    // ends at 1 and not at 2.
    positions.AddKey(KeyframeTpl<Vector3f>(2.0f, Vector3f(0, kNaN, 0)));
    EXPECT_EQ(positions.GetKey(0).inSlope, Vector3f(0, 0, 0));
    positions.RemoveInvalidKeys();
    EXPECT_EQ(positions.GetRange(), std::make_pair(0.5f, 1.0f));

    AnimationCurveQuat rotations;
    rotations.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf::Identity()));
    rotations.AddKey(
        KeyframeTpl<Quaternionf>(2.0f, Quaternionf::Identity(), Quaternionf(2, 2, 2, 2), Quaternionf(4, 4, 4, 4)));
    rotations.ScaleTime(2.0f);
    EXPECT_EQ(rotations.GetRange(), std::make_pair(0.0f, 4.0f));
    // Each component of the out-slope is halved, 4 / 2 = 2, while the key's time moved from 2 to
    // 4.
    EXPECT_EQ(rotations.GetKey(1).outSlope, Quaternionf(2, 2, 2, 2));
    EXPECT_EQ(rotations.GetCache().time, kInf);
}

// Runs under ThreadSanitizer: EvaluateWithoutCache only reads the curve.
TEST(CurveTest, EvaluateWithoutCacheFromFourThreads)
{
    AnimationCurve curve = MakeWavyCurve(0, 1);
    curve.Evaluate(0.5f); // leaves a hint in the cache
    // The reference values are computed on one thread before the others start. The times run from
    // -1 to 4.997, so both wrap modes and the keys between them are used.
    std::vector<float> expected;
    for (int i = 0; i < 2000; ++i)
        expected.push_back(curve.EvaluateWithoutCache(0.003f * static_cast<float>(i) - 1.0f));

    // Each thread counts in its own element, so the counters need no lock and are read only after
    // the joins.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
    {
        threads.emplace_back(
            [&, k]
            {
                for (int round = 0; round < 20; ++round)
                    for (int i = 0; i < 2000; ++i)
                        if (curve.EvaluateWithoutCache(0.003f * static_cast<float>(i) - 1.0f) != expected[i])
                            ++mismatches[k];
            });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}
