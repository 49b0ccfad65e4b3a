/*
 * Drives LOD selection with a hand-set clock and made-up cameras, and checks the level masks and
 * fades that come out. A group's metric is its scaled distance, or the scaled orthographic size;
 * it is compared with the level bounds, and the chosen level becomes a bit in a mask. Record 0 of
 * a manager is reserved, so groups start at index 1 and slot 0 must come out as zero. Selection
 * reads masks and fades as the previous state and overwrites them, so the order of calls matters
 * for animated fades.
 */
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Core/Tests/RuntimeStaticsScope.h"
#include "Runtime/Meshes/LODGroupManager.h"
#include "Runtime/Objects/QualitySettings.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Time in seconds as the managers under test see it. The clock is a plain function without
// arguments, so the value it returns has to live outside the tests.
double s_LODTestNow = 0.0;
double LODTestClock()
{
    return s_LODTestNow;
}

// Camera identities only; never dereferenced.
const Camera* LODTestCamera(int n)
{
    // Different n give different addresses, such as 0x1000 and 0x2000, which is enough to tell
    // cameras apart as keys.
    return reinterpret_cast<const Camera*>(static_cast<uintptr_t>(0x1000 * n));
}

// Three levels ending at metrics 10, 20 and 40, culled from 80, no fades.
LODGroupRecord ThreeLevelRecord(Vector3f at = Vector3f(0, 0, 0))
{
    // Fields not set here keep their initial values, and tests that need fades, a lower bound or a
    // forced mask set them on a copy.
    LODGroupRecord record{};
    record.referencePoint = at;
    record.cullBound = 80.0f;
    record.levelCount = 3;
    record.levelBounds[0] = 10.0f;
    record.levelBounds[1] = 20.0f;
    record.levelBounds[2] = 40.0f;
    return record;
}

// A perspective camera of 90 degrees (metric scale 2 at bias 1) at x.
LODParameters PerspectiveAt(float x)
{
    // For a group at the origin the metric is twice the distance: x = 4 gives 8 and x = -6 gives
    // 12.
    LODParameters parameters{};
    parameters.fieldOfView = 90.0f;
    parameters.cameraPosition = Vector3f(x, 0, 0);
    return parameters;
}

// The metric is twice the size, so size 8 gives 16. The camera stands 1000 units away on purpose:
// if distance counted, a three-level group at the origin would be culled.
LODParameters Orthographic(float size)
{
    LODParameters parameters{};
    parameters.isOrthographic = true;
    parameters.orthoSize = size;
    parameters.cameraPosition = Vector3f(1000, 0, 0);
    return parameters;
}

struct LODManagerTest : ::testing::Test
{
    LODManagerTest()
    {
        // The static time outlives a test, so it is set back to 100 before each one.
        s_LODTestNow = 100.0;
        manager.SetClock(&LODTestClock);
    }

    // Runs selection for the one group record at index 1, keeping the state
    // between calls as a camera's data would. A lone group is selected one
    // at a time; the same record in every slot of two blocks of four, from
    // the same previous state, goes four at a time, and each copy must end
    // exactly where the lone one did.
    void Select(const LODParameters& parameters, float deltaTime = 0.0f)
    {
        // Selection overwrites masks and fades in place, so the previous state is saved here for
        // the copies to start from.
        const uint8_t previousMask = masks[1];
        const float previousFade = fades[1];
        ComputeCameraLODGroups(manager, parameters, masks, fades, deltaTime);
        // Two records are the reserved one and a lone group. With any other count there is no
        // single result to hold the copies to.
        if (manager.GetLODGroupRecordCount() != 2)
            return;
        constexpr uint32_t kCopies = 8;
        LODGroupManager wide;
        // A new manager has its own settings, so the bias and maximum level must be carried over
        // or the copies would select by other metrics and start levels.
        wide.SetLODBias(manager.GetLODBias());
        wide.SetMaximumLODLevel(manager.GetMaximumLODLevel());
        for (uint32_t i = 0; i < kCopies; ++i)
            wide.AddLODGroupRecord(manager.GetLODGroupRecord(1));
        // One extra slot is for the reserved record at index 0.
        std::vector<uint8_t> wideMasks(kCopies + 1, previousMask);
        std::vector<float> wideFades(kCopies + 1, previousFade);
        ComputeCameraLODGroups(wide, parameters, wideMasks.data(), wideFades.data(), deltaTime);
        for (uint32_t i = 1; i <= kCopies; ++i)
        {
            EXPECT_EQ(wideMasks[i], masks[1]) << "copy " << i;
            // Comparing the bits is stricter than comparing floats: it tells 0 from -0 and accepts
            // a NaN that matches.
            EXPECT_EQ(std::bit_cast<uint32_t>(wideFades[i]), std::bit_cast<uint32_t>(fades[1])) << "copy " << i;
        }
    }

