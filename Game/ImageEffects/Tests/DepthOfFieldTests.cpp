// Both depths of field on the recording device: sanitised values, the
// focal fraction, the circle of confusion, the disc blur by quality, the
// compute bokeh path's buffers, binds and indirect draw, and the legacy
// effect's dividers, blur levels, stages and bokeh quads.
#include "Game/ImageEffects/DepthOfFieldEffects.h"
#include "Game/ImageEffects/Tests/EffectFixture.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Texture/GLTextureSettings.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "ScriptAPI/Rendering/Camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace effects_test
{
namespace
{
class DepthOfFieldTest : public EffectTest
{
protected:
    // The quad meshes and the capability flags are global and would leak into the next test, so
    // both are dealt with here before the base fixture takes its own objects down.
    void TearDown() override
    {
        kvfx::EffectQuadMeshes::DestroyQuadMeshes();
        GetGraphicsCaps().shaderLevel = m_SavedLevel;
        GetGraphicsCaps().hasComputeShaders = m_SavedCompute;
        EffectTest::TearDown();
    }
    // The name ends up under "Hidden/Test/" in the recorded blits, which is how a test can tell
    // which shader a pass number belongs to. The pass count has to exceed the highest pass index a
    // frame uses.
    KavelEngine::Shader* S(const char* name, int32_t passes)
    {
        return ScriptWrapperOf<KavelEngine::Shader>(MakeEffectShader(name, passes));
    }
    // The shader level and the compute flag are raised together, and neither is restored here;
    // TearDown does that from the saved members.
    void EnableCompute()
    {
        GetGraphicsCaps().shaderLevel = 50;
        GetGraphicsCaps().hasComputeShaders = true;
    }
    // The shaders are assigned before configure runs, so a test can replace or clear them. An
    // empty std::function converts to false, which is why the default argument leaves the effect
    // at its defaults.
    kvfx::DepthOfFieldEffect* Dof(const std::function<void(kvfx::DepthOfFieldEffect&)>& configure = {})
    {
        return AddBehaviour<kvfx::DepthOfFieldEffect>(true,
                                                      [&](kvfx::DepthOfFieldEffect& e)
                                                      {
                                                          // 22 passes give indices 0 to 21, and 21 is the last
                                                          // blit of the full-resolution compute frame. The
                                                          // bokeh shader's 3 passes cover 0 for the append
                                                          // blit and 1 and 2 for the half-size and full-size
                                                          // sprites.
                                                          e.mainShader = S("Dof", 22);
                                                          e.bokehShader = S("DofBokeh", 3);
                                                          if (configure)
                                                              configure(e);
                                                      });
    }
    kvfx::LegacyDepthOfFieldEffect* Legacy(const std::function<void(kvfx::LegacyDepthOfFieldEffect&)>& configure = {})
    {
        return AddBehaviour<kvfx::LegacyDepthOfFieldEffect>(true,
                                                            [&](kvfx::LegacyDepthOfFieldEffect& e)
                                                            {
                                                                // Pass 11, used to extract the bokeh, is the highest
                                                                // legacy index and fits only the 12-pass shader; the
                                                                // blur shader's 5 passes reach up to index 4.
                                                                e.mainShader = S("LegacyDof", 12);
                                                                e.blurShader = S("LegacyDofBlur", 5);
                                                                e.bokehShader = S("LegacyDofBokeh", 1);
                                                                if (configure)
                                                                    configure(e);
                                                            });
    }
    // A transform at the given depth in front of the camera.
    KavelEngine::Transform* TargetAt(float z)
    {
        // The native object is put together by hand: it gets its defaults and its awake call, then
        // the transform is attached before Activate, and the position is set last. The caller gets
        // the transform's script wrapper, the type focusTarget takes.
        auto* object = static_cast<GameObject*>(::Object::Produce(GameObject::kClassID));
        object->ResetToDefaults();
        object->AwakeAfterLoad(4);
        auto* transform = static_cast<Transform*>(::Object::Produce(Transform::kClassID));
        transform->ResetToDefaults();
        object->AddComponentInternal(transform);
        object->Activate();
        transform->SetPosition(Vector3f(0.0f, 0.0f, z));
        return ScriptWrapperOf<KavelEngine::Transform>(transform);
    }
    // Returns the pass numbers in frame order for blits whose source starts with the given text,
    // or for all blits when it is empty. Indirect draws, setpass and copy lines do not begin with
    // "blit " and so do not show up in the result.
    static std::vector<int32_t> PassesOf(const Trace& trace, const std::string& from)
    {
        std::vector<int32_t> passes;
        for (const std::string& line : trace)
            if (line.rfind("blit " + from, 0) == 0 || (from.empty() && line.rfind("blit ", 0) == 0))
                passes.push_back(std::stoi(line.substr(line.find(" pass ") + 6)));
        return passes;
    }
    // Counts lines that begin with the prefix, so "buffer" takes in creation, data and release
    // lines but not "setbuffer", and "drawmesh" takes in "drawmesh identity" too.
    static int32_t CountOf(const Trace& trace, const std::string& prefix)
    {
        return static_cast<int32_t>(
            std::count_if(trace.begin(), trace.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    // GoogleTest constructs a new fixture for each test, so these initialisers run before the body
    // and hold the values from before EnableCompute.
    int32_t m_SavedLevel = GetGraphicsCaps().shaderLevel;
    bool m_SavedCompute = GetGraphicsCaps().hasComputeShaders;
};
} // namespace

// The stored sanitised values, and the focal fraction over (far - near)
// without a target and over far with one.
TEST_F(DepthOfFieldTest, SanitisedValuesAndFocalFraction)
{
    // Each row holds three inputs and then the values expected in the fields after the frame. The
    // first caps the range at 2 and raises the aperture to 0 and the limit to 0.1; the second
    // raises a negative range to 0; the third is within bounds and must come back unchanged.
    const struct
    {
        float range, aperture, limit;
        float storedRange, storedAperture, storedLimit;
    } rows[] = {{5.0f, -1.0f, 0.0f, 2.0f, 0.0f, 0.1f},
                {-1.0f, -0.5f, 0.05f, 0.0f, 0.0f, 0.1f},
                {0.5f, 0.25f, 3.0f, 0.5f, 0.25f, 3.0f}};
    for (const auto& row : rows)
    {
        auto* effect = Dof(
            [&](kvfx::DepthOfFieldEffect& e)
            {
                e.focusRange = row.range;
                e.apertureSize = row.aperture;
                e.blurSizeLimit = row.limit;
            });
        const Trace trace = RenderFrameOf(effect, 64, 32);
        EXPECT_EQ(effect->focusRange, row.storedRange);
        EXPECT_EQ(effect->apertureSize, row.storedAperture);
        EXPECT_FLOAT_EQ(effect->blurSizeLimit, row.storedLimit);
        EXPECT_FLOAT_EQ(effect->frameBlurWidth, row.storedLimit);
        // Only the start of the line is compared, which leaves out the fourth component, the focal
        // fraction. The third is 1 / (1 - aperture) - 1: a stored aperture of 0.25 gives about
        // 0.333, and 0 gives 0.
        EXPECT_EQ(trace.at(0).rfind("vector _CurveParams (1, " + TraceNumber(row.storedRange) + ", " +
                                        TraceNumber(1.0f / (1.0f - row.storedAperture) - 1.0f),
                                    0),
                  0u)
            << trace.at(0);
    }
    auto* effect = Dof();
    KavelEngine::Camera* camera = effect->camera.object();
    const float near = camera->get_nearClipPlane(), far = camera->get_farClipPlane();
    RenderFrameOf(effect, 64, 32);
    // With planes at 0.3 and 1000 and the default focus distance of 10 this is 9.7 / 999.7, about
    // 0.009703. The target formula gives 0.01, so a tolerance of 1e-6 keeps the two apart.
    EXPECT_NEAR(effect->focusDepth01, (10.0f - near) / (far - near), 1e-6f);
    // The target is set on the effect that has already rendered, so this also checks that the
    // fraction is worked out anew in the next frame.
    effect->focusTarget = TargetAt(10.0f);
    RenderFrameOf(effect, 64, 32);
    EXPECT_NEAR(effect->focusDepth01, 10.0f / far, 1e-6f);
}

// The disc path: the circle of confusion in place, the blur and combine
// passes by quality; full resolution doubles the width for that frame.
TEST_F(DepthOfFieldTest, DiscBlurFrames)
{
    // The whole trace is compared, so an extra, missing or reordered call fails. Pass 0 has to
    // write the circle of confusion into the source before pass 6 shrinks it, and both temporaries
    // are released after the last blit, because that blit still reads T2 as _LowResolution.
    EXPECT_EQ(RenderFrameOf(Dof(), 64, 32), (Trace{
                  "vector _CurveParams (1, 0.05, 1, " + TraceNumber((10.0f - 0.3f) / 999.7f) + ")",
                  "texture _ForegroundCoc null",
                  "blit source>source pass 0 64x32 f0",
                  "temp T1 32x16 f0",
                  "temp T2 32x16 f0",
                  "vector _Offsets (0, 2, 0.1, 2)",
                  "blit source>T1 pass 6 32x16 f0",
                  "blit T1>T2 pass 17 32x16 f0",
                  "texture _LowResolution T2",
                  "texture _ForegroundCoc null",
                  "vector _Offsets (4, 4, 4, 4)",
                  "blit source>destination pass 18 64x32 f0",
                  "release T1",
                  "release T2"}));
    // Passes 0 and 6 run at each quality. Going from 0 to 1 changes the blur from pass 11 to 17,
    // and going from 1 to 2 changes the combine from 12 to 18. The last row has the same passes as
    // the default frame above.
    const struct
    {
        int32_t quality;
        std::vector<int32_t> passes;
    } rows[] = {{0, {0, 6, 11, 12}}, {1, {0, 6, 17, 12}}, {2, {0, 6, 17, 18}}};
    for (const auto& row : rows)
        EXPECT_EQ(PassesOf(RenderFrameOf(Dof([&](auto& e) { e.sampleQuality = row.quality; }), 64, 32), ""),
                  row.passes)
            << row.quality;
    // The same effect renders twice, because a doubling written back into the setting would show
    // up as a width of 8 in the second frame.
    auto* full = Dof([](kvfx::DepthOfFieldEffect& e) { e.fullResolution = true; });
    for (int frame = 0; frame < 2; ++frame)
    {
        const Trace trace = RenderFrameOf(full, 64, 32);
        // At full resolution the blur goes without the shrink and combine passes, so only 0 and 17
        // remain. As the width goes from 2 to 4, the third component drops from 0.1 to a quarter
        // of that, 0.025.
        EXPECT_NE(std::find(trace.begin(), trace.end(), "vector _Offsets (0, 4, 0.025, 4)"), trace.end());
        EXPECT_EQ(PassesOf(trace, ""), (std::vector<int32_t>{0, 17}));
        EXPECT_EQ(full->frameBlurWidth, 4.0f) << "recomputed every frame";
    }
}

// showFocus: the circle of confusion with the dilated foreground, then the
// visualisation; without near blur the plain circle of confusion.
TEST_F(DepthOfFieldTest, FocusVisualisation)
{
    auto* near = Dof(
        [](kvfx::DepthOfFieldEffect& e)
        {
            e.showFocus = true;
            e.blurNear = true;
            e.nearOverlap = 0.5f;
        });
    // Pass 4 writes the foreground at half size, and pass 2 then spreads it vertically and
    // horizontally. Each input is released as soon as its output is written; T3 lives on until
    // pass 13 has merged it into the source, since it is bound as _ForegroundCoc for that blit.
    EXPECT_EQ(RenderFrameOf(near, 64, 32), (Trace{
                  "vector _CurveParams (1, 0.05, 1, " + TraceNumber((10.0f - 0.3f) / 999.7f) + ")",
                  "texture _ForegroundCoc null",
                  "temp T1 32x16 f0",
                  "blit source>T1 pass 4 32x16 f0",
                  "vector _Offsets (0, 1, 0, 1)",
                  "temp T2 32x16 f0",
                  "blit T1>T2 pass 2 32x16 f0",
                  "release T1",
                  "vector _Offsets (1, 0, 0, 1)",
                  "temp T3 32x16 f0",
                  "blit T2>T3 pass 2 32x16 f0",
                  "release T2",
                  "texture _ForegroundCoc T3",
                  "blit source>source pass 13 64x32 f0",
                  "release T3",
                  "blit source>destination pass 16 64x32 f0"}));
    EXPECT_EQ(PassesOf(RenderFrameOf(Dof([](auto& e) { e.showFocus = true; }), 64, 32), ""),
              (std::vector<int32_t>{0, 16}));
}

// The compute bokeh path: buffers made once (1 x 16 indirect arguments
// (0, 1, 0, 0) and 90000 x 28 append points) and reused; the half-size
// order with the points bound as random-write target 1 for the append
// blit, the count copied and the sprites drawn indirectly; the cutoff
// clamped when sent; OnDisable releases the buffers and both materials.
TEST_F(DepthOfFieldTest, ComputeBokehHalfResolution)
{
    // Has to come before the frame is rendered; with the fixture's starting capabilities, variant
    // 1 falls back to the disc path.
    EnableCompute();
    auto* effect = Dof([](kvfx::DepthOfFieldEffect& e) { e.blurVariant = 1; e.bokehCutoff = 10.0f; });
    const std::string curve = "vector _CurveParams (1, 0.05, 1, " + TraceNumber((10.0f - 0.3f) / 999.7f) + ")";
    // The order carries several dependencies. The blurred colour in T3 must be bound before the
    // append blit compares against it, and the random-write target is cleared before the same
    // buffer is bound for reading as _Points. The count is copied to offset 0, the vertex count of
    // the indirect arguments, before the draw uses it. _Screen holds 1/32 and 1/16, the inverse
    // size of the half-size target.
    const Trace frame = {
        curve,
        "temp T1 32x16 f0",
        "temp T2 32x16 f0",
        "texture _ForegroundCoc null",
        "blit source>source pass 0 64x32 f0",
        "blit source>T1 pass 6 32x16 f0",
        "temp T3 16x8 f0",
        "temp T4 16x8 f0",
        "blit T1>T3 pass 15 16x8 f0",
        "vector _Offsets (0, 1.5, 0, 1.5)",
        "blit T3>T4 pass 19 16x8 f0",
        "vector _Offsets (1.5, 0, 0, 1.5)",
        "blit T4>T3 pass 19 16x8 f0",
        "texture _BlurredColor T3",
        "float _SpawnHeuristic 0.0875",
        "vector _BokehParams (1.2, 2.5, 4, 2)",
        "texture _ForegroundCoc null",
        "randomwrite 1 90000x28",
        "blit T1>T2 pass 0 32x16 f0",
        "clear randomwrites",
        "release T3",
        "release T4",
        "vector _Offsets (2, 0, 0, 2)",
        "blit T2>T1 pass 5 32x16 f0",
        "vector _Offsets (0, 2, 0, 2)",
        "blit T1>T2 pass 5 32x16 f0",
        "copycount 90000x28>1x16 offset 0",
        "setbuffer _Points 90000x28",
        "texture _MainTex null",
        "vector _Screen (0.03125, 0.0625, 2, 0)",
        "setpass 1",
        "indirect 5 1x16 offset 0",
        "texture _LowResolution T2",
        "texture _ForegroundCoc null",
        "vector _Offsets (4, 4, 4, 4)",
        "blit source>destination pass 9 64x32 f0",
        "release T1",
        "release T2"};
    // Buffer creation comes ahead of everything else in the first frame. The rest must match the
    // second frame exactly, temporary names included.
    Trace first = {"buffer 1x16 type 256", "buffer data 1x16 0 1 0 0", "buffer 90000x28 type 2"};
    first.insert(first.end(), frame.begin(), frame.end());
    EXPECT_EQ(RenderFrameOf(effect, 64, 32), first);
    // Index 5 is the append blit, T1 to T2 with pass 0. The trace line shows only the pass number,
    // and the main shader has a pass 0 as well, so the shader name is checked separately.
    EXPECT_EQ(TheTrace().Blits().at(5).shader, "Hidden/Test/DofBokeh");
    EXPECT_EQ(RenderFrameOf(effect, 64, 32), frame) << "the buffers are reused";

    // The cutoff of 10 was sent as 4 in the frame above, and 0 is sent as 0.005 here, which covers
    // both ends of the clamp.
    effect->bokehCutoff = 0.0f;
    const Trace low = RenderFrameOf(effect, 64, 32);
    EXPECT_NE(std::find(low.begin(), low.end(), "vector _BokehParams (1.2, 2.5, 0.005, 2)"), low.end());

    // The wrappers are fetched before the disable and put into fresh refs afterwards, so a false
    // result says that the material itself is gone and not merely that the effect's field was
    // cleared.
    KavelEngine::Material* main = effect->mainMaterial.object();
    KavelEngine::Material* bokeh = effect->bokehMaterial.object();
    EXPECT_EQ(Traced([&] { EngineBehaviourOf(effect)->SetEnabled(false); }),
              (Trace{"buffer release 1x16", "buffer release 90000x28"}));
    EXPECT_EQ(effect->drawArgsBuffer, nullptr);
    EXPECT_EQ(effect->pointsBuffer, nullptr);
    EXPECT_FALSE(kvapi::Ref<KavelEngine::Material>(main));
    EXPECT_FALSE(kvapi::Ref<KavelEngine::Material>(bokeh));
}

// Without compute support or with the disc variant the disc path runs and
// no buffer is made.
TEST_F(DepthOfFieldTest, BokehNeedsComputeAndItsVariant)
{
    // This effect has to render before EnableCompute. It asks for the bokeh variant but gets
    // neither a buffer nor a bokeh material.
    auto* noCompute = Dof([](kvfx::DepthOfFieldEffect& e) { e.blurVariant = 1; });
    EXPECT_EQ(CountOf(RenderFrameOf(noCompute, 64, 32), "buffer"), 0);
    EXPECT_FALSE(noCompute->bokehMaterial);
    // With compute now available, the default variant is the one thing that keeps the second
    // effect on the disc path.
    EnableCompute();
    auto* disc = Dof();
    EXPECT_EQ(CountOf(RenderFrameOf(disc, 64, 32), "buffer"), 0);
    EXPECT_EQ(disc->pointsBuffer, nullptr);
}

// Full resolution with near blur: every temporary goes back exactly once
// (no pool error), the camera's image is not the scratch, the sprites are
// drawn at full size with pass 2 and B is copied out.
TEST_F(DepthOfFieldTest, ComputeBokehFullResolutionReleasesEachTemporaryOnce)
{
    EnableCompute();
    auto* effect = Dof(
        [](kvfx::DepthOfFieldEffect& e)
        {
            e.blurVariant = 1;
            e.fullResolution = true;
            e.blurNear = true;
        });
    // Drops whatever was logged while the effect was set up, so the count below covers this frame
    // alone.
    log.clear();
    const Trace trace = RenderFrameOf(effect, 64, 32);
    EXPECT_EQ(log.Count("Attempting to release"), 0);
    // The two checks work together: a temporary that was not released makes the map smaller than
    // the number of "temp " lines, and one released twice gets a count of 2. "release " is 8
    // characters, so the key is the bare name, such as "T3".
    std::map<std::string, int32_t> releases;
    for (const std::string& line : trace)
        if (line.rfind("release T", 0) == 0)
            ++releases[line.substr(8)];
    EXPECT_EQ(releases.size(), static_cast<size_t>(CountOf(trace, "temp ")));
    for (const auto& [name, count] : releases)
        EXPECT_EQ(count, 1) << name;
    EXPECT_EQ(CountOf(trace, "blit T5>source"), 0);
    EXPECT_EQ(CountOf(trace, "blit T1>source"), 0) << "the source is never a scratch target";
    // 1/64 and 1/32 are the inverse of the full 64x32 size, against 1/32 and 1/16 in the half-size
    // frame.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "vector _Screen (0.015625, 0.03125, 2, 0)"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "setpass 2"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "copy T2>destination"), trace.end());
    // The list mixes both shaders' pass numbers, as the append blit counts too. The sprite draw
    // and the final copy are missing from it because they are not blits, so they are checked on
    // their own above.
    EXPECT_EQ(PassesOf(trace, ""), (std::vector<int32_t>{0, 15, 19, 19, 4, 0, 2, 2, 3, 20, 5, 21}));
}

// OnEnable sets the depth bit and leaves effectSupported alone.
TEST_F(DepthOfFieldTest, EnableSetsTheDepthBitOnly)
{
    auto* effect = Dof();
    KavelEngine::Camera* camera = effect->camera.object();
    // Mode 2 lacks the depth bit, so enabling must give 2 | 1 = 3; a plain assignment would lose
    // the 2.
    camera->set_depthTextureMode(static_cast<KavelEngine::DepthTextureMode>(2));
    effect->effectSupported = false;
    // The effect is switched off first so that switching it on is a real change and runs OnEnable
    // again.
    EngineBehaviourOf(effect)->SetEnabled(false);
    EngineBehaviourOf(effect)->SetEnabled(true);
    EXPECT_EQ(static_cast<int32_t>(camera->get_depthTextureMode()), 3);
    EXPECT_FALSE(effect->effectSupported);
}

// Every variant on a 1 x 1 source runs without a raise.
TEST_F(DepthOfFieldTest, OnePixelSources)
{
    // Halving 1 in integers gives 0, so this is the size at which the half and quarter temporaries
    // run out. With compute on, variant 1 goes through the bokeh path as well, and the loops cover
    // all 8 combinations. Only the absence of a raise is checked, not the trace.
    EnableCompute();
    for (int32_t variant : {0, 1})
        for (bool full : {false, true})
            for (bool nearBlur : {false, true})
            {
                auto* effect = Dof(
                    [&](kvfx::DepthOfFieldEffect& e)
                    {
                        e.blurVariant = variant;
                        e.fullResolution = full;
                        e.blurNear = nearBlur;
                    });
                EXPECT_EQ(RaisedBy([&] { RenderFrameOf(effect, 1, 1); }), "") << variant << full << nearBlur;
            }
    // Target 3 with quality 2 and the default focus point brings in the foreground stage together
    // with bokeh, the longest legacy route.
    auto* legacy = Legacy([](kvfx::LegacyDepthOfFieldEffect& e) { e.bokehEnabled = true; e.bokehTarget = 3; e.qualitySetting = 2; });
    EXPECT_EQ(RaisedBy([&] { RenderFrameOf(legacy, 1, 1); }), "");
    // A negative divisor is used as it stands, and the frame still ends without a raise.
    auto* negative = Legacy([](kvfx::LegacyDepthOfFieldEffect& e) { e.bokehEnabled = true; e.bokehDivisor = -1; });
    EXPECT_EQ(RaisedBy([&] { RenderFrameOf(negative, 64, 32); }), "");
}

// The legacy frame at its defaults: the circle of confusion in place, the
// medium blur, the low four-direction blur, the background composition
// drawn without a source, the apply; the six temporaries released.
TEST_F(DepthOfFieldTest, LegacyFrame)
{
    auto* effect = Legacy();
    const Trace trace = RenderFrameOf(effect, 64, 32);
    // The spread of 1.75 is divided by a fixed 512, not by the target's width, so the medium and
    // low blurs use the same offsets. The horizontal one is also divided by the aspect, 64 / 32 =
    // 2, which gives about 0.00342 vertically and 0.00171 horizontally.
    const float s = 1.75f / 512.0f, a = 1.75f / 2.0f / 512.0f;
    auto offsets = [](float x, float y) { return "vector offsets " + TraceVector(x, y, 0.0f, 0.0f); };
    // _InvRenderTargetSize is set again before each shrink to the inverse of the size about to be
    // written: 1/32 and 1/16 for T1, 1/16 and 1/8 for T3. The blurs bounce between two textures in
    // an even number of blits, so the results land back in T1 and T3, where the composition
    // expects them.
    EXPECT_EQ(trace, (Trace{
                         "float _ForegroundBlurExtrude 1.15",
                         "vector _CurveParams " + TraceVector(1.0f / effect->nearCurve, 1.0f / effect->farCurve, 0.0f,
                                                              effect->focusDepth01),
                         "vector _InvRenderTargetSize (0.015625, 0.03125, 0, 0)",
                         "temp T1 32x16 f7",
                         "temp T2 32x16 f7",
                         "temp T3 16x8 f7",
                         "blit source>source pass 3 64x32 f0",
                         "vector _InvRenderTargetSize (0.03125, 0.0625, 0, 0)",
                         "blit source>T1 pass 6 32x16 f0",
                         "temp T4 32x16 f7",
                         offsets(0.0f, s),
                         "blit T1>T4 pass 4 32x16 f0",
                         offsets(a, 0.0f),
                         "blit T4>T1 pass 4 32x16 f0",
                         "release T4",
                         "vector _InvRenderTargetSize (0.0625, 0.125, 0, 0)",
                         "blit T1>T3 pass 6 16x8 f0",
                         "temp T5 16x8 f7",
                         offsets(0.0f, s),
                         "blit T3>T5 pass 0 16x8 f0",
                         offsets(a, 0.0f),
                         "blit T5>T3 pass 0 16x8 f0",
                         offsets(a, s),
                         "blit T3>T5 pass 0 16x8 f0",
                         offsets(a, -s),
                         "blit T5>T3 pass 0 16x8 f0",
                         "release T5",
                         "texture _TapLow T3",
                         "texture _TapMedium T1",
                         "blit null>T2 pass 3 32x16 f0",
                         "texture _FinalDefocus T2",
                         "texture _TapMedium T1",
                         "blit source>destination pass 0 64x32 f0",
                         "release T2",
                         "release T1",
                         "release T3"}));
    // The default focus point is 1, so the fraction is 0.7 / 999.7, about 0.0007. The near curve
    // is half of that, and the shader is sent its inverse.
    EXPECT_NEAR(effect->focusDepth01, (1.0f - 0.3f) / 999.7f, 1e-6f);
    EXPECT_FLOAT_EQ(effect->nearCurve, effect->focusDepth01 * 0.5f);
    EXPECT_EQ(effect->aspect, 2.0f);
}

// The dividers and sizes by resolution setting, the blur levels, the
// foreground stage's condition and the curve-mode vector.
TEST_F(DepthOfFieldTest, LegacySettings)
{
    // For a 1024x768 source, setting 2 keeps the medium size full and halves the low one, 3 halves
    // both, and 4 uses a half and a quarter, as in the default frame.
    const struct
    {
        int32_t setting;
        const char* medium;
        const char* low;
    } dividers[] = {{2, "temp T1 1024x768 f7", "temp T3 512x384 f7"},
                    {3, "temp T1 512x384 f7", "temp T3 512x384 f7"},
                    {4, "temp T1 512x384 f7", "temp T3 256x192 f7"}};
    for (const auto& row : dividers)
    {
        auto* effect = Legacy([&](auto& e) { e.resolutionSetting = row.setting; });
        const Trace trace = RenderFrameOf(effect, 1024, 768);
        // The first three lines are the extrude float, the curve vector and the inverse size, so
        // the temporaries begin at index 3.
        EXPECT_EQ(trace.at(3), row.medium) << row.setting;
        // Position 5 of "temp T1 ..." is where the name starts; swapping it for T2 states that the
        // second temporary has the same size as the medium one.
        EXPECT_EQ(trace.at(4), std::string(row.medium).replace(5, 2, "T2")) << row.setting;
        EXPECT_EQ(trace.at(5), row.low) << row.setting;
    }
    // Each step adds two blits to the low blur. The pass in the prefix keeps the medium blur,
    // which uses pass 4, out of the count.
    const struct
    {
        int32_t level, lowBlits;
    } levels[] = {{1, 2}, {2, 4}, {4, 6}};
    for (const auto& row : levels)
    {
        const Trace trace = RenderFrameOf(Legacy([&](auto& e) { e.blurLevel = row.level; }), 64, 32);
        EXPECT_EQ(CountOf(trace, "blit T3>T5 pass 0") + CountOf(trace, "blit T5>T3 pass 0"), row.lowBlits)
            << row.level;
    }
    // The foreground stage needs a quality above 1 and a focus point strictly beyond the near
    // plane at 0.3: 0.3 itself leaves it out, and 0.31 brings it in.
    const struct
    {
        int32_t quality;
        float focusPoint;
        bool foreground;
    } stages[] = {{2, 1.0f, true}, {2, 0.3f, false}, {1, 1.0f, false}, {3, 0.31f, true}};
    for (const auto& row : stages)
    {
        const Trace trace = RenderFrameOf(Legacy(
                                              [&](auto& e)
                                              {
                                                  e.qualitySetting = row.quality;
                                                  e.focusPoint = row.focusPoint;
                                              }),
                                          64, 32);
        // The foreground stage takes a full-size temporary ahead of the medium and low ones, so it
        // becomes T1 and the others move up by one.
        EXPECT_EQ(trace.at(3) == "temp T1 64x32 f7", row.foreground) << row.quality << " " << row.focusPoint;
        const auto applied = std::count_if(trace.begin(), trace.end(), [](const std::string& l)
                                           { return l.find(">destination pass 4 ") != std::string::npos; });
        EXPECT_EQ(applied, row.foreground ? 1 : 0)
            << row.quality << " " << row.focusPoint;
    }
    auto* curve = Legacy(
        [](kvfx::LegacyDepthOfFieldEffect& e)
        {
            e.simpleControls = false;
            e.nearFalloff = 3.0f;
            e.farFalloff = 4.0f;
            e.focusZ = 5.0f;
            e.focusRange = 10.0f;
        });
    const Trace trace = RenderFrameOf(curve, 64, 32);
    // Without the simple controls the falloffs are sent as they are, not inverted. The third
    // component, 0 in the default frame, becomes half the focus range over the clip distance: 10 /
    // 999.7 * 0.5, about 0.005.
    EXPECT_EQ(trace.at(1), "vector _CurveParams " + TraceVector(3.0f, 4.0f, 10.0f / 999.7f * 0.5f, curve->focusDepth01));
    EXPECT_NEAR(curve->focusDepth01, (5.0f - 0.3f) / 999.7f, 1e-6f);
}

// Bokeh: only with bit value 2 of the target; HDR-format bilinear bokeh
// textures, the second cleared; the sprite vector, the quads drawn with the
// identity, the info texture bilinear again after; a divisor of 0 counts
// as 1; a missing bokeh shader switches bokeh off for good.
TEST_F(DepthOfFieldTest, LegacyBokeh)
{
    const struct
    {
        int32_t target;
        int32_t adds;
    } targets[] = {{1, 0}, {2, 1}, {3, 1}};
    for (const auto& row : targets)
    {
        auto* effect = Legacy(
            [&](kvfx::LegacyDepthOfFieldEffect& e)
            {
                e.bokehEnabled = true;
                e.bokehTarget = row.target;
            });
        const Trace trace = RenderFrameOf(effect, 64, 32);
        // The bokeh textures follow the three size temporaries, hence indices 6 and 7. They are
        // taken even for target 1, where nothing is drawn into the background.
        EXPECT_EQ(trace.at(6), "temp T4 16x8 f2") << row.target;
        EXPECT_EQ(trace.at(7), "temp T5 16x8 f2") << row.target;
        EXPECT_EQ(CountOf(trace, "blit T1>T5 pass 11"), row.adds) << row.target;
        EXPECT_EQ(CountOf(trace, "blit T4>T2 pass 8"), row.adds) << row.target;
        EXPECT_EQ(CountOf(trace, "drawmesh identity") > 0, row.adds > 0) << row.target;
        if (row.adds > 0)
        {
            // The first term is 2 over the bokeh texture's width of 16, the second depends on the
            // blur spread: 0.125 + 0.01640625 = 0.14140625. The vertical scale is twice that
            // because the aspect is 2.
            const float sc = 2.0f / 16.0f + 2.4f * 1.75f * 2.0f / 512.0f;
            EXPECT_NE(std::find(trace.begin(), trace.end(),
                                "vector _SpriteScale " + TraceVector(sc, sc * 2.0f, 0.5f, 1.0f)),
                      trace.end());
            EXPECT_NE(std::find(trace.begin(), trace.end(), "vector _Threshold (0.1, 0.55, 0.95, 0)"), trace.end());
            EXPECT_NE(std::find(trace.begin(), trace.end(), "float _Intensity 0.15"), trace.end());
            // A 16x8 bokeh texture gives one quad per pixel, 16 * 8 = 128.
            EXPECT_EQ(CountOf(trace, "drawmesh"), 1) << "one mesh holds the 128 quads";
            // The filter mode is read from the native texture after the frame, so a mode left
            // changed by the draw would be caught here.
            const auto* info = reinterpret_cast<::RenderTexture*>(effect->bokehSource2->m_NativePtr.value);
            EXPECT_EQ(info->GetSettings().m_FilterMode, kTexFilterBilinear);
        }
    }
    auto* foreground = Legacy(
        [](kvfx::LegacyDepthOfFieldEffect& e)
        {
            e.bokehEnabled = true;
            e.bokehTarget = 2;
            e.qualitySetting = 2;
        });
    const Trace both = RenderFrameOf(foreground, 64, 32);
    // The threshold vector differs from the background's (0.1, 0.55, 0.95, 0), so the count picks
    // out the foreground extraction alone.
    EXPECT_EQ(CountOf(both, "vector _Threshold (0.05, 0.55, 0, 0)"), 1) << "the foreground stage extracts too";
    // The extra foreground temporary shifts the names, so T5 here is what T4 was in the rows
    // above, and the sprites are added straight onto the destination.
    EXPECT_EQ(CountOf(both, "blit T5>destination pass 8"), 1);

    auto* zero = Legacy(
        [](kvfx::LegacyDepthOfFieldEffect& e)
        {
            e.bokehEnabled = true;
            e.bokehDivisor = 0;
        });
    const Trace divided = RenderFrameOf(zero, 1024, 768);
    // 256x192 is the low size, 1024 / 4 by 768 / 4, with no further division.
    EXPECT_EQ(divided.at(6), "temp T4 256x192 f2");

    auto* missing = Legacy(
        [](kvfx::LegacyDepthOfFieldEffect& e)
        {
            e.bokehEnabled = true;
            e.bokehTarget = 2;
            e.bokehShader = nullptr;
        });
    EXPECT_EQ(CountOf(RenderFrameOf(missing, 64, 32), "drawmesh"), 0);
    EXPECT_FALSE(missing->bokehEnabled);
    EXPECT_FALSE(missing->bokehAvailable);
    // The effect cleared its own bokehEnabled field when the shader was missing, so supplying one
    // later does not bring bokeh back; the setting has to be turned on again as well.
    missing->bokehShader = S("LegacyDofBokeh", 1);
    RenderFrameOf(missing, 64, 32);
    EXPECT_FALSE(missing->bokehEnabled) << "stays off";
}

// OnDisable destroys the quad meshes and keeps the materials.
TEST_F(DepthOfFieldTest, LegacyDisableDestroysTheQuadMeshesOnly)
{
    auto* effect = Legacy(
        [](kvfx::LegacyDepthOfFieldEffect& e)
        {
            e.bokehEnabled = true;
            e.bokehTarget = 2;
        });
    // A frame with bokeh has to be rendered first, as that is what creates the meshes. The ASSERT
    // stops the test if there are none, since the check after the disable would then prove
    // nothing.
    RenderFrameOf(effect, 64, 32);
    ASSERT_TRUE(kvfx::EffectQuadMeshes::HasLiveMeshes());
    EngineBehaviourOf(effect)->SetEnabled(false);
    EXPECT_FALSE(kvfx::EffectQuadMeshes::HasLiveMeshes());
    // This differs from the compute effect, whose disable destroys its materials.
    EXPECT_TRUE(effect->mainMaterial);
    EXPECT_TRUE(effect->blurMaterial);
    EXPECT_TRUE(effect->bokehMaterial);
}
} // namespace effects_test
