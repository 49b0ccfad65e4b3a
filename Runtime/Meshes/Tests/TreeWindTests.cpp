/*
 * Checks the wind simulation against worked numbers, from a single wind up to the hook that runs
 * once per frame. A wind is given a target direction and strength, then advanced to an absolute
 * time, which eases both, adds gusts, steps the oscillators and fills the shader vectors. The
 * later tests link zones into one shared list, from which the manager derives those targets for
 * the winds flagged for update. The list, the manager and the gust random generator are shared
 * state, so tests reset the generator before relying on its draws and unlink what they added.
 */
#include "Runtime/Core/Tests/VectorExpect.h"
#include "Runtime/Meshes/TreeWind.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace tree_wind_tests
{
// A wind at rest: every transition over, the given strength and direction.
TreeWind SteadyWind(float strength, const Vector3f& direction)
{
    // Old, middle and new values all agree, so advancing has nothing to ease. The last time keeps
    // its default of -1, so a test that needs a defined start time sets it before calling
    // SetTarget or Advance.
    TreeWind wind;
    wind.strength = wind.oldStrength = wind.newStrength = strength;
    wind.direction = wind.oldDirection = wind.middleDirection = wind.newDirection = direction;
    return wind;
}

// The ten samples span s from 0 to 1, so the position is s × 9: 0.95 gives 8.55, and 64 + 0.55 ×
// (81 - 64) = 73.35. A NaN must not become an array index; it reads as the first sample.
TEST(TreeWind, CurvesAreSampledBetweenTheirTenSamplesAndHeldAtTheEnds)
{
    TreeWind wind;
    // Squares make neighbouring samples differ by changing amounts, so blending with a wrong pair
    // or weight shows up. The curve starts at parameter 40 to prove that the base index is
    // honoured.
    for (int i = 0; i < 10; ++i)
        wind.params[40 + i] = static_cast<float>(i * i);
    const struct
    {
        float s;
        float expected;
    } cases[] = {
        {0.0f, 0.0f},         // first sample
        {1.0f, 81.0f},        // last sample
        {0.5f, 20.5f},        // samples 4 and 5 blended equally
        {1.0f / 3.0f, 9.0f},  // on sample 3
        {0.95f, 73.35f},      // 8.55: between samples 8 and 9
        {-0.5f, 0.0f},        // held below
        {2.0f, 81.0f},        // held above
        {std::nanf(""), 0.0f} // no index from nothing
    };
    for (const auto& c : cases)
        EXPECT_NEAR(wind.SampleCurve(40, c.s), c.expected, 1e-3f) << "s " << c.s;
}

// A default-constructed generator always yields this sequence. The gust tests depend on it,
// because their expected targets and times are computed from the same first draws.
TEST(TreeWind, RandomDrawsFollowTheSeededSequence)
{
    WindRandom random;
    const float expected[] = {0.58413965f, 0.58408242f, 0.67360693f, 0.76650703f, 0.30503193f, 0.64987665f};
    for (float e : expected)
        EXPECT_FLOAT_EQ(random.Draw(), e);
}

// A turn runs from the old direction to a middle one, then on to the new. Its length depends on
// the angle: with a change time of 2, the quarter turn takes 1.5 and the half turn the full 2.
TEST(TreeWind, DirectionSweepsThroughTheMiddleDirection)
{
    const float half = std::sqrt(0.5f);
    const struct
    {
        Vector3f target;
        double time;
        Vector3f expected;
    } cases[] = {
        {Vector3f(0, 0, 1), 10.0, Vector3f(1, 0, 0)},        // starts at the old direction
        {Vector3f(0, 0, 1), 10.75, Vector3f(half, 0, half)}, // the middle at half time (end 11.5)
        {Vector3f(0, 0, 1), 11.5, Vector3f(0, 0, 1)},        {Vector3f(0, 0, 1), 20.0, Vector3f(0, 0, 1)},
        {Vector3f(-1, 0, 0), 11.0, Vector3f(0, 0, 0)}, // an opposite target passes through nothing (end 12)
        {Vector3f(-1, 0, 0), 12.0, Vector3f(-1, 0, 0)},
    };
    for (const auto& c : cases)
    {
        TreeWind wind = SteadyWind(0.0f, Vector3f(1, 0, 0));
        wind.directionChangeTime = 2.0f;
        // SetTarget starts the transition at the last time, not at the time of the next Advance,
        // so this must be set first.
        wind.lastTime = 10.0;
        wind.SetTarget(c.target, 0.0f);
        wind.Advance(true, c.time);
        ExpectVector3Near(wind.direction, c.expected, 1e-5f);
        // Opposite directions add up to a zero middle vector. Normalizing it must give zero rather
        // than NaN, which would otherwise reach the shader through the direction.
        EXPECT_FALSE(std::isnan(wind.direction.x));
    }
}

// The easing is t² × (3 - 2t) with t the elapsed share of the time scale. At time 1 of 4, t is
// 0.25 and the strength 0.0625 × 2.5 = 0.15625. Beyond the end t stays at 1, and a zero scale must
// not divide.
TEST(TreeWind, StrengthEasesToItsTargetOverTheGustTimeScale)
{
    const struct
    {
        float timeScale;
        double time;
        float expected;
    } cases[] = {
        {4.0f, 0.0, 0.0f}, {4.0f, 1.0, 0.15625f}, {4.0f, 2.0, 0.5f},
        {4.0f, 4.0, 1.0f}, {4.0f, 9.0, 1.0f},     {0.0f, 0.0, 1.0f}, // no transition time: there at once
    };
    for (const auto& c : cases)
    {
        TreeWind wind = SteadyWind(0.0f, Vector3f(1, 0, 0));
        wind.gustTimeScale = c.timeScale;
        wind.lastTime = 0.0;
        wind.SetTarget(Vector3f(1, 0, 0), 1.0f);
        wind.Advance(true, c.time);
        EXPECT_FLOAT_EQ(wind.strength, c.expected) << "time " << c.time << " scale " << c.timeScale;
        // Gusts are off here, so the w component of the wind vector is the eased strength alone.
        EXPECT_FLOAT_EQ(wind.shaderValues[kWindVector].w, c.expected);
    }
}

TEST(TreeWind, AnUnchangedTargetKeepsTheRunningTransitions)
{
    TreeWind wind = SteadyWind(0.0f, Vector3f(1, 0, 0));
    wind.gustTimeScale = wind.directionChangeTime = 2.0f;
    wind.lastTime = 1.0;
    wind.SetTarget(Vector3f(0, 1, 0), 0.5f);
    wind.Advance(true, 2.0);
    // By now the last time is 2.0 and both transitions are half done. Repeating the same target
    // must leave the start at 1.0; restarting on each call would keep a wind with a steady target
    // from ever arriving.
    wind.SetTarget(Vector3f(0, 1, 0), 0.5f);
    EXPECT_EQ(wind.directionStartTime, 1.0);
    EXPECT_EQ(wind.strengthStartTime, 1.0);
    EXPECT_EQ(wind.oldStrength, 0.0f);
}

TEST(TreeWind, GustsRiseHoldAndFallWithTheDrawnTimes)
{
    // Drawn with the generator's first five values: chance, target, rise, hold, fall.
    const float target = 0.36636703f;
    // The generator is shared by all winds, so earlier draws would shift the sequence. Resetting
    // it makes this gust use exactly the first five values.
    GetWindRandom() = WindRandom();
    TreeWind wind = SteadyWind(0.0f, Vector3f(1, 0, 0));
    wind.gustsEnabled = true;
    wind.gustTimeScale = 1.0f;
    wind.params[322] = 100.0f; // always
    wind.params[323] = 0.2f;
    wind.params[324] = 0.6f;
    wind.params[325] = 1.0f;
    wind.params[326] = 3.0f;
    wind.params[327] = 2.0f;
    wind.params[328] = 1.0f;
    wind.lastTime = 0.0;
    wind.Advance(true, 1.0);
    EXPECT_EQ(wind.gustStart, 1.0);
    // The draw runs from the upper limit down to the lower one: 0.6 - 0.4 × 0.58408242 =
    // 0.36636703.
    EXPECT_NEAR(wind.gustTarget, target, 1e-6);
    EXPECT_NEAR(wind.gustRiseEnd, 2.8123397569, 1e-5);
    // The hold lasts 3 - 2 × 0.76650703 = 1.466986, from parameters 325 and 326 and the fourth
    // draw, and is counted from the end of the rise.
    EXPECT_NEAR(wind.gustHoldEnd, 4.2793256978, 1e-5);
    EXPECT_NEAR(wind.gustFallEnd, 6.1204834600, 1e-5);
    const double riseEnd = wind.gustRiseEnd, holdEnd = wind.gustHoldEnd, fallEnd = wind.gustFallEnd;
    // The ramp starts at the logistic function of -6, not at zero: 0.36636703 / (1 + e^6) =
    // 0.00090589.
    EXPECT_NEAR(wind.gustValue, 0.00090589f, 1e-6f); // the logistic ramp's foot
    EXPECT_FLOAT_EQ(wind.shaderValues[kWindVector].w, wind.gustValue);

    // No new gusts from here; the value follows the drawn phases.
    wind.params[322] = 0.0f;
    const struct
    {
        double time;
        float expected;
    } phases[] = {
        {(1.0 + riseEnd) / 2, target * 0.5f},     // half way up
        {riseEnd, target * 0.5f},                 // held from the end of the rise ...
        {holdEnd, target * 0.5f},                 // ... to the end of the hold
        {(holdEnd + fallEnd) / 2, target * 0.5f}, // half way down
        {fallEnd + 1.0, 0.0f},                    // past the fall: clamped
    };
    for (const auto& p : phases)
    {
        wind.Advance(true, p.time);
        EXPECT_NEAR(wind.gustValue, p.expected, 1e-5f) << "time " << p.time;
    }
}

// Strength and gust together may not exceed 1, so a wind already at 0.9 leaves 0.1 for the gust.
TEST(TreeWind, GustTargetIsCappedByTheStrengthAndNeedsTime)
{
    GetWindRandom() = WindRandom();
    TreeWind wind = SteadyWind(0.9f, Vector3f(1, 0, 0));
    wind.gustsEnabled = true;
    wind.params[322] = 100.0f;
    // Equal limits make the drawn target 0.5 whatever the generator returns, so only the cap can
    // bring it down to 0.1.
    wind.params[323] = wind.params[324] = 0.5f;
    wind.Advance(true, 5.0); // first advance: no time has passed, so no gust
    EXPECT_EQ(wind.gustStart, 0.0);
    wind.Advance(true, 6.0);
    EXPECT_EQ(wind.gustStart, 6.0);
    EXPECT_NEAR(wind.gustTarget, 0.1, 1e-6);
}

TEST(TreeWind, DisabledWindWritesStillValuesAndKeepsUnwrittenComponents)
{
    TreeWind wind = SteadyWind(1.0f, Vector3f(0, 1, 0));
    // The 7s are markers: wherever one survives in the expected table, Advance did not write that
    // component. The enabled test further down finds them in the same places.
    for (Vector4f& v : wind.shaderValues)
        v = Vector4f(7, 7, 7, 7);
    wind.Advance(false, 3.0);
    const Vector4f expected[kTreeWindVectorCount] = {
        {1, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 7, 7}, {0, 0, 0, 0}, {0, 0, 0, 7}, {0, 0, 7, 7},
        {0, 0, 1, 7}, {0, 0, 0, 0}, {0, 0, 0, 7}, {0, 0, 1, 7}, {0, 0, 0, 0}, {0, 0, 0, 7}, {0, 0, 0, 1},
    };
    for (int v = 0; v < kTreeWindVectorCount; ++v)
        ExpectVector4Exact(wind.shaderValues[v], expected[v], GetTreeWindVectorName(v).GetName());
    // Time is recorded even while the wind is disabled, so the next enabled advance steps from
    // here and not across the whole pause.
    EXPECT_EQ(wind.lastTime, 3.0);
}

// Each parameter holds its own index, so every expected number tells which parameter was read. A
// wrong offset anywhere changes the result.
TEST(TreeWind, ShaderVectorsReadTheParameterBlock)
{
    // W[i] = i, so a curve n sampled at s = 0.5 gives n + 4.5 and a scalar its index.
    TreeWind wind = SteadyWind(0.5f, Vector3f(0.6f, 0, 0.8f));
    for (int i = 0; i < TreeWind::kParameterCount; ++i)
        wind.params[i] = static_cast<float>(i);
    wind.anchorDistanceScale = 0.5f;
    wind.options[3] = true;
    for (Vector4f& v : wind.shaderValues)
        v = Vector4f(7, 7, 7, 7);
    wind.lastTime = 1.0;
    wind.Advance(true, 1.5);

    // Phase m = 0.5 s × (10m + 4.5).
    auto phase = [](int m) { return 5.0f * static_cast<float>(m) + 2.25f; };
    // Length of the anchor before normalization. The anchor is parameters 329 to 331 plus the wind
    // direction times 166, half of parameter 332: x is 329 + 0.6 × 166 = 428.6 and z is 331 + 0.8
    // × 166 = 463.8.
    const float L = 712.53659f;
    // To read the table: 106.5 is the curve starting at 102, 101 is a plain parameter and 0.01 is
    // the reciprocal of parameter 100. In the twitch rows, 2380 / 54.5 is ten times parameter 238
    // over the curve of oscillator 5.
    const Vector4f expected[kTreeWindVectorCount] = {
        {0.6f, 0, 0.8f, 0.5f},
        {phase(0), 106.5f, 0.01f, 101},
        {phase(1), 126.5f, phase(2), 159.5f},
        {153, 154, 186, 187},
        {146.5f, 179.5f, 7, 7},
        {428.6f / L, 330 / L, 463.8f / L, L},
        {116.5f, 136.5f * 332, 169.5f, 7},
        {152, 185, 7, 7},
        {phase(3), 192.5f, 243, 7},
        {phase(4), 202.5f, 212.5f, 222.5f},
        {232.5f, 2380 / 54.5f, phase(5), 7},
        {phase(6), 248.5f, 299, 7},
        {phase(7), 258.5f, 268.5f, 278.5f},
        {288.5f, 2940 / 84.5f, phase(8), 7},
        {phase(9), 304.5f, 310, 311},
    };
    for (int v = 0; v < kTreeWindVectorCount; ++v)
        ExpectVector4Float(wind.shaderValues[v], expected[v], GetTreeWindVectorName(v).GetName());
    EXPECT_FLOAT_EQ(wind.globalMotion[0], 0.5f * 316 * 0.6f * 0.5f);
    EXPECT_FLOAT_EQ(wind.globalMotion[1], 0.0f);
    EXPECT_FLOAT_EQ(wind.oscillatorSteps[9], phase(9));
}

// Covers the divisions whose divisor can be zero: the global time scale falls back to 1, twitch
// over a still oscillator gives 0, and an anchor of zero length stays zero.
TEST(TreeWind, DegenerateParametersGiveFiniteValues)
{
    TreeWind wind = SteadyWind(1.0f, Vector3f(0, 0, 0));
    wind.params[100] = 0.0f; // no global time scale: 1
    wind.params[238] = wind.params[294] = 5.0f;
    // Oscillators 5 and 8 stand still and the anchor is at the origin.
    wind.Advance(true, 1.0);
    EXPECT_EQ(wind.shaderValues[kWindGlobal].z, 1.0f);
    EXPECT_EQ(wind.shaderValues[kWindLeaf1Twitch].y, 0.0f);
    EXPECT_EQ(wind.shaderValues[kWindLeaf2Twitch].y, 0.0f);
    ExpectVector4Exact(wind.shaderValues[kWindBranchAnchor], Vector4f(0, 0, 0, 0), "anchor");
}

TEST(TreeWind, PropertyNamesAreRegistered)
{
    RuntimeForTest runtime;
    // The order must match the vector indices, since names are looked up by index.
    const char* const names[kTreeWindVectorCount] = {
        "_ST_WindVector",      "_ST_WindGlobal",       "_ST_WindBranch",           "_ST_WindBranchTwitch",
        "_ST_WindBranchWhip",  "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
        "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble",  "_ST_WindLeaf1Twitch",      "_ST_WindLeaf2Ripple",
        "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch",  "_ST_WindFrondRipple"};
    for (int v = 0; v < kTreeWindVectorCount; ++v)
    {
        FastPropertyName expected;
        expected.Init(names[v]);
        EXPECT_EQ(GetTreeWindVectorName(v), expected) << names[v];
    }
    FastPropertyName animation, enabled;
    animation.Init("_ST_WindAnimation");
    enabled.Init("_WindEnabled");
    EXPECT_EQ(GetTreeWindAnimationName(), animation);
    EXPECT_EQ(GetWindEnabledName(), enabled);
    // The index just past the last vector yields an invalid name instead of reading beyond the
    // table.
    EXPECT_FALSE(GetTreeWindVectorName(kTreeWindVectorCount).IsValid());
}

TEST(TreeWind, LocalWindsComeFromAlignedBlocksWhileTheEngineRuns)
{
    {
        RuntimeForTest runtime;
        LocalWind* a = NewLocalWind();
        LocalWind* b = NewLocalWind();
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
        // The two blocks may come in either order, hence the absolute distance. At least 1904
        // bytes must separate them so that they cannot overlap.
        EXPECT_GE(std::abs(reinterpret_cast<char*>(a) - reinterpret_cast<char*>(b)), 1904);
        // A last time of -1 marks a wind that has never been advanced; its first advance counts as
        // no elapsed time.
        EXPECT_EQ(a->wind.lastTime, -1.0);
        DeleteLocalWind(a);
        DeleteLocalWind(b);
        DeleteLocalWind(nullptr);
        EXPECT_EQ(GetPlayerLoopHooks().slots[kLoopHookWindUpdate] != nullptr, true);
        ASSERT_NE(GetWindManager(), nullptr);
        // Without a time manager the per-frame hook has nothing to go by.
        GetPlayerLoopHooks().slots[kLoopHookWindUpdate](0);
    }
    // The runtime has gone out of scope here. Allocation must then fail with null, and the hook
    // slot must be empty so that nothing calls into the destroyed manager.
    EXPECT_EQ(NewLocalWind(), nullptr);
    EXPECT_EQ(GetWindManager(), nullptr);
    EXPECT_EQ(GetPlayerLoopHooks().slots[kLoopHookWindUpdate], nullptr);
}

// Zones on game objects of the test scene.
class WindZoneTest : public GameObjectTest
{
protected:
    void TearDown() override
    {
        // The shared list points into this fixture's array, so zones are unlinked before the
        // fixture is destroyed. The loop also visits slots that were never added, which works
        // because removing an unlinked zone does nothing.
        for (WindZone& zone : m_Zones)
            RemoveWindZone(zone);
        GameObjectTest::TearDown();
    }

    WindZone& AddZone(int32_t mode, const Vector3f& position, float strength, float radius = 0.0f,
                      const Quaternionf& rotation = Quaternionf::Identity())
    {
        GameObject* gameObject = MakeGameObject("Zone");
        TransformOf(gameObject).SetPositionAndRotation(position, rotation);
        // There is no bounds check: a test can add at most four zones. A fixed array also keeps
        // their addresses stable while they are linked.
        WindZone& zone = m_Zones[m_ZoneCount++];
        zone.gameObject = gameObject;
        zone.mode = mode;
        zone.strength = strength;
        zone.radius = radius;
        AddWindZone(zone);
        return zone;
    }

    WindZone m_Zones[4];
    int m_ZoneCount = 0;
};

// Directional zones ignore position: (0, 0, 2) from the unrotated one plus (1, 0, 0) gives (1, 0,
// 2). Spherical zones measure to the nearest point of the box: from x = 4 to its face at x = 1 is
// 3, which is not inside a radius of 3. From z = -4 it is also 3, within 3.5, and the strength of
// 2 applies undiminished.
TEST_F(WindZoneTest, WindAtAPlaceSumsTheZonesOfTheMode)
{
    const float s = std::sqrt(0.5f);
    AddZone(kWindZoneDirectional, Vector3f(50, 0, 0), 2.0f);
    AddZone(kWindZoneDirectional, Vector3f(0, 0, 0), 1.0f, 0.0f, Quaternionf(0, s, 0, s)); // faces +x
    AddZone(kWindZoneSpherical, Vector3f(4, 0, 0), 3.0f, 3.0f);                            // exactly at its radius
    AddZone(kWindZoneSpherical, Vector3f(0, 0, -4), 2.0f, 3.5f);
    // This zone has no game object, so it contributes nothing despite its large radius. It is a
    // local outside the fixture's array, so the test must unlink it itself before returning.
    WindZone unplaced;
    unplaced.mode = kWindZoneSpherical;
    unplaced.radius = 100.0f;
    unplaced.strength = 5.0f;
    AddWindZone(unplaced);

    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 1));
    ExpectVector3Near(GetWindAt(box, kWindZoneDirectional), Vector3f(1, 0, 2), 1e-5f);
    // Towards the box's centre raised by half its height, from (0, 0, -4).
    const Vector3f toBox = Normalize(Vector3f(0, 1, 4));
    ExpectVector3Near(GetWindAt(box, kWindZoneSpherical), toBox * 2.0f, 1e-5f);
    EXPECT_EQ(GetWindAt(box, 2), Vector3f(0, 0, 0));
    RemoveWindZone(unplaced);
}

