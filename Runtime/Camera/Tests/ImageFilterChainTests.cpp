// The image-filter chains on pool textures and the blits, on the recording
// device: which textures each filter reads and writes, what goes back to the
// pool, the targets a blit binds, the quads it draws and its refusals.

#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Tests/CameraRenderTestSupport.h"
#include "Runtime/Camera/Tests/RecordingBlitFixture.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One call of a chain filter: which filter, what it read and wrote.
struct ChainCall
{
    // The template argument of the ChainFilter that ran, which shows the order of the filters.
    int filter;
    RenderTexture* source;
    RenderTexture* destination;
    // The depth surface bound after the filter bound its destination.
    RenderSurfaceHandle boundDepth;
};
// The list outlives a test because the filters are plain functions with no object to write to. The
// fixture empties it in SetUp, and tests that run several chains clear it between them.
std::vector<ChainCall>& ChainCalls()
{
    static std::vector<ChainCall> calls;
    return calls;
}

// Stands in for a real image filter. It binds its destination the way a blit would and logs the
// call, but draws nothing. N gives each instance its own function pointer and its own number in
// the log.
template <int N> void ChainFilter(Object*, Object* source, Object* destination)
{
    auto* target = static_cast<RenderTexture*>(destination);
    SetBlitRenderTarget(target, true, -1);
    // The depth surface has to be read after the bind above, since choosing that surface is part
    // of what the bind does.
    ChainCalls().push_back(
        {N, static_cast<RenderTexture*>(source), target, GetGfxDevice()->GetActiveRenderDepthSurface()});
}

// Pool textures on the recording device with a current camera of 32 x 16
// pixels, the filter slots filled by the real chains.
class FilterChainTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        ChainCalls().clear();
        caps = std::make_unique<FilterCapsScope>();
        CreateTemporaryRenderTexturePool();
        // The whole table is read, one entry is emptied and the table is written back, so the
        // other render loop functions stay as the base fixture left them. The install call below
        // then supplies the image-filter entry.
        RenderLoopFunctions loops = GetRenderLoopFunctions();
        loops.renderImageFilters = nullptr;
        SetRenderLoopFunctions(&loops);
        InstallImageFilterSlots();
        // The back buffer's size is what gives the camera its 32 x 16 pixels, and with it the size
        // of the chain's first texture.
        RenderSurfaceHandle backBuffer = device.GetBackBufferColorSurface();
        backBuffer->width = 32;
        backBuffer->height = 16;
        camera = &MakeCamera("cam");
        camera->SetTargetBuffers(nullptr, 1, &backBuffer, nullptr, nullptr);
        GetRenderManager().SetCurrentCamera(camera);
    }
    // Undoes SetUp from the top down: the pool goes while the changed caps and the base fixture's
    // device are still there, then the caps, then the base.
    void TearDown() override
    {
        SetCameraRenderSetupHooks(nullptr);
        DestroyTemporaryRenderTexturePool();
        caps.reset();
        CameraRenderTest::TearDown();
    }
    // Size and depth format are set before AwakeAfterLoad, so the texture wakes with its final
    // description.
    RenderTexture& MakeSizedTexture(int32_t width, int32_t height, int32_t depthFormat = kRTDepthNone)
    {
        RenderTexture& texture = MakeTexture();
        texture.SetWidth(width);
        texture.SetHeight(height);
        texture.SetDepthFormat(depthFormat);
        texture.AwakeAfterLoad(4);
        return texture;
    }
    // Each filter entry needs a component as its owner. A plain one on the camera's own object is
    // enough, as the work is done by the function pointer beside it.
    Component* AddBehaviour()
    {
        auto* behaviour = static_cast<Component*>(
            Object::Produce(PlainComponent::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        camera->GetGameObjectPtr()->AddComponentInternal(behaviour);
        return behaviour;
    }
    // Pool textures handed out and not yet returned. Zero after a chain means that every temporary
    // was given back.
    static uint64_t InUse() { return GetTemporaryRenderTexturePool()->GetInUseCount(); }

    Camera* camera = nullptr;
    std::unique_ptr<FilterCapsScope> caps;
};

TEST_F(FilterChainTest, OneFinalFilterReadsTheFirstTextureWritesTheCameraTargetAndGivesBothBack)
{
    RenderTexture& target = MakeSizedTexture(64, 64);
    camera->SetTargetTexture(&target);
    // The two flags say that the filter turns an HDR image into LDR, and that it runs after the
    // opaque geometry rather than at the end.
    camera->AddImageFilter({AddBehaviour(), &ChainFilter<0>, false, false});
    RenderTexture* first = nullptr;
    // The first texture must be caught during the render. OnPostRender arrives while the chain
    // still holds it; afterwards GetFirstTargetTexture returns null, as checked below.
    CameraMessageRecorder::s_Hook = [&](Camera& rendered, const std::string& message)
    {
        if (message == "OnPostRender")
            first = rendered.GetRenderLoop().GetImageFilters().GetFirstTargetTexture();
    };
    camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
    // The hook is static and captures a local by reference, so it must not outlive this test's
    // scope.
    CameraMessageRecorder::s_Hook = nullptr;

    ASSERT_EQ(ChainCalls().size(), 1u);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ChainCalls()[0].source, first);
    EXPECT_EQ(ChainCalls()[0].destination, &target);
    EXPECT_EQ(InUse(), 0u);
    const ImageFilters& filters = camera->GetRenderLoop().GetImageFilters();
    EXPECT_EQ(filters.GetFirstTargetTexture(), nullptr);
    EXPECT_EQ(filters.GetTargetTexture(), &target);
}

