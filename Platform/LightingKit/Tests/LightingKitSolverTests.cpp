/*
 * Runs small systems and probe sets through the update manager and compares the decoded output
 * with values worked out by hand. Lights, environments and material buffers go to the worker as
 * commands or manager calls, a solve follows, and only then is the output read. State such as
 * lights and bounced light carries over from one solve to the next, so tests either build a new
 * fixture for each case or rely on that carry-over on purpose. Most tolerances are one or two
 * steps of an 8 bit channel, because the system output is stored in bytes.
 */
#include "Platform/LightingKit/LightingKit.h"
#include "Platform/LightingKit/Tests/KitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Enlighten;
using namespace kittest;

namespace
{
// The one key under which these tests register their environment and through which systems and
// probe sets refer to it.
const Geo::GeoGuid kSolverEnv = Geo::GeoGuid::FromWords(0, 8);

struct KitSolverFixture
{
    explicit KitSolverFixture(float outputScale = 1.0f, float bounce = 0.0f)
        : manager(MakeProperties())
    {
        manager.SetWorkerProperties(TestWorkerProperties(outputScale, bounce));
    }
    // Static because it runs while the manager member is still being constructed, before the
    // fixture can be used. The worker's properties follow in the constructor's body, as they need
    // the finished manager.
    static UpdateManagerProperties MakeProperties()
    {
        UpdateManagerProperties p;
        p.m_ThreadGroup = new TestThreadGroup(2);
        return p;
    }
    // Two steps are needed: the environment is registered under its GUID, then a command makes the
    // system use that GUID. The face data is local and ends with this call, so the manager must
    // not need it afterwards.
    void UseEnvironment(BaseSystem* system, const float c[3])
    {
        std::vector<float> faces = UniformFaces(8, c);
        manager.UpdateEnvironment(kSolverEnv, 8, faces.data());
        manager.GetWorker()->EnqueueCommand(
            SetParameterCommand<BaseSystem, Geo::GeoGuid>(system->GetId(), &BaseSystem::SetEnvironmentGuid, kSolverEnv));
    }
    // The command is a template on the light's class, so the type stored in the record has to be
    // turned into a compile time choice. Any type that is neither spot nor point is sent as a
    // directional light.
    void SetLight(const LightRecord& light)
    {
        if (light.m_Type == Spotlight::kType)
            manager.GetWorker()->EnqueueCommand(UpdateLightCommandGeneric<Spotlight>(light));
        else if (light.m_Type == PointLight::kType)
            manager.GetWorker()->EnqueueCommand(UpdateLightCommandGeneric<PointLight>(light));
        else
            manager.GetWorker()->EnqueueCommand(UpdateLightCommandGeneric<DirectionalLight>(light));
    }
    MultithreadCpuUpdateManager manager;
};

// A failed ASSERT leaves only this function, at the first wrong texel; the calling test goes on
// after it.
void ExpectEveryTexelDecodesTo(const AddedTestSystem& s, const TestSystemData& d, const float c[3], float y, float tolerance)
{
    for (int ty = 0; ty < d.height; ++ty)
        for (int tx = 0; tx < d.width; ++tx)
        {
            const uint8_t* t = s.Texel(0, tx, ty, d.width);
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(DecodeRGBM(t, k, y), c[k], tolerance) << tx << "," << ty << " channel " << k;
        }
}

// All lights share one id, so sending another replaces the one before it instead of adding to it.
// Direction, position and range are left to the test.
LightRecord SolverLight(int type, float r, float g, float b)
{
    LightRecord light;
    light.m_Type = type;
    light.m_Id = Geo::GeoGuid::FromWords(42, 42);
    light.m_Colour[0] = r;
    light.m_Colour[1] = g;
    light.m_Colour[2] = b;
    light.m_Colour[3] = 1;
    return light;
}
} // namespace