TEST_F(WindZoneTest, ZoneListLinksAndUnlinksOnce)
{
    WindZone& a = AddZone(kWindZoneDirectional, Vector3f(0, 0, 0), 1.0f);
    WindZone& b = AddZone(kWindZoneDirectional, Vector3f(0, 0, 0), 1.0f);
    // Linking a zone that is already in the list must change nothing; a second link could make the
    // list loop or lose entries.
    AddWindZone(a);
    int count = 0;
    for (WindZone* zone = GetFirstWindZone(); zone != nullptr; zone = zone->next)
        ++count;
    EXPECT_EQ(count, 2);
    RemoveWindZone(b);
    RemoveWindZone(b);
    EXPECT_EQ(GetFirstWindZone(), &a);
    EXPECT_EQ(a.next, nullptr);
}

TEST_F(WindZoneTest, ManagerAdvancesFlaggedWindsAndKeepsTheOthersInTime)
{
    WindManager& manager = *GetWindManager();
    TreeWind flagged = SteadyWind(0.5f, Vector3f(0, 1, 0));
    TreeWind idle = SteadyWind(0.5f, Vector3f(0, 1, 0));
    for (TreeWind* wind : {&flagged, &idle})
    {
        // Filling the whole first curve with 1 makes the oscillator's speed independent of the
        // wind strength, so its step equals the elapsed time.
        std::fill(wind->params, wind->params + 10, 1.0f); // oscillator 0 steps dt
        manager.AddTreeWind(*wind);
    }

    // No zones: strength 0 towards the previous direction.
    manager.SetNeedsUpdate(flagged);
    manager.UpdateWinds(1.0f);
    EXPECT_EQ(flagged.newDirection, Vector3f(0, 1, 0));
    EXPECT_EQ(flagged.newStrength, 0.0f);
    EXPECT_EQ(flagged.lastTime, 1.0);
    EXPECT_EQ(idle.newStrength, 0.5f); // only kept in time
    EXPECT_EQ(idle.lastTime, 1.0);

    // A zone appears; the wind is left out of two frames and then advances
    // by the time since the last frame.
    AddZone(kWindZoneDirectional, Vector3f(0, 0, 0), 3.0f);
    manager.UpdateWinds(2.0f);
    manager.UpdateWinds(3.0f);
    EXPECT_EQ(flagged.lastTime, 3.0);
    EXPECT_EQ(flagged.oscillatorPhases[0], 0.0f);
    manager.SetNeedsUpdate(flagged);
    manager.UpdateWinds(3.5f);
    // The step is 3.5 - 3.0 = 0.5. Had the skipped frames not moved the last time forward, it
    // would be 2.5 and the foliage would jump.
    EXPECT_FLOAT_EQ(flagged.oscillatorSteps[0], 0.5f);
    EXPECT_EQ(flagged.newDirection, Vector3f(0, 0, 1));
    EXPECT_EQ(flagged.newStrength, 3.0f);
    ExpectVector3Near(manager.GetGlobalWind(), Vector3f(0, 0, 3), 1e-6f);

    // The flag is used up; removed winds are no longer touched.
    manager.RemoveTreeWind(idle);
    manager.UpdateWinds(4.0f);
    EXPECT_FLOAT_EQ(flagged.oscillatorSteps[0], 0.5f);
    EXPECT_EQ(idle.lastTime, 3.5);
    manager.RemoveTreeWind(flagged);
}