TEST_F(FilterChainTest, AnLDRFilterInAnHDRChainMakesEveryLaterTemporaryLDR)
{
    ImageFilters filters;
    // The first of three turns the image to LDR.
    filters.AddImageFilter({AddBehaviour(), &ChainFilter<0>, true, false});
    filters.AddImageFilter({AddBehaviour(), &ChainFilter<1>, false, false});
    filters.AddImageFilter({AddBehaviour(), &ChainFilter<2>, false, false});
    RenderTexture& target = MakeSizedTexture(32, 16);
    // The second argument asks for HDR. Both prepared textures then have colour format 2, while
    // the LDR temporaries show up as 0.
    filters.Prepare(false, true, 1);
    ASSERT_NE(filters.GetFirstTargetTexture(), nullptr);
    EXPECT_EQ(filters.GetFirstTargetTexture()->GetColorFormat(), 2);
    EXPECT_EQ(filters.secondTargetTexture->GetColorFormat(), 2);
    EXPECT_EQ(filters.GetFirstTargetTexture()->GetName(), std::string("ImageEffects Temp"));
    filters.DoRender(*GetSharedPassContext(), &target, false, false, false, true);

    ASSERT_EQ(ChainCalls().size(), 3u);
    // Formats read and written by each filter, with -1 for the final target. The first filter
    // reads HDR and already writes LDR, so its destination is a new temporary and not the prepared
    // second texture. From there on nothing returns to format 2.
    const int32_t expected[3][2] = {{2, 0}, {0, 0}, {0, -1}};
    for (int i = 0; i < 3; ++i)
    {
        const ChainCall& call = ChainCalls()[size_t(i)];
        EXPECT_EQ(call.filter, i);
        // The textures are looked at after the chain has returned them, which relies on the pool
        // keeping them alive for reuse.
        EXPECT_EQ(call.source->GetColorFormat(), expected[i][0]) << i;
        if (expected[i][1] >= 0)
            EXPECT_EQ(call.destination->GetColorFormat(), expected[i][1]) << i;
        else
            EXPECT_EQ(call.destination, &target);
    }
    EXPECT_EQ(InUse(), 0u);

    // An LDR filter after the opaque geometry makes the second texture LDR.
    ImageFilters opaque;
    // With the flag for opaque geometry set as well, the change to LDR shows as early as Prepare:
    // the scene's first texture stays HDR and the second is created LDR.
    opaque.AddImageFilter({AddBehaviour(), &ChainFilter<0>, true, true});
    opaque.Prepare(false, true, 1);
    EXPECT_EQ(opaque.GetFirstTargetTexture()->GetColorFormat(), 2);
    EXPECT_EQ(opaque.secondTargetTexture->GetColorFormat(), 0);
    opaque.DoRender(*GetSharedPassContext(), &target, false, false, false, true);
    EXPECT_EQ(InUse(), 0u);
}