    LODGroupManager manager;
    // Slot 0 starts with values that selection must clear, so a test can see that the reserved
    // record is written too.
    uint8_t masks[2] = {0xFF, 0};
    float fades[2] = {-1.0f, 0.0f};
};

TEST_F(LODManagerTest, ACameraIsComputedAtMostOncePerMillisecondAndFollowsNewRecords)
{
    manager.AddLODGroupRecord(ThreeLevelRecord());
    const Camera* camera = LODTestCamera(1);
    CameraLODResult first = ComputeCameraLODs(manager, PerspectiveAt(4), camera, 0.0f); // metric 8
    ASSERT_EQ(first.count, 2u);
    EXPECT_EQ(first.activeLODMasks[0], 0);
    EXPECT_EQ(first.activeLODMasks[1], 0b001);

    struct Case
    {
        double after;
        uint8_t mask;
    };
    // The camera moved to metric 12 (level 1); only a gap above 1 ms recomputes.
    const Case cases[] = {{0.0, 0b001}, {0.0005, 0b001}, {0.0009, 0b001}, {0.0011, 0b010}};
    // A new manager for each case keeps the result cached by one case from reaching the next. The
    // time goes back to 100 before the first computation, so c.after is the exact age asked for.
    for (const Case& c : cases)
    {
        LODGroupManager fresh;
        fresh.SetClock(&LODTestClock);
        fresh.AddLODGroupRecord(ThreeLevelRecord());
        s_LODTestNow = 100.0;
        ComputeCameraLODs(fresh, PerspectiveAt(4), camera, 0.0f);
        s_LODTestNow = 100.0 + c.after;
        // The new position would give level 1. A mask of 0b001 therefore shows that the earlier
        // result was handed out again.
        const CameraLODResult again = ComputeCameraLODs(fresh, PerspectiveAt(6), camera, 0.0f);
        EXPECT_EQ(again.activeLODMasks[1], c.mask) << c.after;
    }

    // A record added later is covered from the camera's next computation on.
    const uint16_t added = manager.AddLODGroupRecord(ThreeLevelRecord(Vector3f(10, 0, 0)));
    EXPECT_EQ(added, 2);
    // A full second is well past the 1 ms limit, so this call computes again and its arrays grow
    // to three entries.
    s_LODTestNow += 1.0;
    const CameraLODResult grown = ComputeCameraLODs(manager, PerspectiveAt(4), camera, 0.0f);
    ASSERT_EQ(grown.count, 3u);
    EXPECT_EQ(grown.activeLODMasks[1], 0b001);
    EXPECT_EQ(grown.activeLODMasks[2], 0b010); // distance 6, metric 12
    // The same camera reuses its data, so there is still one entry after several computations.
    EXPECT_EQ(manager.GetCameraLODDataCount(), 1u);
}

// Data lasts as long as the cross-fade duration, 0.5 s. The early camera was computed at 100.0 and
// the late one at 100.3, so at 100.51 their ages are 0.51 and 0.21 and the first alone is dropped.
TEST_F(LODManagerTest, CameraDataIsDroppedWhenStaleOrWhenItsCameraGoes)
{
    const Camera* early = LODTestCamera(1);
    const Camera* late = LODTestCamera(2);
    ComputeCameraLODs(manager, PerspectiveAt(0), early, 0.0f);
    s_LODTestNow = 100.3;
    ComputeCameraLODs(manager, PerspectiveAt(0), late, 0.0f);

    s_LODTestNow = 100.5; // exactly the duration old: kept
    RemoveStaleCameraLODData(manager);
    EXPECT_EQ(manager.GetCameraLODDataCount(), 2u);
    s_LODTestNow = 100.51;
    RemoveStaleCameraLODData(manager);
    EXPECT_EQ(manager.FindCameraLODData(early), nullptr);
    ASSERT_NE(manager.FindCameraLODData(late), nullptr);

    RemoveCameraLODData(manager, early); // already gone: nothing happens
    EXPECT_EQ(manager.GetCameraLODDataCount(), 1u);
    RemoveCameraLODData(manager, late);
    EXPECT_EQ(manager.GetCameraLODDataCount(), 0u);
}