TEST_F(WindZoneTest, LocalWindsAlsoFeelTheSphericalZonesAroundThem)
{
    WindManager& manager = *GetWindManager();
    AddZone(kWindZoneDirectional, Vector3f(0, 0, 0), 1.0f);
    // The zone's height of 0.5 is level with the point it blows towards, so its wind lies purely
    // along x.
    AddZone(kWindZoneSpherical, Vector3f(-3, 0.5f, 0), 2.0f, 10.0f);
    LocalWind* local = NewLocalWind();
    ASSERT_NE(local, nullptr);
    local->box = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    manager.AddLocalWind(*local);
    TreeWind tree;
    manager.AddTreeWind(tree);

    // A local wind carries its own flag, whereas tree winds are flagged through the manager.
    // UpdateWinds clears it after use.
    local->needsUpdate = true;
    manager.SetNeedsUpdate(tree);
    manager.UpdateWinds(1.0f);
    const Vector3f wind = Vector3f(2, 0, 1); // (0, 0, 1) + 2 × (1, 0, 0)
    ExpectVector3Near(local->wind.newDirection, Normalize(wind), 1e-5f);
    EXPECT_FLOAT_EQ(local->wind.newStrength, Magnitude(wind));
    EXPECT_FALSE(local->needsUpdate);
    // The tree wind has no box, so it gets only the directional zone.
    EXPECT_EQ(tree.newDirection, Vector3f(0, 0, 1));
    EXPECT_EQ(tree.newStrength, 1.0f);

    manager.UpdateWinds(2.0f);
    EXPECT_EQ(local->wind.lastTime, 2.0);
    // The manager keeps referring to added winds, so each is removed before its memory is freed or
    // goes out of scope.
    manager.RemoveLocalWind(*local);
    manager.RemoveTreeWind(tree);
    DeleteLocalWind(local);
}