TEST_F(FilterChainTest, ABlitIntoTheFinalDestinationKeepsTheSameSizedSourcesDepth)
{
    struct Case
    {
        int32_t width, height;
        bool sourceDepth;
    };
    // The first texture has the camera's 32 x 16 pixels. The first target matches it and is drawn
    // with the source's depth; the 64 x 64 target differs, so its own depth is bound.
    for (const Case& c : {Case{32, 16, true}, Case{64, 64, false}})
    {
        ChainCalls().clear();
        ImageFilters filters;
        filters.AddImageFilter({AddBehaviour(), &ChainFilter<0>, false, false});
        RenderTexture& target = MakeSizedTexture(c.width, c.height, kRTDepth24Stencil);
        filters.Prepare(false, false, 1);
        RenderTexture* first = filters.GetFirstTargetTexture();
        ASSERT_NE(first, nullptr);
        filters.DoRender(*GetSharedPassContext(), &target, false, false, false, false);
        ASSERT_EQ(ChainCalls().size(), 1u);
        EXPECT_EQ(ChainCalls()[0].boundDepth, c.sourceDepth ? first->GetDepthSurface() : target.GetDepthSurface())
            << c.width;
        // Outside a filter the target has its own depth.
        SetBlitRenderTarget(&target, true, -1);
        // The borrowed depth applies only while the chain is running. The same call made directly
        // binds the target with its own depth again, even for the matching size.
        EXPECT_EQ(device.GetActiveRenderDepthSurface(), target.GetDepthSurface());
    }
}

TEST_F(FilterChainTest, ABlitWithoutSourceCopiesTheCurrentCamerasRegionClippedToTheDestination)
{
    RenderTexture& destination = MakeSizedTexture(20, 10);
    struct Case
    {
        bool currentCamera;
        Rectf viewport;
        const char* grab;
    };
    // Each string is x, y, width and height of the copied region. Without a camera it is the whole
    // destination. The full 32 x 16 view is cut to 20 x 10. The right half starts at 16 and is 16
    // wide, which fits into 20, so only its height is cut to 10.
    const Case cases[] = {
        {false, Rectf(0, 0, 1, 1), " 0 0 20 10 "},
        {true, Rectf(0, 0, 1, 1), " 0 0 20 10 "},
        {true, Rectf(0.5f, 0, 0.5f, 1), " 16 0 16 10 "},
    };
    for (const Case& c : cases)
    {
        camera->SetNormalizedViewportRect(c.viewport);
        GetRenderManager().SetCurrentCamera(c.currentCamera ? camera : nullptr);
        device.calls.clear();
        ImageFilters::Blit(*GetSharedPassContext(), nullptr, &destination);
        std::vector<std::string> grabs;
        for (const std::string& call : device.calls)
            if (call.rfind("GrabIntoRenderTexture", 0) == 0)
                grabs.push_back(call);
        ASSERT_EQ(grabs.size(), 1u) << c.grab;
        const std::string region = c.grab;
        // Compares just the tail of the recorded call. Taking the smaller length keeps the
        // subtraction from wrapping below zero when the call is shorter than the region text.
        EXPECT_EQ(grabs[0].substr(grabs[0].size() - std::min(grabs[0].size(), region.size())), region);
    }
}

TEST_F(FilterChainTest, WithoutNonPowerOfTwoRenderTexturesTheErrorComesOncePerProcess)
{
    // The message is limited to once per process, so an earlier test that caused it would use it
    // up. A fresh process makes the count of one independent of test order.
    ExpectInFreshProcess(
        [this]
        {
            GetGraphicsCaps().renderTextureNpotLevel = 0;
            LogCapture log;
            ImageFilters filters;
            filters.AddImageFilter({AddBehaviour(), &ChainFilter<0>, false, false});
            RenderTexture& target = MakeSizedTexture(32, 16);
            // Two frames are needed to tell once per process from once per frame. Both frames also
            // leave the filter uncalled and no first texture held.
            for (int frame = 0; frame < 2; ++frame)
            {
                filters.Prepare(false, false, 1);
                filters.DoRender(*GetSharedPassContext(), &target, false, false, false, false);
            }
            EXPECT_EQ(log.Count("can't use image filters (npot-RT are not supported or RT are disabled completely)"),
                      1);
            EXPECT_EQ(filters.GetFirstTargetTexture(), nullptr);
            EXPECT_TRUE(ChainCalls().empty());
        },
        [this] { TearDown(); });
}

using BlitMaterialTest = RecordingBlitTest;