TEST(LODGroupManagerTest, TheProcessWideManagerHasOnlyItsReservedRecord)
{
    EXPECT_EQ(GetLODGroupManager(), nullptr);
    {
        // The manager exists while this scope object lives. The inner braces end it before the
        // null check further down.
        RuntimeStaticsScope statics;
        LODGroupManager* manager = GetLODGroupManager();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetManagerIndex(), 0);
        EXPECT_EQ(manager->GetLODBias(), 1.0f);
        EXPECT_EQ(manager->GetMaximumLODLevel(), 0);
        EXPECT_EQ(manager->GetCrossFadeAnimationDuration(), 0.5f);

        // Managers are collected by their index: this one has index 0 and takes the first slot,
        // and slots without a manager hold null.
        dynamic_array<LODGroupManager*> managers;
        CollectLODGroupManagers(nullptr, managers, false);
        ASSERT_FALSE(managers.empty());
        EXPECT_EQ(managers[0], manager);
        for (size_t i = 1; i < managers.size(); ++i)
            EXPECT_EQ(managers[i], nullptr);

        // With no group added the result still has one entry, the reserved record, which has an
        // empty mask and no fade.
        const CameraLODResult result = ComputeCameraLODs(*manager, PerspectiveAt(3), LODTestCamera(1), 0.1f);
        ASSERT_EQ(result.count, 1u);
        EXPECT_EQ(result.activeLODMasks[0], 0);
        EXPECT_EQ(result.lodFades[0], 0.0f);

        dynamic_array<CameraLODResult> results;
        results.push_back(result);
        SceneNode node{};
        EXPECT_EQ(GetRendererLODFade(results, node), 0.0f);

        // The quality settings' chosen level reaches the manager.
        QualitySettingsTargets targets;
        FillLODQualitySettingsTargets(targets);
        // The settings reach the manager through a function pointer, so it has to be filled before
        // it can be called.
        ASSERT_NE(targets.setLODValues, nullptr);
        targets.setLODValues(2.5f, 3);
        EXPECT_EQ(manager->GetLODBias(), 2.5f);
        EXPECT_EQ(manager->GetMaximumLODLevel(), 3);
    }
    EXPECT_EQ(GetLODGroupManager(), nullptr);
    // Without a manager the quality values go nowhere.
    QualitySettingsTargets targets;
    FillLODQualitySettingsTargets(targets);
    // The call itself is the check: it must return normally while there is no manager to receive
    // the values.
    targets.setLODValues(2.0f, 1);
}

TEST_F(LODManagerTest, LevelsFollowTheMetricTheBiasAndTheMaximumLevel)
{
    struct Case
    {
        const char* name;
        LODParameters camera;
        float bias;
        int32_t maximumLevel;
        int32_t forcedMask;
        uint8_t mask;
    };
    // The perspective metric is 2 * distance / bias: distance 6 gives 12, with bias 2 it gives 6,
    // and with bias 0.5 it gives 24. Distance 5 gives exactly 10, which no longer counts as level
    // 0. Distance 30 gives 60, past the last bound of 40 yet below the cull bound of 80, and the
    // mask is empty there too. Orthographic size 8 gives 16, or 32 with bias 0.5.
    const Case cases[] = {
        {"metric 8", PerspectiveAt(4), 1.0f, 0, 0, 0b001},
        {"metric 12", PerspectiveAt(-6), 1.0f, 0, 0, 0b010},
        {"bias 2 halves the metric", PerspectiveAt(6), 2.0f, 0, 0, 0b001},
        {"bias 0.5 doubles it", PerspectiveAt(6), 0.5f, 0, 0, 0b100},
        {"a bound belongs to the next level", PerspectiveAt(5), 1.0f, 0, 0, 0b010},
        {"past the last level", PerspectiveAt(30), 1.0f, 0, 0, 0},
        {"at the cull bound", PerspectiveAt(40), 1.0f, 0, 0, 0},
        {"maximum level skips finer levels", PerspectiveAt(4), 1.0f, 1, 0, 0b010},
        {"maximum level beyond the levels culls", PerspectiveAt(4), 1.0f, 3, 0, 0},
        {"maximum level 8 culls", PerspectiveAt(4), 1.0f, 8, 0, 0},
        {"orthographic size 3", Orthographic(3), 1.0f, 0, 0, 0b001},
        {"orthographic size 8", Orthographic(8), 1.0f, 0, 0, 0b010},
        {"orthographic size 8, bias 0.5", Orthographic(8), 0.5f, 0, 0, 0b100},
        {"forced mask wins near", PerspectiveAt(1), 1.0f, 0, 0b100, 0b100},
        {"forced mask wins culled", PerspectiveAt(100), 1.0f, 0, 0b100, 0b100},
    };
    manager.AddLODGroupRecord(ThreeLevelRecord());
    for (const Case& c : cases)
    {
        manager.SetLODBias(c.bias);
        manager.SetMaximumLODLevel(c.maximumLevel);
        // The record is read back, changed and stored again, so a case with mask 0 also clears the
        // forced mask of the case before it.
        LODGroupRecord record = manager.GetLODGroupRecord(1);
        record.forcedLODMask = c.forcedMask;
        manager.SetLODGroupRecord(1, record);
        // A leftover fade that selection must replace with 0, since no level here has a fade
        // setting.
        fades[1] = 0.7f;
        Select(c.camera);
        EXPECT_EQ(masks[0], 0) << c.name;
        EXPECT_EQ(fades[0], 0.0f) << c.name;
        EXPECT_EQ(masks[1], c.mask) << c.name;
        EXPECT_EQ(fades[1], 0.0f) << c.name;
    }
}