// The decoded colour must be the same in both colour spaces; only the value passed to the decoder
// differs, 1 for space 1 and about 1 / 2.2 for space 0.
TEST(LightingKitSolver, UniformEnvironmentDecodesToItsColourInBothColourSpaces)
{
    const float c[3] = {0.2f, 0.5f, 0.8f};
    for (int colourSpace : {1, 0})
    {
        SCOPED_TRACE(colourSpace);
        KitSolverFixture f;
        TestSystemData data(1, 6, 4);
        AddedTestSystem s(f.manager, data, colourSpace);
        f.UseEnvironment(s.system, c);
        SolveOnce(f.manager, {s.system});
        ExpectEveryTexelDecodesTo(s, data, c, colourSpace == 1 ? 1.0f : 0.45454547f, 1.0f / 255.0f);
    }
}

TEST(LightingKitSolver, VisibilityScalesTheEnvironmentAndUnmappedTexelsStayBlack)
{
    KitSolverFixture f;
    // One visibility byte for each point: 255 is full, 0 is none and 51 is 51 / 255 = 0.2. Point 3
    // is fully visible, so a black texel 3 can come only from its missing mapping.
    std::vector<uint8_t> sky = {255, 0, 51, 255};
    TestSystemData data(1, 2, 2, 1, sky);
    // Texel 3 maps to no point.
    data.core->m_TexelPoints[3] = -1;
    AddedTestSystem s(f.manager, data);
    const float c[3] = {1.0f, 1.0f, 1.0f};
    f.UseEnvironment(s.system, c);
    SolveOnce(f.manager, {s.system});
    EXPECT_NEAR(DecodeRGBM(s.Texel(0, 0, 0, 2), 0), 1.0f, 1.0f / 255);
    EXPECT_EQ(DecodeRGBM(s.Texel(0, 1, 0, 2), 0), 0.0f);
    EXPECT_NEAR(DecodeRGBM(s.Texel(0, 0, 1, 2), 1), 0.2f, 1.0f / 255);
    // An unmapped texel must be zero in all four bytes, alpha included, not merely decode to
    // black.
    const uint8_t* unmapped = s.Texel(0, 1, 1, 2);
    EXPECT_EQ(unmapped[0] | unmapped[1] | unmapped[2] | unmapped[3], 0);
}

TEST(LightingKitSolver, DirectionalLightAtSixtyDegreesAddsHalfItsColour)
{
    KitSolverFixture f;
    TestSystemData data(1, 3, 3);
    AddedTestSystem s(f.manager, data);
    LightRecord light = SolverLight(DirectionalLight::kType, 0.6f, 0.4f, 0.2f);
    // The surface normal points up, so the cosine of the angle of arrival is 0.5 and 0.6 becomes
    // 0.3.
    const float sin60 = std::sqrt(3.0f) / 2;
    // Shining down and along -x: arrives from (sin 60, cos 60, 0).
    light.m_Direction[0] = -sin60;
    light.m_Direction[1] = -0.5f;
    light.m_Direction[2] = 0;
    f.SetLight(light);
    SolveOnce(f.manager, {s.system});
    const float half[3] = {0.3f, 0.2f, 0.1f};
    ExpectEveryTexelDecodesTo(s, data, half, 1.0f, 1.0f / 255);
    // Output 1: the light's direction, all of the light.
    const uint8_t* d = s.Texel(1, 1, 1, 3);
    // Directions are packed from -1..1 to 0..255: sin 60 gives about 238, the upward part 0.5
    // gives 191, and 0 gives 128.
    EXPECT_NEAR(d[0], std::lround((sin60 * 0.5f + 0.5f) * 255), 1);
    EXPECT_NEAR(d[1], std::lround(0.75f * 255), 1);
    EXPECT_NEAR(d[2], 128, 1);
    EXPECT_EQ(d[3], 255);
    // Removing the light leaves nothing.
    f.manager.RemoveLight(light.m_Id);
    // Removing a light changes nothing in the output until the next solve writes it again.
    SolveOnce(f.manager, {s.system});
    EXPECT_EQ(s.Texel(0, 1, 1, 3)[3], 0);
}