TEST_F(BlitMaterialTest, PassNumbersOutsideTheMaterialAreRefusedWithoutTouchingTheTarget)
{
    Material* material = MakeNamedMaterial(lit, "Two");
    RenderTexture* dest = MakeRT(16, 16);
    struct Case
    {
        int32_t pass;
        size_t quads;
        bool refused;
    };
    // The material has passes 0 and 1. Pass -1 draws both, one quad each, 1 draws a single quad,
    // and 5 is past the end. Only -1 has the meaning of all passes, so -2 is refused too.
    for (const Case& c : {Case{-1, 2, false}, Case{1, 1, false}, Case{5, 0, true}, Case{-2, 0, true}})
    {
        recorder.calls.clear();
        log.clear();
        ImageFilters::Blit(Context(), nullptr, dest, material, c.pass, true, -1, Vector2f(1, 1), Vector2f(0, 0));
        EXPECT_EQ(CallsStarting("ImmediateBegin").size(), c.quads) << c.pass;
        // The pass is checked before the target is bound, so a refused blit leaves the device's
        // current target alone.
        EXPECT_EQ(CallsStarting("SetRenderTargets").size(), c.refused ? 0u : 1u) << c.pass;
        const std::string text = "Invalid pass number (" + std::to_string(c.pass) +
                                 ") for Graphics.Blit (Material \"Two\" with 2 passes)";
        EXPECT_EQ(log.Count(text), c.refused ? 1 : 0) << c.pass;
    }
    // Without setRT the bound target stays.
    recorder.calls.clear();
    ImageFilters::Blit(Context(), nullptr, dest, material, 0, false, -1, Vector2f(1, 1), Vector2f(0, 0));
    EXPECT_TRUE(CallsStarting("SetRenderTargets").empty());
}

TEST_F(BlitMaterialTest, ThePaddedPartOfASourceAndAFlippedSourceShapeTheQuadsCoordinates)
{
    GraphicsCaps& gpu = GetGraphicsCaps();
    const int32_t npot = gpu.npotLevel;
    // With this level at 0, InitTexture rounds the storage up to powers of two, 100 x 50 to 128 x
    // 64. The old level is put back straight after, so the render textures made below are not
    // affected.
    gpu.npotLevel = 0;
    auto* padded = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
    made.push_back(padded);
    ASSERT_TRUE(padded->InitTexture(100, 50, kTexFormatRGBA32, 0, 1, -1, 0));
    gpu.npotLevel = npot;
    padded->SetUsageMode(kTexUsagePadded);
    ASSERT_EQ(padded->GetGpuWidth(), 128);
    ASSERT_EQ(padded->GetGpuHeight(), 64);

    RenderTexture* flipped = MakeRT(8, 8);
    ASSERT_TRUE(flipped->Create());
    SetFlippedTexelHeight(*flipped, true);

    struct Case
    {
        Texture* source;
        std::vector<std::pair<float, float>> coordinates;
    };
    // The padded source is sampled only over its filled part: 100 / 128 and 50 / 64 are both
    // 0.78125. The flipped one swaps 0 and 1 in v and leaves u alone.
    const Case cases[] = {
        {padded, {{0, 0}, {0, 0.78125f}, {0.78125f, 0.78125f}, {0.78125f, 0}}},
        {flipped, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
    };
    Material* material = MakeMaterial(lit);
    RenderTexture* dest = MakeRT(16, 16);
    for (const Case& c : cases)
    {
        recorder.calls.clear();
        ImageFilters::Blit(Context(), c.source, dest, material, 0, true, -1, Vector2f(1, 1), Vector2f(0, 0));
        std::vector<std::string> coordinates, vertices;
        // The quad's own corners are the same for both sources; padding and flipping change the
        // texture coordinates only.
        const std::pair<float, float> corners[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (size_t i = 0; i < 4; ++i)
        {
            coordinates.push_back(
                RecordedCall("ImmediateTexCoordAll", {c.coordinates[i].first, c.coordinates[i].second, 0}));
            vertices.push_back(RecordedCall("ImmediateVertex", {corners[i].first, corners[i].second, 0.1f}));
        }
        EXPECT_EQ(CallsStarting("ImmediateTexCoordAll"), coordinates);
        EXPECT_EQ(CallsStarting("ImmediateVertex"), vertices);
    }
}

TEST_F(BlitMaterialTest, PlainCopiesUseTheBlitCopyMaterialOrSayItsShaderIsMissingEveryTime)
{
    RenderTexture* source = MakeRT(16, 16);
    RenderTexture* dest = MakeRT(16, 16);
    // Runs before the shader is installed. Two calls show that this message is repeated each time,
    // unlike the once-per-process error of the filter chain.
    for (int call = 0; call < 2; ++call)
    {
        recorder.calls.clear();
        ImageFilters::Blit(Context(), source, dest);
        EXPECT_TRUE(CallsStarting("ImmediateBegin").empty());
    }
    EXPECT_EQ(log.Count("Unable to use Blit. Shader is not yet initialized!"), 2);

    Shader* blitCopy = InstallBlitCopyShader();
    // The earlier failures are not remembered: once the shader exists the material is created, and
    // the second request below returns the same object.
    Material* copy = GetBlitCopyMaterial();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetShader(), blitCopy);
    EXPECT_EQ(copy->GetHideFlags(), 61);
    EXPECT_EQ(GetBlitCopyMaterial(), copy);

    // A forced intermediate target without filters is copied once.
    ImageFilters filters;
    // Forcing the intermediate target makes Prepare take a first texture although there are no
    // filters. DoRender then has to copy it to the destination itself, with one quad, and return
    // it to the pool.
    filters.Prepare(true, false, 1);
    ASSERT_NE(filters.GetFirstTargetTexture(), nullptr);
    recorder.calls.clear();
    filters.DoRender(Context(), dest, true, false, false, false);
    EXPECT_EQ(CallsStarting("ImmediateBegin").size(), 1u);
    EXPECT_EQ(filters.GetTargetTexture(), dest);
    EXPECT_EQ(filters.GetFirstTargetTexture(), nullptr);
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetInUseCount(), 0u);
}