// The search walks up from the start level and stops at the first bound above the metric; it does
// not look for the smallest fitting bound. With bounds 10, 5, 40 a metric of 12 passes both 10 and
// 5 and stops at level 2, while a metric of 8 stops at level 0.
TEST_F(LODManagerTest, TheLevelIsTheFirstFromTheStartWhoseBoundIsNotReached)
{
    struct Case
    {
        const char* name;
        int32_t levelCount;
        float bounds[kMaximumLODLevels];
        int32_t maximumLevel;
        float distance; // metric is twice this
        uint8_t mask;
    };
    // In the eight-level row the metric is 6, which has reached bounds 1 to 6, so the bound of 7
    // gives index 6. The last row claims nine levels, but the array ends at kMaximumLODLevels, so
    // the walk must stop there.
    const Case cases[] = {
        {"a later smaller bound is passed over", 3, {10, 5, 40}, 0, 6.0f, 0b100},
        {"a later smaller bound does not count first", 3, {10, 5, 40}, 0, 4.0f, 0b001},
        {"an earlier stop wins over a later bound", 3, {10, 30, 20}, 0, 12.5f, 0b010},
        {"bounds past the level count are not read", 2, {10, 20, 1000}, 0, 15.0f, 0},
        {"the start level skips an unreached bound", 3, {10, 20, 40}, 1, 2.0f, 0b010},
        {"all eight levels", 8, {1, 2, 3, 4, 5, 6, 7, 100}, 0, 3.0f, 0b1000000},
        {"a count past eight reads eight bounds", 9, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 30.0f, 0},
    };
    for (const Case& c : cases)
    {
        LODGroupRecord record{};
        // The cull bound is far beyond the metrics used, so an empty mask comes from the level
        // bounds alone.
        record.cullBound = 10000.0f;
        record.levelCount = c.levelCount;
        std::copy(c.bounds, c.bounds + kMaximumLODLevels, record.levelBounds);
        // The record is added once and then replaced. Adding one for each case would raise the
        // count above 2, and Select would skip its comparison with the copies.
        if (manager.GetLODGroupRecordCount() < 2)
            manager.AddLODGroupRecord(record);
        else
            manager.SetLODGroupRecord(1, record);
        manager.SetMaximumLODLevel(c.maximumLevel);
        Select(PerspectiveAt(c.distance));
        EXPECT_EQ(masks[1], c.mask) << c.name;
        EXPECT_EQ(fades[1], 0.0f) << c.name;
    }
}