// The light hangs straight above the point, so the arrival cosine is 1 and only falloff and cone
// remain. The table is read at (1 - t) × 15 with t = distance / range: t 0.5 lands at 7.5, halfway
// between entries 7 and 8, and t 0.2 lands on entry 12.
TEST(LightingKitSolver, PointAndSpotLightsFollowTheFalloffTableAndCone)
{
    KitSolverFixture f;
    TestSystemData data(1, 1, 1); // one point at the origin, normal up
    AddedTestSystem s(f.manager, data);
    float table[kFalloffTableSize];
    for (int i = 0; i < kFalloffTableSize; ++i)
        table[i] = float(i * i) / 225.0f;
    struct Case
    {
        const char* what;
        int type;
        float height, range, tiltDegrees;
        float expected;
    };
    // The cone angles in the record are full angles, 60 and 30 degrees, so the comparison uses
    // their halves, 30 and 15.
    const float pi = 3.14159265f;
    const float cos15 = std::cos(15 * pi / 180), cos30 = std::cos(30 * pi / 180), cos22 = std::cos(22.5f * pi / 180);
    // Between the cones the light fades linearly in the cosine, not in the angle: at 22.5 degrees
    // the factor is about 0.58 rather than 0.5, which takes 0.251 down to about 0.145.
    const Case cases[] = {
        {"point at t 0.5 reads between entries 7 and 8", PointLight::kType, 2, 4, 0, (49.0f + 64.0f) / 2 / 225},
        {"point at t 0.2", PointLight::kType, 1, 5, 0, 144.0f / 225},
        {"point at the range", PointLight::kType, 4, 4, 0, 0},
        {"point beyond the range", PointLight::kType, 5, 4, 0, 0},
        {"spot inside the inner cone", Spotlight::kType, 2, 4, 10, (49.0f + 64.0f) / 2 / 225},
        {"spot between the cones", Spotlight::kType, 2, 4, 22.5f,
         (49.0f + 64.0f) / 2 / 225 * (cos22 - cos30) / (cos15 - cos30)},
        {"spot outside the outer cone", Spotlight::kType, 2, 4, 40, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LightRecord light = SolverLight(c.type, 1, 1, 1);
        light.m_Position[1] = c.height;
        light.m_Range = c.range;
        light.m_FalloffTable = table;
        // Spot pointing down, tilted about z.
        const float tilt = c.tiltDegrees * pi / 180;
        light.m_Direction[0] = std::sin(tilt);
        light.m_Direction[1] = -std::cos(tilt);
        light.m_Direction[2] = 0;
        light.m_OuterConeAngle = 60 * pi / 180;
        light.m_InnerConeAngle = 30 * pi / 180;
        f.SetLight(light);
        SolveOnce(f.manager, {s.system});
        EXPECT_NEAR(DecodeRGBM(s.Texel(0, 0, 0, 1), 0), c.expected, 1.0f / 255);
    }
}

// Each bounce multiplies the previous result by bounce scale × albedo, here 0.5 × 0.8 = 0.4. The
// second solve gives 0.4 × 1.4 = 0.56, and repeated solves approach the geometric sum 0.4 / 0.6,
// about 0.667.
TEST(LightingKitSolver, EmissionBounceAndOutputScale)
{
    const float c[3] = {0.4f, 0.4f, 0.4f};
    struct Case
    {
        const char* what;
        float scale, bounce, albedo, emission;
        int solves;
        float expected;
    };
    const Case cases[] = {
        {"emission adds its colour", 1, 0, 0, 0.25f, 1, 0.4f + 0.25f},
        {"first solve has no bounce yet", 1, 0.5f, 0.8f, 0, 1, 0.4f},
        {"second solve bounces the first's mean", 1, 0.5f, 0.8f, 0, 2, 0.4f * (1 + 0.4f)},
        {"bounces converge", 1, 0.5f, 0.8f, 0, 40, 0.4f / (1 - 0.4f)},
        {"bounce scale 0 removes the bounce", 1, 0, 0.8f, 0, 5, 0.4f},
        {"output scale", 1.5f, 0, 0, 0, 1, 0.6f},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        // A new fixture for each case, since light bounced from an earlier case would otherwise
        // enter the first solve.
        KitSolverFixture f(k.scale, k.bounce);
        TestSystemData data(1, 2, 2);
        AddedTestSystem s(f.manager, data);
        f.UseEnvironment(s.system, c);
        std::vector<uint8_t> albedoMemory(CalcAlbedoBufferSize(data.input) + 16), emissiveMemory(CalcEmissiveBufferSize(data.input) + 16);
        // Rounds the address up to a multiple of 16. This can skip up to 15 bytes, which the 16
        // extra bytes in each vector make room for.
        void* am = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(albedoMemory.data()) + 15) & ~uintptr_t(15));
        void* em = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(emissiveMemory.data()) + 15) & ~uintptr_t(15));
        AlbedoBuffer* albedo = CreateAlbedoBuffer(data.input, am);
        EmissiveBuffer* emissive = CreateEmissiveBuffer(data.input, em);
        for (int ch = 0; ch < 3; ++ch)
        {
            albedo->m_Values[ch] = k.albedo;
            emissive->m_Values[ch] = k.emission;
        }
        // The record holds plain pointers, so the buffers and the vectors behind them have to
        // outlive the solves below.
        SystemAlbedoData albedoData = {};
        albedoData.m_AlbedoBuffer = albedo;
        albedoData.m_EmissiveBuffer = emissive;
        albedoData.m_MarkChanged = 1;
        f.manager.GetWorker()->EnqueueCommand(
            SetParameterCommand<BaseSystem, SystemAlbedoData>(s.system->GetId(), &BaseSystem::SetAlbedoData, albedoData));
        for (int i = 0; i < k.solves; ++i)
            SolveOnce(f.manager, {s.system});
        EXPECT_NEAR(DecodeRGBM(s.Texel(0, 1, 1, 2), 0), k.expected, 2.0f / 255);
    }
}