TEST_F(BlitMaterialTest, MultiTapBlitsGiveEachUnitItsOffsetInSourceTexels)
{
    Material* material = MakeMaterial(lit);
    RenderTexture* source = MakeRT(4, 8);
    RenderTexture* dest = MakeRT(16, 16);
    ASSERT_TRUE(source->Create());
    const Vector2f offsets[] = {Vector2f(1, 2), Vector2f(3, -4)};
    const FastPropertyName blur = MaterialTestName("_BlurOffsets");
    const FastPropertyName mainTex = MaterialTestName("_MainTex");
    struct Case
    {
        bool flipped;
        ColorRGBA blurOffsets;
        std::vector<std::string> firstCorner;
    };
    // A texel of the 4 x 8 source is 0.25 by 0.125, so offset (1, 2) becomes (0.25, 0.25) and (3,
    // -4) becomes (0.75, -0.5) at the corner (0, 0). A flipped source starts at v = 1 and
    // subtracts: 1 - 0.25 = 0.75 and 1 + 0.5 = 1.5. The blur property holds the first offset in
    // texels, with alpha 1 when flipped.
    const Case cases[] = {
        {false, ColorRGBA(1, 2, 0, 0), {RecordedCall("ImmediateTexCoord 0", {0.25f, 0.25f, 0}),
                                        RecordedCall("ImmediateTexCoord 1", {0.75f, -0.5f, 0})}},
        {true, ColorRGBA(1, 2, 0, 1), {RecordedCall("ImmediateTexCoord 0", {0.25f, 0.75f, 0}),
                                       RecordedCall("ImmediateTexCoord 1", {0.75f, 1.5f, 0})}},
    };
    for (const Case& c : cases)
    {
        SetFlippedTexelHeight(*source, c.flipped);
        recorder.calls.clear();
        ImageFilters::BlitMultiTap(Context(), source, dest, material, offsets, 2, -1);
        EXPECT_EQ(CallsStarting("ImmediateBegin").size(), 2u) << "every pass";
        // The space after the name leaves out the ImmediateTexCoordAll calls. Two passes of four
        // corners with two units each make 16, and the first two belong to the first corner.
        const std::vector<std::string> taps = CallsStarting("ImmediateTexCoord ");
        ASSERT_EQ(taps.size(), 16u);
        EXPECT_EQ(std::vector<std::string>(taps.begin(), taps.begin() + 2), c.firstCorner);
        const ColorRGBA blurred = material->GetColor(blur);
        EXPECT_EQ(blurred.r, c.blurOffsets.r);
        EXPECT_EQ(blurred.g, c.blurOffsets.g);
        EXPECT_EQ(blurred.a, c.blurOffsets.a);
        // The source does not stay set on the material once the blit is done.
        EXPECT_EQ(material->GetTexture(mainTex), nullptr);
    }
}

TEST_F(BlitMaterialTest, TheCommandBufferFormNamesTheShaderOfABadPass)
{
    Material* material = MakeMaterial(lit);
    // This form works on the material's shared data and a shader instead of a Material, which is
    // why its error shows the shader's name. The acquired reference is given back at the end of
    // the test.
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    RenderTexture* dest = MakeRT(16, 16);
    // Pass 2 is the first number past the end of a shader with two passes, so it tests the limit
    // itself; -1 again draws every pass.
    for (int32_t pass : {-1, 1, 2})
    {
        recorder.calls.clear();
        log.clear();
        BlitFromCommandBuffer(Context(), nullptr, dest, *data, *lit, pass, true, -1);
        EXPECT_EQ(CallsStarting("ImmediateBegin").size(), pass == -1 ? 2u : pass == 1 ? 1u : 0u) << pass;
        EXPECT_EQ(log.Count("Invalid pass number (2) for Graphics.Blit. Material=Test/Lit, npasses=2"),
                  pass == 2 ? 1 : 0);
    }
    data->ReleaseWithLabel(kMemMaterial);
}
} // namespace