// Many groups at once: each gets the level and fade it gets alone, to the
// bit, for both projections.
TEST(LODGroupManagerTest, ManyGroupsSelectAsEachWouldAlone)
{
    constexpr uint32_t kGroups = 150; // blocks of several sizes and a remainder
    const auto recordAt = [](uint32_t i)
    {
        // Groups stretch along x up to 43.5, so the perspective camera sees them at many metrics.
        // Odd groups have no fade on level 1, and groups 37, 74, 111 and 148 have a forced mask.
        LODGroupRecord record = ThreeLevelRecord(Vector3f(float(i) * 0.29f, float(i % 5), -float(i % 3)));
        record.fadeSettings[0] = LODFadeWidth(3.0f);
        record.fadeSettings[1] = i % 2 == 0 ? kLODFadePercentage : 0;
        record.forcedLODMask = i % 37 == 0 ? 0b100 : 0;
        return record;
    };
    LODGroupManager many;
    // Counting from 1 makes i equal to the index that the record gets.
    for (uint32_t i = 1; i <= kGroups; ++i)
        many.AddLODGroupRecord(recordAt(i));
    LODParameters perspective{};
    perspective.fieldOfView = 70.0f;
    perspective.cameraPosition = Vector3f(-1.5f, 0.5f, 0.25f);
    for (const LODParameters& camera : {perspective, Orthographic(6)})
    {
        // This run starts from 0xFF and -1, the lone run below from zeros. They must still agree,
        // since without animated fades the previous state has no say.
        std::vector<uint8_t> masks(kGroups + 1, 0xFF);
        std::vector<float> fades(kGroups + 1, -1.0f);
        ComputeCameraLODGroups(many, camera, masks.data(), fades.data(), 0.0f);
        std::vector<uint8_t> seen;
        for (uint32_t i = 1; i <= kGroups; ++i)
        {
            LODGroupManager alone;
            alone.AddLODGroupRecord(recordAt(i));
            uint8_t mask[2] = {};
            float fade[2] = {};
            ComputeCameraLODGroups(alone, camera, mask, fade, 0.0f);
            EXPECT_EQ(masks[i], mask[1]) << i;
            EXPECT_EQ(std::bit_cast<uint32_t>(fades[i]), std::bit_cast<uint32_t>(fade[1])) << i;
            seen.push_back(masks[i]);
        }
        // An orthographic metric is the same for all groups, 12 here, so the variety looked for
        // below can come from the perspective camera alone.
        if (camera.isOrthographic)
            continue;
        // Makes sure the scene really covers culled groups, all three levels and a cross-fade
        // between levels 0 and 1; otherwise agreement would prove little.
        for (uint8_t mask : {0b000, 0b001, 0b011, 0b010, 0b100})
        {
            EXPECT_NE(std::find(seen.begin(), seen.end(), mask), seen.end()) << int(mask);
        }
    }
}