TEST(LightingKitSolver, ProbesTakeTheEnvironmentAndLightsOnlyInTheirCommit)
{
    KitSolverFixture f;
    std::vector<uint8_t> rpc = WriteRadProbeSetCoreBlob(TestGuid(70), 2);
    Geo::GeoMemoryStream stream(rpc.data(), rpc.size());
    RadProbeSetCore* core = ReadRadProbeSetCore(stream, ~0u);
    const float positions[8] = {0, 0, 0, 1, 0, 10, 0, 1};
    // Two probes × three channels × nine coefficients. The fill value -7 shows whether anything
    // has been written.
    std::vector<float> out(54, -7.0f);
    BaseProbeSet* probes = f.manager.AllocateProbeSet(core, 0, positions, 9, out.data());
    ASSERT_NE(probes, nullptr);
    // Four coefficients for each value are refused where nine are accepted.
    EXPECT_EQ(f.manager.AllocateProbeSet(core, 0, positions, 4, out.data()), nullptr);
    ASSERT_TRUE(f.manager.AddProbeSet(probes));
    EXPECT_FALSE(f.manager.AddProbeSet(probes));
    const float c[3] = {0.3f, 0.6f, 0.9f};
    std::vector<float> faces = UniformFaces(8, c);
    f.manager.UpdateEnvironment(kSolverEnv, 8, faces.data());
    f.manager.GetWorker()->EnqueueCommand(
        SetParameterCommand<BaseProbeSet, Geo::GeoGuid>(probes->GetId(), &BaseProbeSet::SetEnvironmentGuid, kSolverEnv));
    // Flush alone carries out the queued commands but doesn't solve, so the output still holds its
    // fill value.
    f.manager.Flush();
    EXPECT_EQ(out[0], -7.0f); // nothing before a solve's commit
    EXPECT_FALSE(probes->ReadAndClearNewOutput());
    f.manager.Update();
    f.manager.Flush();
    // Reading the flag clears it, so a second read with no solve in between gives false.
    EXPECT_TRUE(probes->ReadAndClearNewOutput());
    EXPECT_FALSE(probes->ReadAndClearNewOutput());
    for (int q = 0; q < 2; ++q)
        for (int ch = 0; ch < 3; ++ch)
        {
            // Probe q, channel ch starts at q × 27 + ch × 9. A uniform environment puts its colour
            // unchanged into the first coefficient and leaves the other eight at zero.
            EXPECT_NEAR(out[size_t(q) * 27 + size_t(ch) * 9], c[ch], 1e-5);
            for (int k = 1; k < 9; ++k)
                EXPECT_NEAR(out[size_t(q) * 27 + size_t(ch) * 9 + size_t(k)], 0.0f, 1e-5);
        }
    // A point light between the two probes: each gets it as a directional
    // light with its falloff (default table) at the probe.
    f.manager.RemoveEnvironment(kSolverEnv);
    LightRecord light = SolverLight(PointLight::kType, 1, 0, 0);
    light.m_Position[1] = 2;
    light.m_Range = 4;
    f.SetLight(light);
    // Asks for one more solve, now with the light in place of the environment.
    probes->SetPendingUpdateCount(1);
    f.manager.Update();
    f.manager.Flush();
    float table[kFalloffTableSize];
    FillDefaultFalloffTable(table);
    const float falloff = (table[7] + table[8]) / 2; // t = 0.5
    const float up[3] = {0, 1, 0}, down[3] = {0, -1, 0};
    float atProbe[3], away[3];
    EvaluateL2(out.data(), up, atProbe);
    EvaluateL2(out.data(), down, away);
    // The light is at distance 2 from the first probe with range 4, so t is 0.5. The first
    // coefficient holds a quarter of the arriving light; evaluated towards the light the result
    // nears the full amount, and away from it nearly nothing.
    EXPECT_NEAR(out[0], 0.25f * falloff, 1e-5);
    EXPECT_GT(atProbe[0], 0.9f * falloff);
    EXPECT_LT(away[0], 0.1f * falloff);
    // Index 9 is the first probe's green, which a red light leaves at zero. That also proves the
    // output is replaced, not added to, as the environment had left 0.6 there.
    EXPECT_EQ(out[9], 0.0f);
    EXPECT_EQ(out[27], 0.0f); // the second probe lies beyond the range
    DeleteRadProbeSetCore(core);
}