// Kept at namespace scope so that the clock lambda can read it without a capture.
double g_WindClock = 0.0;

TEST_F(WindZoneTest, PerFrameHookAdvancesWithTheGameTime)
{
    // The class must be registered before an object of it can be produced, and the clock installed
    // before ResetTime, so that game time starts from 50.
    RegisterClassCallbacks(TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    TimeManager::SetRealtimeFunction([] { return g_WindClock; });
    g_WindClock = 50.0;
    auto* time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
    SetManagerInContext(ManagerContext::kTimeManager, time);
    time->ResetTime();
    for (int frame = 0; frame < 3; ++frame)
    {
        g_WindClock += 0.02;
        time->Update();
    }
    ASSERT_GT(time->GetCurTime(), 0.0);

    TreeWind tree;
    GetWindManager()->AddTreeWind(tree);
    GetWindManager()->SetNeedsUpdate(tree);
    GetPlayerLoopHooks().slots[kLoopHookWindUpdate](0);
    // The hook passes the time on as a float, so the expected value is narrowed the same way
    // before the exact comparison.
    EXPECT_EQ(tree.lastTime, static_cast<double>(static_cast<float>(time->GetCurTime())));
    GetWindManager()->RemoveTreeWind(tree);

    // The context and the clock function outlive this test, so both are cleared for the tests that
    // follow.
    SetManagerInContext(ManagerContext::kTimeManager, nullptr);
    TimeManager::SetRealtimeFunction(nullptr);
}
} // namespace tree_wind_tests