// Groups of every kind (level counts 0 to 9, unordered, infinite and NaN
// bounds, every fade setting, forced masks, NaN positions, any previous
// state) in blocks of four select exactly as each does alone, for every
// start level, both projections and with and without time passing.
TEST(LODGroupManagerTest, GroupsOfEveryKindSelectInBlocksAsEachWouldAlone)
{
    // A fixed seed makes the records repeatable, so a failing group number can be looked up again.
    // An added or removed call to next changes all records after it.
    uint32_t seed = 12345u;
    const auto next = [&seed](uint32_t range)
    {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short cycles, so they are shifted out
        // before the remainder is taken.
        return (seed >> 8) % range;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Zero is listed three times so that about three in ten levels have no fade. The last entry is
    // a pattern that stands for no known fade.
    const uint32_t fadeChoices[] = {0,
                                    0,
                                    0,
                                    LODFadeWidth(3.0f),
                                    LODFadeWidth(40.0f),
                                    LODFadeWidth(-1.0f),
                                    kLODFadePercentage,
                                    kLODFadeAnimated,
                                    kLODFadeAnimatedBothWays,
                                    0x80000002u};
    // Besides single levels and neighbouring pairs there is 0xFF, which is neither, so that odd
    // previous states are covered as well.
    const uint8_t maskChoices[] = {0, 0b1, 0b10, 0b11, 0b100, 0b110, 0b1000, 0b1100, 0b10000000, 0xFF};
    constexpr uint32_t kGroups = 403; // blocks of four and a remainder of three
    std::vector<LODGroupRecord> records(kGroups + 1);
    // Slot 0 is for the reserved record, so g indexes records, masks and fades alike.
    std::vector<uint8_t> previousMasks(kGroups + 1);
    std::vector<float> previousFades(kGroups + 1);
    LODGroupManager many;
    for (uint32_t g = 1; g <= kGroups; ++g)
    {
        LODGroupRecord& record = records[g];
        record = LODGroupRecord{};
        record.referencePoint = Vector3f(float(next(60)) - 30.0f, float(next(20)) - 10.0f, float(next(10)));
        if (next(50) == 0)
            record.referencePoint.y = nan;
        // Counts run from 0, a group with no levels, to 9, one more than the bounds array holds.
        record.levelCount = int32_t(next(10));
        // Now and then exactly an orthographic metric below: at the bound is culled.
        const float cullChoices[] = {infinity, 12.0f, 60.0f};
        // The metrics of orthographic sizes 6 and 30 are 12 and 60, which hits those cull bounds
        // exactly. The other bounds lie between 20 and 159.
        record.cullBound = next(4) == 0 ? cullChoices[next(3)] : float(20 + next(140));
        record.lowerBound = float(next(10));
        float bound = 0.0f;
        for (int32_t i = 0; i < kMaximumLODLevels; ++i)
        {
            bound += float(next(30));
            record.levelBounds[i] = next(10) == 0 ? float(next(120)) : bound; // now and then out of order
        }
        if (next(6) == 0)
            record.levelBounds[next(4)] = nan;
        if (next(20) == 0)
            record.levelBounds[next(8)] = infinity;
        for (uint32_t& fade : record.fadeSettings)
            fade = fadeChoices[next(sizeof(fadeChoices) / sizeof(fadeChoices[0]))];
        // About one group in 25 gets a forced bit, which may lie past its own level count.
        record.forcedLODMask = next(25) == 0 ? int32_t(1u << next(8)) : 0;
        previousMasks[g] = maskChoices[next(sizeof(maskChoices) / sizeof(maskChoices[0]))];
        previousFades[g] = float(next(5)) * 0.25f;
        many.AddLODGroupRecord(record);
    }
    // A record replaced after adding is selected by its new fields.
    LODGroupRecord replaced = records[7];
    replaced.levelCount = 3;
    replaced.fadeSettings[0] = replaced.fadeSettings[1] = replaced.fadeSettings[2] = 0;
    replaced.forcedLODMask = 0;
    replaced.cullBound = infinity;
    // The local copy changes together with the manager's, because the lone runs below are built
    // from records.
    records[7] = replaced;
    many.SetLODGroupRecord(7, replaced);

    LODParameters perspective{};
    perspective.fieldOfView = 60.0f;
    perspective.cameraPosition = Vector3f(0.5f, -0.25f, -3.0f);
    uint32_t compared = 0;
    for (const LODParameters& camera : {perspective, Orthographic(6), Orthographic(30)})
        for (int32_t maximumLevel : {0, 1, 2, 5, 7, 8, 9})
            for (float deltaTime : {0.0f, 0.1f})
            {
                many.SetMaximumLODLevel(maximumLevel);
                // Selection writes in place, so each combination starts from a new copy of the
                // same previous state.
                std::vector<uint8_t> masks(previousMasks);
                std::vector<float> fades(previousFades);
                masks[0] = 0xFF;
                fades[0] = -1.0f;
                ComputeCameraLODGroups(many, camera, masks.data(), fades.data(), deltaTime);
                EXPECT_EQ(masks[0], 0);
                EXPECT_EQ(fades[0], 0.0f);
                for (uint32_t g = 1; g <= kGroups; ++g)
                {
                    LODGroupManager alone;
                    alone.SetMaximumLODLevel(maximumLevel);
                    alone.AddLODGroupRecord(records[g]);
                    // The lone group gets the same previous mask and fade, because animated fades
                    // continue from them.
                    uint8_t mask[2] = {0, previousMasks[g]};
                    float fade[2] = {0.0f, previousFades[g]};
                    ComputeCameraLODGroups(alone, camera, mask, fade, deltaTime);
                    // An assertion ends the test at the first difference, which keeps thousands of
                    // follow-up messages out of the log.
                    ASSERT_EQ(masks[g], mask[1]) << g << " start " << maximumLevel << " dt " << deltaTime;
                    ASSERT_EQ(std::bit_cast<uint32_t>(fades[g]), std::bit_cast<uint32_t>(fade[1]))
                        << g << " start " << maximumLevel << " dt " << deltaTime;
                    ++compared;
                }
            }
    // Guards against loops that run empty: 3 cameras, 7 start levels, 2 time steps and 403 groups
    // make 16926 comparisons.
    EXPECT_EQ(compared, 3u * 7u * 2u * kGroups);
}

// A width fade starts when the distance left to the bound is smaller than the width. At metric 8
// there are 2 left to bound 10, and 2 / 4 = 0.5 with both levels active. At metric 5 there are 5
// left, so no fade. A width of 2 with exactly 2 left does not fade either.
TEST_F(LODManagerTest, WidthAndPercentageFades)
{
    struct Case
    {
        const char* name;
        uint32_t fade0;
        uint32_t fade1;
        // Where level 0 begins for a percentage fade. With 2 and a metric of 6 the fade is (10 -
        // 6) / (10 - 2) = 0.5.
        float lowerBound;
        float distance; // metric is twice this
        uint8_t mask;
        float fade;
    };
    const Case cases[] = {
        {"inside the width", LODFadeWidth(4.0f), 0, 0.0f, 4.0f, 0b011, 0.5f},
        {"outside the width", LODFadeWidth(4.0f), 0, 0.0f, 2.5f, 0b001, 0.0f},
        {"width equal to the distance left", LODFadeWidth(2.0f), 0, 0.0f, 4.0f, 0b001, 0.0f},
        {"percentage of level 1", 0, kLODFadePercentage, 0.0f, 7.5f, 0b010, 0.5f},
        {"percentage of level 0 from its lower bound", kLODFadePercentage, 0, 2.0f, 3.0f, 0b001, 0.5f},
        {"negative width is no fade", LODFadeWidth(-4.0f), 0, 0.0f, 4.0f, 0b001, 0.0f},
        {"other patterns are no fade", 0x80000002u, 0, 0.0f, 4.0f, 0b001, 0.0f},
    };
    manager.AddLODGroupRecord(ThreeLevelRecord());
    for (const Case& c : cases)
    {
        LODGroupRecord record = manager.GetLODGroupRecord(1);
        record.fadeSettings[0] = c.fade0;
        record.fadeSettings[1] = c.fade1;
        record.lowerBound = c.lowerBound;
        manager.SetLODGroupRecord(1, record);
        Select(PerspectiveAt(c.distance));
        EXPECT_EQ(masks[1], c.mask) << c.name;
        EXPECT_FLOAT_EQ(fades[1], c.fade) << c.name;
    }
}

// The fade is the share of the finer level. Towards a finer level it climbs from 0, towards a
// coarser one it falls from 1, and the step that begins a fade does not advance it. When the fade
// reaches its end, the mask shrinks to the new level and the fade returns to 0.
TEST_F(LODManagerTest, AnimatedCrossFadesStepWithTime)
{
    struct Step
    {
        float distance; // 2.5 is level 0, 7.5 level 1, 50 culled
        float deltaTime;
        uint8_t mask;
        float fade;
    };
    struct Case
    {
        const char* name;
        uint32_t setting;
        std::vector<Step> steps;
    };
    // A step of 0.125 s is a quarter of the 0.5 s duration.
    const Case cases[] = {
        {"towards finer levels",
         kLODFadeAnimated,
         {{7.5f, 0.125f, 0b010, 0.0f},
          {2.5f, 0.125f, 0b011, 0.0f},
          {2.5f, 0.125f, 0b011, 0.25f},
          {2.5f, 0.125f, 0b011, 0.5f},
          {2.5f, 0.25f, 0b001, 0.0f}}},
        {"towards coarser levels pops without the both-ways bit",
         kLODFadeAnimated,
         {{2.5f, 0.125f, 0b001, 0.0f}, {7.5f, 0.125f, 0b010, 0.0f}}},
        {"towards coarser levels with the both-ways bit",
         kLODFadeAnimatedBothWays,
         {{2.5f, 0.0f, 0b001, 0.0f},
          {7.5f, 0.125f, 0b011, 1.0f},
          {7.5f, 0.125f, 0b011, 0.75f},
          {7.5f, 0.5f, 0b010, 0.0f}}},
        {"no time passing cuts over", kLODFadeAnimated, {{7.5f, 0.0f, 0b010, 0.0f}, {2.5f, 0.0f, 0b001, 0.0f}}},
        {"culled from the last level fades out",
         kLODFadeAnimated,
         {{15.0f, 0.125f, 0b100, 0.0f},
          {50.0f, 0.125f, 0b1100, 1.0f},
          {50.0f, 0.125f, 0b1100, 0.75f},
          {50.0f, 0.5f, 0b1000, 0.0f},
          {50.0f, 0.125f, 0b1000, 0.0f}}},
        {"culled without time passing", kLODFadeAnimated, {{15.0f, 0.0f, 0b100, 0.0f}, {50.0f, 0.0f, 0b1000, 0.0f}}},
    };
    manager.AddLODGroupRecord(ThreeLevelRecord());
    for (const Case& c : cases)
    {
        LODGroupRecord record = manager.GetLODGroupRecord(1);
        std::fill(record.fadeSettings, record.fadeSettings + kMaximumLODLevels, c.setting);
        manager.SetLODGroupRecord(1, record);
        // An empty previous mask means there is no level to fade from, so the first step of a case
        // shows its level at once.
        masks[1] = 0;
        fades[1] = 0.0f;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& s = c.steps[i];
            // Steps build on each other, since masks and fades carry over from one call to the
            // next.
            Select(PerspectiveAt(s.distance), s.deltaTime);
            EXPECT_EQ(masks[1], s.mask) << c.name << ", step " << i;
            EXPECT_FLOAT_EQ(fades[1], s.fade) << c.name << ", step " << i;
        }
    }
}