// Since the table is read from the far end, entry 15 applies at the light itself and entry 0 at
// its range. Entries 0 and 1 are both zero, so the light is already gone at 14/15 of the range.
TEST(LightingKitSolver, DefaultFalloffTableEndsAtZeroAndOne)
{
    float table[kFalloffTableSize];
    FillDefaultFalloffTable(table);
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[1], 0.0f);
    EXPECT_EQ(table[15], 1.0f);
}

// With its thread shut down the worker is called directly instead of through the queue, and Update
// finishes the solve before it returns. No Flush is needed: the pending count is already 0 and the
// texels can be read at once.
TEST(LightingKitSolver, WithoutTheUpdateThreadLightsAndSolvesRunOnTheCaller)
{
    KitSolverFixture f;
    TestSystemData data(1, 2, 1);
    AddedTestSystem s(f.manager, data);
    f.manager.ShutdownWorkerThread();
    MultithreadCpuWorker* worker = f.manager.GetWorker();
    ASSERT_FALSE(worker->HasOwnThread());
    // The engine's path when the worker has no thread of its own.
    LightRecord light = SolverLight(DirectionalLight::kType, 0.25f, 0.5f, 1.0f);
    light.m_Direction[2] = 0;
    light.m_Direction[1] = -1;
    worker->UpdateLight(light.m_Id, light);
    s.system->SetPendingUpdateCount(1);
    f.manager.Update();
    EXPECT_EQ(s.system->GetPendingUpdateCount(), 0);
    const float full[3] = {0.25f, 0.5f, 1.0f};
    ExpectEveryTexelDecodesTo(s, data, full, 1.0f, 1.0f / 255);
}
