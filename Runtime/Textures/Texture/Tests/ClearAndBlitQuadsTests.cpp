/*
 * Checks the quads drawn for clears and blits, the binding of render surfaces, and the packing of
 * shader values for several stages. The drawing and binding tests run against a device that
 * records its calls as text, so what is compared is mainly the exact calls and their order. The
 * clear tests share a fixture that installs such a device with a 64 by 32 target and a shader
 * builder whose passes can be told apart in the log. The log keeps growing, so tests clear it just
 * before the call they examine.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderProgramTestSupport.h"
#include "Runtime/Textures/Texture/ClearAndBlitQuads.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Floats as the recording device writes them into its calls.
std::string RecordedFloats(std::initializer_list<float> values)
{
    // std::to_string writes six decimals and a space follows each number, the last one too:
    // {0.25f, 1} gives "0.250000 1.000000 ".
    std::string text;
    for (float value : values)
        text += std::to_string(value) + " ";
    return text;
}

// "passes:N" builds one sub-shader of N passes; pass i hands the device
// stencil reference i, which names the pass that was applied.
Shadeform::RuntimeShader* BuildNumberedPassShader(const std::string& text, Shader& shader)
{
    using namespace Shadeform;
    // A match at position 0 means the text starts with the prefix. Other texts go to the usual
    // fake builder, so ordinary test shaders still work while this builder is installed.
    if (text.rfind("passes:", 0) != 0)
        return BuildFakeRuntimeShader(text, shader);
    RuntimeShader* runtime = KavelNew<RuntimeShader>(kMemShader);
    SubShader* subShader = KavelNew<SubShader>(kMemShader);
    // The count starts after the seven characters of "passes:", and std::stoi throws if no number
    // follows.
    const int count = std::stoi(text.substr(7));
    for (int i = 0; i < count; ++i)
    {
        Pass* pass = Pass::Create(kPassKindNormal);
        pass->m_State.stencilRef = ShaderStateValue::Constant(static_cast<float>(i));
        subShader->AddPass(pass);
    }
    runtime->AddSubShader(subShader);
    return runtime;
}

// Owns the recording device and the one colour surface bound to it. The device is installed
// globally, so it has to be uninstalled before the fixture object goes away.
class ClearQuadTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        SetShaderTextBuilder(&BuildNumberedPassShader);
        SetGfxDevice(&device);
        CreateSharedPassContext();
        target = device.AllocRenderSurface(true);
        // A viewport of exactly this size at the origin counts as covering the target; the clear
        // cases below are measured against it.
        target->width = 64;
        target->height = 32;
        device.activeTargets.color[0] = target;
        device.activeTargets.colorCount = 1;
        GraphicsCaps& caps = GetGraphicsCaps();
        savedHonours = caps.clearHonoursViewport;
        savedAlways = caps.alwaysClearWithQuad;
    }
    void TearDown() override
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.clearHonoursViewport = savedHonours;
        caps.alwaysClearWithQuad = savedAlways;
        // The binding is dropped before the surface is freed, so the device keeps no pointer to
        // it. The pass context goes while the device is still installed, the reverse of the order
        // in SetUp.
        device.activeTargets = RenderTargetSetup();
        device.DeallocRenderSurface(target);
        DestroySharedPassContext();
        SetGfxDevice(nullptr);
        ShaderAssetTest::TearDown();
    }
    // The calls from the first of the given kind on.
    std::vector<std::string> CallsFrom(const std::string& prefix) const
    {
        // Returns the matching call and everything logged after it, so a test can check a whole
        // tail of the log. The result is empty when nothing matches.
        for (size_t i = 0; i < device.calls.size(); ++i)
            if (device.calls[i].rfind(prefix, 0) == 0)
                return std::vector<std::string>(device.calls.begin() + static_cast<long>(i), device.calls.end());
        return {};
    }
    bool Called(const std::string& prefix) const { return !CallsFrom(prefix).empty(); }

    RecordingGfxDevice device{kGfxRendererMetal};
    RenderSurfaceHandle target = nullptr;
    bool savedHonours = true, savedAlways = false;
};
} // namespace

TEST_F(ClearQuadTest, MetalClearsWithTheQuadOnlyWhereTheDeviceClearWouldMissTheViewport)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        RectInt viewport;
        bool honours, always, quad;
    };
    // On Metal, a device clear that ignores the viewport is good enough when the viewport covers
    // the target. A smaller viewport or a shifted origin needs the quad, unless the device honours
    // the viewport. The always flag forces the quad even for a full viewport, but the last row
    // shows that it has no effect on OpenGL ES.
    const Case cases[] = {
        {kGfxRendererMetal, {0, 0, 64, 32}, false, false, false},
        {kGfxRendererMetal, {0, 0, 32, 32}, false, false, true},
        {kGfxRendererMetal, {8, 0, 64, 32}, false, false, true},
        {kGfxRendererMetal, {0, 0, 32, 32}, true, false, false},
        {kGfxRendererMetal, {0, 0, 64, 32}, true, true, true},
        {kGfxRendererOpenGLES3x, {0, 0, 32, 32}, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.renderer << " " << c.viewport.x << "," << c.viewport.width << " "
                                        << c.honours << c.always);
        // Each case gets its own device, because the renderer is fixed at construction and the log
        // must start empty. The fixture's surface is lent to it.
        RecordingGfxDevice local(c.renderer);
        local.activeTargets = device.activeTargets;
        local.viewport = c.viewport;
        SetGfxDevice(&local);
        GetGraphicsCaps().clearHonoursViewport = c.honours;
        GetGraphicsCaps().alwaysClearWithQuad = c.always;
        ClearWithFallbackQuad(kGfxClearColor | kGfxClearDepth, ColorRGBA(1, 0, 0, 1), 1.0f, 0, nullptr);
        bool cleared = false, drew = false;
        for (const std::string& call : local.calls)
        {
            // The space after the word keeps other calls whose names merely begin with Clear from
            // matching.
            cleared |= call.rfind("Clear ", 0) == 0;
            drew |= call.rfind("ImmediateBegin", 0) == 0;
        }
        // Without the built-in clear shader the quad path draws nothing, but
        // never falls back to the device.
        EXPECT_EQ(cleared, !c.quad);
        EXPECT_FALSE(drew && !c.quad);
        // The surface still belongs to the fixture, so the local device lets go of it. The global
        // pointer must return to the fixture's device before the local one is destroyed at the end
        // of this round.
        local.activeTargets = RenderTargetSetup();
        SetGfxDevice(&device);
    }
}

TEST_F(ClearQuadTest, QuadDrawsThePassOfTheFlagsAndRestoresTheDevice)
{
    Shader* clear = MakeShader("passes:8");
    // With wireframe on beforehand, the log has to show it switched off for the quad and on again
    // afterwards.
    device.wireframe = true; // the recording device logs SetWireframe without keeping it
    device.calls.clear();
    // The clear flags pick the pass: colour and stencil together select number 5, and the extra
    // bit 8 must not change that. Eight passes give one for each combination of three flags.
    DrawClearQuadWithShader(clear, kGfxClearColor | kGfxClearStencil | 8, ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f), nullptr);
    // Pass 5 of 8: the stencil reference it hands the device.
    bool passFive = false;
    for (const std::string& call : device.calls)
        passFive |= call.rfind("SetStencilState", 0) == 0 && call.substr(call.size() - 2) == " 5";
    EXPECT_TRUE(passFive);

    std::vector<std::string> draw = CallsFrom("SetWireframe");
    // Nine calls make up the draw, from wireframe off to wireframe on, and three more restore the
    // matrices. The assertion guards the indexing and iterator arithmetic below.
    ASSERT_GE(draw.size(), 12u);
    // The second entry is copied from the log itself, since its channel value isn't worked out
    // here; its beginning is checked separately after the comparison.
    const std::vector<std::string> expected = {
        "SetWireframe 0",
        draw[1], // ImmediateBegin with the pass's channels
        "ImmediateColor " + RecordedFloats({0.25f, 0.5f, 0.75f, 1.0f}),
        "ImmediateVertex " + RecordedFloats({0, 0, -100}),
        "ImmediateVertex " + RecordedFloats({0, 1, -100}),
        "ImmediateVertex " + RecordedFloats({1, 1, -100}),
        "ImmediateVertex " + RecordedFloats({1, 0, -100}),
        "ImmediateEnd",
        "SetWireframe 1",
    };
    EXPECT_EQ(std::vector<std::string>(draw.begin(), draw.begin() + 9), expected);
    EXPECT_EQ(draw[1].rfind("ImmediateBegin 2 ", 0), 0u);
    // The ortho projection went in before the pass; the caller's matrices come back after the draw.
    std::vector<std::string> before(device.calls.begin(), device.calls.end() - static_cast<long>(draw.size()));
    Matrix4x4f ortho;
    // The projection spans 0 to 1 in x and y, so the quad's corners at 0 and 1 reach the edges of
    // the viewport. The hash covers 64 bytes, which is sixteen floats.
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    EXPECT_EQ(before.front(), "SetProjectionMatrix " + RecordingGfxDevice::Hash(&ortho, 64));
    const std::vector<std::string> restored(draw.begin() + 9, draw.end());
    const Matrix4x4f& projection = device.GetProjectionMatrix();
    const Matrix4x4f& view = device.GetViewMatrix();
    const Matrix4x4f& world = device.GetWorldMatrix();
    EXPECT_EQ(restored, (std::vector<std::string>{"SetProjectionMatrix " + RecordingGfxDevice::Hash(&projection, 64),
                                                  "SetViewMatrix " + RecordingGfxDevice::Hash(&view, 64),
                                                  "SetWorldMatrix " + RecordingGfxDevice::Hash(&world, 64)}));
}

TEST_F(ClearQuadTest, ClearShaderWithoutEightPassesDrawsNothing)
{
    // One pass too few and one too many are both refused, so the count must be exactly eight. The
    // empty log shows that the refusal comes before any device state is touched, matrices
    // included.
    for (const char* text : {"passes:7", "passes:9"})
    {
        SCOPED_TRACE(text);
        Shader* clear = MakeShader(text);
        // Drops whatever building the shader logged, so the check below sees the draw call alone.
        device.calls.clear();
        DrawClearQuadWithShader(clear, kGfxClearColor, ColorRGBA(1, 1, 1, 1), nullptr);
        EXPECT_TRUE(device.calls.empty());
    }
    DrawClearQuadWithShader(nullptr, kGfxClearColor, ColorRGBA(1, 1, 1, 1), nullptr);
    EXPECT_TRUE(device.calls.empty());
}

TEST(BlitQuad, TextureCoordinatesFollowTheSourceRectangleAndFlip)
{
    RuntimeForTest runtime;
    struct Case
    {
        bool flip;
        float bottom, top;
    };
    // The source starts at (0.1, 0.25) and is 0.5 wide and high, so u runs from 0.1 to 0.6 and v
    // from 0.25 to 0.75. Flipping swaps the two v values and leaves u and the corners alone.
    for (const Case& c : {Case{false, 0.25f, 0.75f}, Case{true, 0.75f, 0.25f}})
    {
        RecordingGfxDevice device;
        DrawBlitQuad(device, nullptr, c.flip, Rectf(0.1f, 0.25f, 0.5f, 0.5f));
        using D = RecordingGfxDevice;
        // The whole log is compared, so the blit quad must set no matrices, pass or wireframe
        // state itself; that is left to its caller. Each texture coordinate comes before the
        // vertex it applies to.
        const std::vector<std::string> expected = {
            "ImmediateBegin 2 " + D::Hash(nullptr, 0),
            "ImmediateColor " + RecordedFloats({1, 1, 1, 1}),
            "ImmediateTexCoordAll " + RecordedFloats({0.1f, c.bottom, 0}),
            "ImmediateVertex " + RecordedFloats({0, 0, 0.1f}),
            "ImmediateTexCoordAll " + RecordedFloats({0.1f, c.top, 0}),
            "ImmediateVertex " + RecordedFloats({0, 1, 0.1f}),
            "ImmediateTexCoordAll " + RecordedFloats({0.6f, c.top, 0}),
            "ImmediateVertex " + RecordedFloats({1, 1, 0.1f}),
            "ImmediateTexCoordAll " + RecordedFloats({0.6f, c.bottom, 0}),
            "ImmediateVertex " + RecordedFloats({1, 0, 0.1f}),
            "ImmediateEnd",
        };
        EXPECT_EQ(device.calls, expected) << c.flip;
    }
}

TEST(SurfaceTargets, BindingTakesAndResetsThePendingActions)
{
    RuntimeForTest runtime;
    RecordingGfxDevice device;
    RenderSurfaceHandle colors[2] = {device.AllocRenderSurface(true), device.AllocRenderSurface(true)};
    RenderSurfaceHandle depth = device.AllocRenderSurface(false);
    // Each surface gets a different mix of pending actions, so that a value copied to the wrong
    // slot would show.
    colors[0]->loadAction = kSurfaceLoadDontCare;
    colors[1]->discardAfterUse = 1;
    depth->loadAction = kSurfaceLoadDontCare;
    depth->discardAfterUse = 1;
    device.calls.clear();
    // Mip level 3, face 1 and slice 2 are all different, so swapped arguments would be caught by
    // the checks below.
    SetRenderTargetsFromSurfaces(device, 2, colors, depth, 3, 1, 2, kRenderTargetForceSet);
    const RenderTargetSetup& bound = device.activeTargets;
    EXPECT_EQ(bound.colorCount, 2);
    EXPECT_EQ(bound.color[0], colors[0]);
    EXPECT_EQ(bound.color[1], colors[1]);
    // Slots beyond the given count must be empty.
    EXPECT_EQ(bound.color[2], nullptr);
    EXPECT_EQ(bound.depth, depth);
    EXPECT_EQ(bound.colorLoadAction[0], kSurfaceLoadDontCare);
    EXPECT_EQ(bound.colorDiscard[1], 1);
    EXPECT_EQ(bound.depthLoadAction, kSurfaceLoadDontCare);
    EXPECT_EQ(bound.depthDiscard, 1);
    EXPECT_EQ(bound.mipLevel, 3);
    EXPECT_EQ(bound.cubemapFace, 1);
    EXPECT_EQ(bound.depthSlice, 2);
    EXPECT_EQ(bound.flags, uint32_t(kRenderTargetForceSet));
    for (RenderSurfaceHandle surface : {colors[0], colors[1], depth})
    {
        // Pending actions apply to one binding. If they stayed on the surface, the next binding
        // would again skip loading or discard its contents.
        EXPECT_EQ(surface->loadAction, 0);
        EXPECT_EQ(surface->discardAfterUse, 0);
    }
    // No viewport, no resolve: only the binding.
    EXPECT_EQ(device.calls.size(), 1u);
    // The device must stop referring to the surfaces before they are freed.
    device.activeTargets = RenderTargetSetup();
    for (RenderSurfaceHandle surface : {colors[0], colors[1], depth})
        device.DeallocRenderSurface(surface);
}

TEST(StageParameters, ValuePointersAreSetAfterTheBufferStoppedGrowing)
{
    RuntimeForTest runtime;
    // Starts from a fresh name registry. The block that follows ends the life of the sheets before
    // the registry is cleaned up again.
    CleanupPropertyNameRegistry();
    InitializePropertyNameRegistry();
    {
        ShaderPropertySheet sheet(kMemShader), extra(kMemShader);
        FastPropertyName tint, scale;
        tint.Init("_Tint");
        scale.Init("_Scale");
        sheet.SetVector(tint, Vector4f(0.5f, 0.25f, 1.0f, 2.0f), 0);
        extra.SetFloat(scale, 0, 3.5f);
        // Two identical variants, each half of the values.
        Shadeform::SubProgram* variants[2] = {MakeVariant(ShaderKeywordSet()), MakeVariant(ShaderKeywordSet())};
        for (Shadeform::SubProgram* variant : variants)
        {
            GpuProgramParameters& layout = variant->GetParameters();
            layout.AddVectorParam("_Tint", 0, 0, kGpuParamFloat, 4, -1, nullptr);
            layout.AddVectorParam("_Scale", 1, 0, kGpuParamFloat, 1, -1, nullptr);
            layout.Finish();
        }
        // Stages 0 and 3 are in use with gaps between and after them, so outputs must be filled by
        // stage number and not packed together.
        Shadeform::SubProgram* const stages[6] = {variants[0], nullptr, nullptr, variants[1], nullptr, nullptr};
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        GpuProgramStageValues outputs[6];
        const uint8_t stale = 0;
        // The outputs start with leftover pointers, so the null checks below pass only if unused
        // stages are really overwritten.
        for (GpuProgramStageValues& output : outputs)
            output = {nullptr, &variants[0]->GetParameters(), &stale};
        // Both stages append to one buffer, and growing it can move its storage. A pointer taken
        // after the first stage could then refer to freed memory, so the value pointers must be
        // set once the last stage has been written.
        PrepareGpuProgramParametersForStages(buffer, outputs, stages, &sheet, &extra);
        ASSERT_GT(buffer.size(), 0u);
        EXPECT_EQ(outputs[0].values, buffer.data());
        // Identical variants need equally large blocks, so the second one starts exactly halfway
        // through the buffer.
        EXPECT_EQ(outputs[3].values, buffer.data() + buffer.size() / 2);
        EXPECT_EQ(outputs[3].parameters, &variants[1]->GetParameters());
        EXPECT_EQ(outputs[3].program, variants[1]->GetGpuProgram());
        EXPECT_TRUE(std::equal(buffer.data(), buffer.data() + buffer.size() / 2, outputs[3].values));
        for (int stage : {1, 2, 4, 5})
        {
            EXPECT_EQ(outputs[stage].parameters, nullptr) << stage;
            EXPECT_EQ(outputs[stage].values, nullptr) << stage;
        }
        for (Shadeform::SubProgram* variant : variants)
            delete variant;
    }
    CleanupPropertyNameRegistry();
}