// With two neighbouring levels active, a renderer in the finer one gets the fade and one in the
// coarser gets 1 minus it. With one level active the fade is a percentage, and its negative sign
// tells it from a cross-fade. Cross-fade values are kept 0.0001 away from 0, 0.5 and 1.
TEST(LODFadeTest, RendererFadesByActiveAndRendererMasks)
{
    struct Case
    {
        uint8_t active;
        float fade;
        uint32_t renderer;
        float expected;
    };
    const Case cases[] = {
        {0b01, 0.3f, 0, 0.0f},                // not in a group
        {0b10, 0.3f, 0b10, -0.3f},            // percentage travels negated
        {0b10, -0.2f, 0b10, 0.0f},            // a negative fade is none
        {0b00, 0.3f, 0b01, 0.0f},             // culled
        {0b11, 0.3f, 0b11, 0.0f},             // the renderer is in both levels
        {0b111, 0.3f, 0b01, 0.0f},            // three levels active
        {0b11, 0.5f, 0b01, 0.4999f},          // kept off the half
        {0b11, 0.0f, 0b01, 0.0001f},          // and off 0
        {0b11, 1.0f, 0b01, 0.9999f},          // and off 1
        {0b11, 0.50005f, 0b01, 0.5001f},      // just above the half
        {0b11, 0.3f, 0b10, 0.7f},             // the coarser level gets the rest
        {0b1100, 0.25f, 0b1000, 0.75f},       // the lower bit is 0b100
        {0b11000000, 0.2f, 0b01000000, 0.2f}, // the lower bit is 0b1000000
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ComputeLODFade(c.active, c.fade, c.renderer), c.expected)
            << int(c.active) << " " << c.fade << " " << c.renderer;
}

// The node's system index picks the manager's result and its group index picks the entry in it. An
// unfilled slot, system 2 past the two results and group 3 past the three entries must all give 0
// and not read beyond the arrays.
TEST(LODFadeTest, ASceneNodeReadsItsManagersSelection)
{
    const uint8_t masks[3] = {0, 0b011, 0b010};
    const float fades[3] = {0.0f, 0.25f, 0.6f};
    dynamic_array<CameraLODResult> results;
    results.push_back({nullptr, nullptr, 0}); // a manager slot nobody filled
    results.push_back({masks, fades, 3});
    struct Case
    {
        uint16_t system;
        uint16_t group;
        uint32_t mask;
        float expected;
    };
    const Case cases[] = {
        {1, 1, 0b001, 0.25f}, {1, 1, 0b010, 0.75f}, {1, 2, 0b010, -0.6f},
        {0, 1, 0b001, 0.0f},  {2, 1, 0b001, 0.0f},  {1, 3, 0b001, 0.0f},
    };
    for (const Case& c : cases)
    {
        SceneNode node{};
        node.lodSystemIndex = c.system;
        node.lodGroup = c.group;
        node.lodMask = c.mask;
        EXPECT_FLOAT_EQ(GetRendererLODFade(results, node), c.expected) << c.system << " " << c.group;
    }
}

// A renderer's mask has a bit for each level that lists it, so -4, listed in levels 0 and 1, gets
// 0b011. One that is in no level gets 0, while the group index is still written.
TEST(LODGroupRenderersTest, MasksAndRemovalByInstanceID)
{
    LODGroup group;
    group.lodGroupIndex = 5;
    group.levelCount = 3;
    group.levelRenderers[0].push_back(-2);
    group.levelRenderers[0].push_back(-4);
    group.levelRenderers[1].push_back(-4);
    group.levelRenderers[2].push_back(-6);
    const std::pair<InstanceID, uint32_t> cases[] = {{-2, 0b001}, {-4, 0b011}, {-6, 0b100}, {-8, 0}};
    for (const auto& [renderer, expected] : cases)
    {
        // Both outputs start with wrong values so that a skipped write shows.
        uint16_t index = 0;
        uint32_t mask = 0xFFFF;
        CalculateRendererLODMask(group, renderer, index, mask);
        EXPECT_EQ(index, 5);
        EXPECT_EQ(mask, expected) << renderer;
    }

    for (InstanceID id : {-2, -4, -6})
        group.renderers.push_back(id);
    // Removing an unknown renderer changes nothing.
    RemoveRendererFromLODGroup(group, -8);
    ASSERT_EQ(group.renderers.size(), 3u);
    // The last renderer moves into the gap: -2, -4, -6 becomes -6, -4. Order is not kept, so
    // positions in this list must not be relied on after a removal.
    RemoveRendererFromLODGroup(group, -2);
    ASSERT_EQ(group.renderers.size(), 2u);
    EXPECT_EQ(group.renderers[0], -6);
    EXPECT_EQ(group.renderers[1], -4);
}
} // namespace
