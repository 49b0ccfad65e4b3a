// The GL device on Mesa's software rasteriser: start-up and teardown, state
// application, clears and draws, checked in GL's state and in the pixels.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextRegistry.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureEntriesGLES.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kYellow = 0xFFFF00FF;
const float kRedColor[4] = {1, 0, 0, 1};
const float kGreenColor[4] = {0, 1, 0, 1};

class GLESDevice : public testing::Test, protected TestDeviceGLESOwner
{
protected:
    static void SetUpTestSuite() { InstallTestDisplay(); }
    void SetUp() override
    {
        ASSERT_TRUE(MakeTestDevice()) << "no GLES 3 context on the surfaceless display";
        device->SetViewport(RectInt{0, 0, kTestDisplaySize, kTestDisplaySize});
    }
    void TearDown() override
    {
        if (m_Program != 0)
            device->GetApi().DeleteProgram(m_Program);
        DestroyTestDevice();
    }

    // A program that draws its 2D positions in solid green.
    void UseGreenProgram()
    {
        m_Program = UseTestProgram(*device,
                                   "#version 300 es\nlayout(location = 0) in vec2 position;\n"
                                   "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n",
                                   "#version 300 es\nprecision mediump float;\nout vec4 color;\n"
                                   "void main() { color = vec4(0.0, 1.0, 0.0, 1.0); }\n");
        ASSERT_NE(m_Program, 0u);
    }

    // Two counter-clockwise triangles, one per half of the display's lower
    // part, drawn as two ranges over one three-index list (the second
    // through its base vertex); the first once, the second twice.
    void DrawTwoTriangles()
    {
        const float positions[] = {-1, -1, 0, -1, -1, 1, 0, -1, 1, -1, 0, 1};
        const uint16_t indices[] = {0, 1, 2};
        VertexBuffer* vertices = device->CreateVertexBuffer();
        IndexBuffer* indexBuffer = device->CreateIndexBuffer();
        device->UpdateBuffer(vertices, 0, 0, sizeof(positions), positions, 0);
        device->UpdateBuffer(indexBuffer, 0, 0, sizeof(indices), indices, 0);

        VertexChannelsDesc layout;
        layout.channels[0] = {0, 0, 0, 2};
        ShaderChannelBindings channels;
        channels.Bind(0, 0);
        VertexStreamBinding stream;
        stream.buffer = vertices;
        stream.stride = 8;
        DrawRange ranges[2];
        ranges[0].indexCount = ranges[1].indexCount = 3;
        ranges[0].vertexCount = ranges[1].vertexCount = 3;
        ranges[1].baseVertex = 3;
        ranges[1].instanceCount = 2;
        device->DrawBuffers(indexBuffer, &stream, 1, ranges, 2, device->GetVertexDeclaration(layout), channels);

        device->DeleteBuffer(vertices);
        device->DeleteBuffer(indexBuffer);
    }

    void UseCullOff()
    {
        RasterStateDesc raster;
        raster.cullMode = kCullOff;
        device->SetRasterState(device->CreateRasterState(raster));
    }

    GLint GetInteger(GLenum name) { return device->GetApi().GetInteger(name); }

    LogCapture log; // keeps the start-up's console lines off the test output
    uint32_t m_Program = 0;
};

TEST_F(GLESDevice, StartUpReportsTheContextAndResetsTheStates)
{
    device.reset();
    log.clear();
    device = std::make_unique<TestDeviceGLES>();
    ASSERT_TRUE(device->Init(kGLLevelES30));

    // The handle is printed as a 32-bit number.
    const std::string handle =
        std::to_string(static_cast<int32_t>(GetGLPlatformServices().getCurrentGLContextHandle()));
    EXPECT_TRUE(log.Contains("OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES 3.0> ; "
                             "Context handle " +
                             handle + "\n"));
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
    EXPECT_EQ(device->GetDeviceLevel(), kGLLevelES30);
    EXPECT_EQ(GetGLESDevice(), device.get());
    EXPECT_TRUE(device->PreparesProgramParameters());
    EXPECT_FALSE(device->GetSRGBWrite());
    device->SetSRGBWrite(true);
    EXPECT_FALSE(device->GetSRGBWrite());
    EXPECT_EQ(device->GetContexts()->GetContextCount(), 1u);
    EXPECT_EQ(device->GetCurrentFramebuffer(), 0u);
}

TEST_F(GLESDevice, TeardownRunsOnTheMainContextAndReleasesThePlatformBlitLast)
{
    static std::vector<std::string> events;
    events.clear();
    static void (*makeMain)() = nullptr;
    GLPlatformServices& services = GetGLPlatformServices();
    makeMain = services.makeMainGLContextCurrent;
    services.makeMainGLContextCurrent = []
    {
        events.push_back("main current");
        makeMain();
    };
    services.releasePlatformBlitProgram = [] { events.push_back("platform blit"); };
    NativePlugin plugin;
    plugin.deviceEvent = [](void*, int32_t, int32_t event) { events.push_back("plug-in " + std::to_string(event)); };
    RegisterNativePlugin(plugin);

    device->CreateVertexBuffer(); // left for the device: its buffer list forgets it
    device.reset();
    UnregisterAllNativePlugins();
    services.makeMainGLContextCurrent = makeMain;
    services.releasePlatformBlitProgram = nullptr;

    EXPECT_EQ(events, (std::vector<std::string>{"main current", "plug-in 1", "platform blit"}));
    EXPECT_EQ(GetGLESDevice(), nullptr);
    EXPECT_EQ(DataBufferPoolGLES::Get().GetPendingCount(), 0u);
    device = std::make_unique<TestDeviceGLES>();
    ASSERT_TRUE(device->Init(kGLLevelES30));
}

TEST_F(GLESDevice, WithoutAContextInitFailsAndTheDeviceGoesWithoutGLWork)
{
    static int mainCurrentCalls = 0;
    mainCurrentCalls = 0;
    GLPlatformServices& services = GetGLPlatformServices();
    const GLPlatformServices saved = services;
    services.createMasterGLContext = [](int32_t) { return false; };
    services.makeMainGLContextCurrent = [] { ++mainCurrentCalls; };

    auto failed = std::make_unique<TestDeviceGLES>();
    EXPECT_FALSE(failed->Init(kGLLevelES30));
    EXPECT_NE(GetGLESDevice(), failed.get());
    failed.reset();
    services = saved;
    EXPECT_EQ(mainCurrentCalls, 0);
}

TEST_F(GLESDevice, ABlendStateThatWritesNothingSwitchesBlendingOff)
{
    BlendStateDesc additive;
    additive.dstBlend = additive.dstBlendAlpha = 1;
    device->SetBlendState(device->CreateBlendState(additive));
    EXPECT_TRUE(device->GetApi().glIsEnabled(GL_BLEND));

    additive.renderTargetWriteMask = 0;
    device->SetBlendState(device->CreateBlendState(additive));
    GLint mask[4] = {1, 1, 1, 1};
    device->GetApi().glGetIntegerv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0] + mask[1] + mask[2] + mask[3], 0);
    EXPECT_FALSE(device->GetApi().glIsEnabled(GL_BLEND));
}

TEST_F(GLESDevice, FrontFaceIsClockwiseExactlyWhenBackFaceAndInvertWindingAgree)
{
    struct Case
    {
        bool invert, backface;
        GLint frontFace;
    };
    for (const Case& c :
         {Case{false, false, GL_CW}, Case{true, false, GL_CCW}, Case{false, true, GL_CCW}, Case{true, true, GL_CW}})
    {
        device->SetInvertWinding(c.invert);
        device->SetBackfaceMode(c.backface);
        EXPECT_EQ(GetInteger(GL_FRONT_FACE), c.frontFace) << c.invert << c.backface;
    }
}

TEST_F(GLESDevice, AfterAPluginEventEveryStateIsAppliedAgain)
{
    BlendStateDesc additive;
    additive.dstBlend = additive.dstBlendAlpha = 1;
    DeviceBlendState* state = device->CreateBlendState(additive);
    device->SetBlendState(state);
    device->SetScissorRect(RectInt{0, 0, 8, 8});

    device->BeginPluginEvent();
    device->GetApi().glDisable(GL_BLEND); // the plug-in's own GL work
    device->EndPluginEvent();
    EXPECT_EQ(device->IsScissorEnabled(), static_cast<bool>(device->GetApi().glIsEnabled(GL_SCISSOR_TEST)));

    device->SetBlendState(state);
    EXPECT_TRUE(device->GetApi().glIsEnabled(GL_BLEND));
}

TEST_F(GLESDevice, ClearsFillTheDisplayInsideTheScissorRectangle)
{
    struct Case
    {
        bool scissor;
        uint32_t inside, outside;
    };
    for (const Case& c : {Case{false, kGreen, kGreen}, Case{true, kGreen, kRed}})
    {
        device->DisableScissor();
        device->Clear(kGfxClearAll, kRedColor, 1.0f, 0);
        // A blend state that writes nothing must not hold a clear back.
        BlendStateDesc none;
        none.renderTargetWriteMask = 0;
        device->SetBlendState(device->CreateBlendState(none));
        if (c.scissor)
            device->SetScissorRect(RectInt{0, 0, 32, 32});
        device->Clear(kGfxClearColor, kGreenColor, 1.0f, 0);
        EXPECT_EQ(ReadDisplayPixel(*device, 8, 8), c.inside) << c.scissor;
        EXPECT_EQ(ReadDisplayPixel(*device, 56, 56), c.outside) << c.scissor;
        EXPECT_EQ(ReadDisplayPixel(*device, 31, 31), c.inside) << c.scissor;
        EXPECT_EQ(ReadDisplayPixel(*device, 32, 31), c.outside) << c.scissor;
    }
}

TEST_F(GLESDevice, RangesWithOtherBaseVerticesDrawTheirOwnVertices)
{
    // With base-vertex draws the input is set up once; without, once per base vertex.
    for (bool baseVertexDraws : {true, false})
    {
        GetGLCaps().hasDrawBaseVertex = baseVertexDraws;
        UseGreenProgram();
        UseCullOff();
        device->Clear(kGfxClearAll, kRedColor, 1.0f, 0);
        device->GetFrameStats().ClearFrame();
        DrawTwoTriangles();

        EXPECT_EQ(ReadDisplayPixel(*device, 8, 16), kGreen) << baseVertexDraws;
        EXPECT_EQ(ReadDisplayPixel(*device, 40, 16), kGreen) << baseVertexDraws;
        EXPECT_EQ(ReadDisplayPixel(*device, 56, 56), kRed) << baseVertexDraws;
        // One call; an instance count of 0 counts as one.
        const GfxDeviceStats::DrawCounters& stats = device->GetFrameStats().draw;
        EXPECT_EQ(stats.drawCalls, 1);
        EXPECT_EQ(stats.triangles, 3);
        EXPECT_EQ(stats.vertices, 9);
        device->GetApi().DeleteProgram(m_Program);
    }
}

TEST_F(GLESDevice, DynamicVBOChunksDrawTrianglesAndEmulatedQuads)
{
    const bool deviceQuads = GetGraphicsCaps().hasQuadPrimitives;
    GetGraphicsCaps().hasQuadPrimitives = false;
    UseGreenProgram();
    UseCullOff();
    VertexChannelsDesc layout;
    layout.channels[0] = {0, 0, 0, 2};
    ShaderChannelBindings channels;
    channels.Bind(0, 0);
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    // Pixel-aligned rectangles: the lower left 16 x 16 pixels as an indexed
    // triangle list, the upper right quarter as one quad.
    const float lowerLeft[] = {-1, -1, -0.5f, -1, -0.5f, -0.5f, -1, -0.5f};
    const uint16_t twoTriangles[] = {0, 1, 2, 0, 2, 3};
    const float upperRight[] = {0, 0, 1, 0, 1, 1, 0, 1};
    gfxtest::RGBAImage expected(kTestDisplaySize, kTestDisplaySize, {255, 0, 0, 255});
    for (int32_t y = 0; y < kTestDisplaySize; ++y)
        for (int32_t x = 0; x < kTestDisplaySize; ++x)
            if ((x < 16 && y >= 48) || (x >= 32 && y < 32))
                expected.Set(x, y, {0, 255, 0, 255});

    DynamicVBO& vbo = device->GetDynamicVBO();
    for (int frame = 0; frame < 2; ++frame) // the second frame reuses the buffers
    {
        device->AdvanceDynamicVBOFrame(DynamicVBO::NextFrame());
        device->Clear(kGfxClearAll, kRedColor, 1.0f, 0);
        DynamicVBOChunkHandle triangles, quad;
        ASSERT_TRUE(vbo.GetChunk(8, 4, 6, kPrimitiveTriangles, &triangles));
        std::memcpy(triangles.vbPtr, lowerLeft, sizeof(lowerLeft));
        std::memcpy(triangles.ibPtr, twoTriangles, sizeof(twoTriangles));
        vbo.ReleaseChunk(triangles, 4, 6);
        ASSERT_TRUE(vbo.GetChunk(8, 4, 0, kPrimitiveQuads, &quad));
        std::memcpy(quad.vbPtr, upperRight, sizeof(upperRight));
        vbo.ReleaseChunk(quad, 4, 0);
        vbo.DrawChunk(triangles, channels, 1, declaration, nullptr, 0);
        vbo.DrawChunk(quad, channels, 1, declaration, nullptr, 0);

        std::vector<uint8_t> rows(4 * kTestDisplaySize * kTestDisplaySize);
        ASSERT_TRUE(device->CaptureScreenshot(0, 0, kTestDisplaySize, kTestDisplaySize, rows.data()));
        const gfxtest::RGBAImage actual =
            gfxtest::FromBottomUpRows(rows.data(), kTestDisplaySize, kTestDisplaySize, 4 * kTestDisplaySize);
        EXPECT_TRUE(gfxtest::ImagesEqual(actual, expected)) << "frame " << frame;
    }
    GetGraphicsCaps().hasQuadPrimitives = deviceQuads;
}

TEST_F(GLESDevice, BlendStatesAndWindingShowInThePixels)
{
    struct Case
    {
        const char* name;
        uint8_t writeMask, dstBlend;
        bool invertWinding;
        uint32_t expected;
    };
    // The triangles wind counter-clockwise; back faces are culled.
    const Case cases[] = {
        {"opaque, culled", kColorWriteAll, 0, false, kRed},
        {"opaque", kColorWriteAll, 0, true, kGreen},
        {"additive", kColorWriteAll, 1, true, kYellow},
        {"green only", kColorWriteG | kColorWriteA, 0, true, kYellow},
        {"nothing written", 0, 1, true, kRed},
    };
    UseGreenProgram();
    for (const Case& c : cases)
    {
        device->SetRasterState(device->CreateRasterState(RasterStateDesc()));
        device->SetInvertWinding(c.invertWinding);
        device->Clear(kGfxClearAll, kRedColor, 1.0f, 0);
        BlendStateDesc blend;
        blend.renderTargetWriteMask = c.writeMask;
        blend.dstBlend = blend.dstBlendAlpha = c.dstBlend;
        device->SetBlendState(device->CreateBlendState(blend));
        DrawTwoTriangles();
        EXPECT_EQ(ReadDisplayPixel(*device, 8, 16), c.expected) << c.name;
    }
}

TEST_F(GLESDevice, FramesPresentTheDisplay)
{
    static int presents = 0;
    presents = 0;
    GLPlatformServices& services = GetGLPlatformServices();
    void (*present)() = services.presentGLFrame;
    services.presentGLFrame = [] { ++presents; };
    device->BeginFrame();
    EXPECT_TRUE(device->IsInsideFrame());
    device->Clear(kGfxClearAll, kGreenColor, 1.0f, 0);
    device->EndFrame();
    EXPECT_FALSE(device->IsInsideFrame());
    device->PresentFrameNoArgs();
    services.presentGLFrame = present;
    EXPECT_EQ(presents, 1);
    EXPECT_EQ(ReadDisplayPixel(*device, 8, 8), kGreen);
}
// A 2D RGBA8 texture made behind the device's back, as a plug-in would.
uint32_t MakeNativeTexture(GLApi& api, int32_t size)
{
    GLuint name = 0;
    api.glGenTextures(1, &name);
    api.glBindTexture(GL_TEXTURE_2D, name);
    api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    api.glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

TEST_F(GLESDevice, EqualRenderTargetsAreSetOnceUnlessForcedAndDrawIntoTheirTexture)
{
    constexpr TextureID kTarget = 7001;
    device->RegisterNativeTexture(kTarget, MakeNativeTexture(device->GetApi(), 16), kTexDim2D);
    RenderSurfaceGLES surface{};
    surface.textureID = kTarget;
    surface.width = surface.height = 16;
    surface.depth = surface.samples = 1;
    surface.dim = kTexDim2D;
    surface.colorSurface = 1;
    surface.format = 3;
    RenderTargetSetup setup;
    setup.color[0] = &surface;
    setup.colorCount = 1;

    device->GetFrameStats().ClearFrame();
    device->SetRenderTargets(setup);
    device->SetRenderTargets(setup);
    EXPECT_EQ(device->GetFrameStats().draw.renderTargetChanges, 1);
    setup.flags = kRenderTargetForceSet;
    device->SetRenderTargets(setup);
    EXPECT_EQ(device->GetFrameStats().draw.renderTargetChanges, 2);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), &surface);
    EXPECT_EQ(device->GetActiveRenderTargetCount(), 1);

    device->SetViewport(RectInt{0, 0, 16, 16});
    device->Clear(kGfxClearColor, kGreenColor, 1.0f, 0);
    uint8_t pixels[16 * 16 * 4] = {};
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, 16, 16, pixels));
    EXPECT_EQ(std::vector<uint8_t>(pixels + 4 * 255, pixels + 4 * 256), (std::vector<uint8_t>{0, 255, 0, 255}));
    device->DestroyRenderSurfacePlatform(&surface);
    device->DeleteTexture(kTarget);
}

TEST_F(GLESDevice, DeletingATextureUnbindsItFromEveryUnitAndUnknownIdsDoNothing)
{
    constexpr TextureID kTexture = 7002;
    const uint32_t name = MakeNativeTexture(device->GetApi(), 4);
    device->RegisterNativeTexture(kTexture, name, kTexDim2D);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(device->GetNativeTexture(kTexture)), name);
    GfxTextureBinding bindings[2] = {};
    bindings[0].textureID = bindings[1].textureID = kTexture;
    bindings[1].textureUnit = 1;
    device->SetTextures(kShaderVertex, 2, bindings);
    GLApi& api = device->GetApi();
    ASSERT_EQ(api.GetBoundTexture(1), name);

    device->DeleteTexture(kTexture + 1);
    device->SetTextureName(kTexture + 1, "none");
    EXPECT_EQ(device->GetNativeTexture(kTexture + 1), nullptr);
    device->DeleteTexture(kTexture);
    for (int32_t unit : {0, 1})
    {
        api.glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D), 0) << unit;
        EXPECT_EQ(device->GetUnitTextures().names[unit], 0u) << unit;
    }
    EXPECT_EQ(device->GetNativeTexture(kTexture), nullptr);

    // Unregistering forgets the id but leaves the GL texture to its owner.
    const uint32_t owned = MakeNativeTexture(api, 4);
    device->RegisterNativeTexture(kTexture, owned, kTexDim2D);
    device->UnregisterNativeTexture(kTexture);
    EXPECT_EQ(device->GetNativeTexture(kTexture), nullptr);
    EXPECT_EQ(FindGLTextureEntry(kTexture), nullptr);
    // Still a texture with storage: a complete framebuffer attachment.
    GLuint framebuffer = 0;
    api.glGenFramebuffers(1, &framebuffer);
    api.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    api.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, owned, 0);
    EXPECT_EQ(api.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    api.glBindFramebuffer(GL_READ_FRAMEBUFFER, api.GetFramebufferBinding(1));
    api.glDeleteFramebuffers(1, &framebuffer);
    api.glDeleteTextures(1, &owned);
}

TEST_F(GLESDevice, LabelsNameTheGLObjectsBehindTexturesSurfacesAndBuffers)
{
    ASSERT_TRUE(GetGLCaps().hasDebugLabel);
    GLApi& api = device->GetApi();
    constexpr TextureID kTexture = 7003;
    const uint32_t texture = MakeNativeTexture(api, 4);
    device->RegisterNativeTexture(kTexture, texture, kTexDim2D);
    RenderSurfaceGLES surface{};
    surface.textureID = kTexture;
    VertexBuffer* buffer = device->CreateVertexBuffer();
    device->SetBufferName(buffer, "unmade"); // no GL buffer yet: nothing to name
    const uint8_t bytes[16] = {};
    device->UpdateBuffer(buffer, 0, 0, sizeof(bytes), bytes, 0);

    auto labelOf = [&](int32_t kind, uint32_t name)
    {
        char text[32] = {};
        int32_t length = 0;
        api.GetObjectLabel(kind, name, sizeof(text), &length, text);
        return std::string(text, static_cast<size_t>(length));
    };
    device->SetTextureName(kTexture, "texture");
    EXPECT_EQ(labelOf(8, texture), "texture");
    device->SetRenderSurfaceName(&surface, "surface");
    EXPECT_EQ(labelOf(8, texture), "surface");
    surface.flags = kSurfaceNoPlatformObject;
    device->SetRenderSurfaceName(&surface, "placeholder");
    EXPECT_EQ(labelOf(8, texture), "surface");
    device->SetBufferName(buffer, "buffer");
    EXPECT_EQ(labelOf(0, GetGLBufferName(buffer)), "buffer");

    device->DeleteBuffer(buffer);
    device->DeleteTexture(kTexture);
}
// A texture entry with a GL texture of that shape; 2D arrays and volumes get
// a red value of 60 times the slice in each slice.
TextureID MakeEntry(GLApi& api, TextureID id, int32_t dimension, GLFormat format, int32_t depth)
{
    GLTextureEntry& entry = *GetOrCreateGLTextureEntry(id);
    entry.dimension = dimension;
    entry.format = format;
    entry.width = entry.height = 4;
    entry.depth = depth;
    entry.name = api.CreateTexture(dimension, format, 1, 4, 4, depth);
    if (dimension == kTexDim2DArray || dimension == kTexDim3D)
    {
        const GLenum target = dimension == kTexDim3D ? GL_TEXTURE_3D : GL_TEXTURE_2D_ARRAY;
        api.BindTextureOnUnit(0, entry.name, dimension);
        for (int32_t slice = 0; slice < depth; ++slice)
        {
            const std::vector<uint8_t> pixels(4 * 4 * 4, static_cast<uint8_t>(60 * slice));
            api.glTexSubImage3D(target, 0, 0, 0, slice, 4, 4, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
    }
    return id;
}

// The red value of a texel of one slice.
int32_t ReadSliceRed(GLApi& api, uint32_t texture, int32_t slice, int32_t x = 1, int32_t y = 1)
{
    GLuint framebuffer = 0;
    api.glGenFramebuffers(1, &framebuffer);
    api.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    api.glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture, 0, slice);
    uint8_t rgba[4] = {};
    api.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    api.glBindFramebuffer(GL_READ_FRAMEBUFFER, api.GetFramebufferBinding(1));
    api.glDeleteFramebuffers(1, &framebuffer);
    return rgba[0];
}

TEST_F(GLESDevice, CopiesNeedBothTexturesAndTheSameBlockSize)
{
    GLApi& api = device->GetApi();
    const TextureID rgba8 = MakeEntry(api, 7101, kTexDim2D, 3, 1);
    struct Case
    {
        TextureID source, destination;
        const char* error; // null: copied
    };
    const Case cases[] = {
        {rgba8, MakeEntry(api, 7102, kTexDim2D, 22, 1), nullptr},
        {rgba8, MakeEntry(api, 7103, kTexDim2D, 21, 1),
         "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: "
         "src=32856, blockSize=4 ; dst=34842, blockSize=8)"},
        {7199, rgba8, "Graphics.CopyTexture could not find source GL texture object."},
        {rgba8, 7199, "Graphics.CopyTexture could not find destination GL texture object."},
    };
    for (const Case& c : cases)
    {
        log.clear();
        device->CopyTexture(c.source, c.destination);
        if (c.error != nullptr)
            EXPECT_TRUE(log.Contains(c.error)) << c.error;
        else
            EXPECT_FALSE(log.Contains("Graphics.CopyTexture"));
    }
    for (TextureID id : {7101, 7102, 7103})
        device->DeleteTexture(id);
}

TEST_F(GLESDevice, AWholeArrayCopyTakesEverySliceIntoArraysAndVolumes)
{
    GLApi& api = device->GetApi();
    const TextureID source = MakeEntry(api, 7201, kTexDim2DArray, 3, 4);
    for (int32_t dimension : {kTexDim2DArray, kTexDim3D})
    {
        const TextureID destination = MakeEntry(api, 7202, dimension, 3, 4);
        api.BindTextureOnUnit(0, FindGLTextureEntry(destination)->name, dimension);
        const std::vector<uint8_t> zeros(4 * 4 * 4 * 4, 0);
        api.glTexSubImage3D(dimension == kTexDim3D ? GL_TEXTURE_3D : GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, 4, 4, 4, GL_RGBA,
                            GL_UNSIGNED_BYTE, zeros.data());
        device->CopyTexture(source, destination);
        EXPECT_EQ(ReadSliceRed(api, FindGLTextureEntry(destination)->name, 3), 180) << dimension;
        device->DeleteTexture(destination);
    }
    device->DeleteTexture(source);
}

TEST_F(GLESDevice, ElementAndRegionCopiesTakeOneSliceOrOneRectangle)
{
    GLApi& api = device->GetApi();
    const TextureID source = MakeEntry(api, 7301, kTexDim2DArray, 3, 4);
    const std::vector<uint8_t> zeros(4 * 4 * 4 * 4, 0);
    struct Texel
    {
        int32_t slice, x, y, red;
    };
    struct Case
    {
        bool region;
        std::vector<Texel> expected;
    };
    const Case cases[] = {
        // Slice 2 into slice 1; the other slices stay empty.
        {false, {{1, 1, 1, 120}, {1, 3, 3, 120}, {0, 1, 1, 0}, {2, 1, 1, 0}}},
        // The 2 x 2 corner of slice 3 to (2, 2) of slice 0; the rest stays empty.
        {true, {{0, 2, 2, 180}, {0, 3, 3, 180}, {0, 1, 1, 0}, {0, 3, 1, 0}, {3, 3, 3, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.region ? "region" : "element");
        const TextureID destination = MakeEntry(api, 7302, kTexDim2DArray, 3, 4);
        api.BindTextureOnUnit(0, FindGLTextureEntry(destination)->name, kTexDim2DArray);
        api.glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, 4, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
        if (c.region)
            device->CopyTextureRegion(source, 3, 0, 0, 0, 0, 2, 2, destination, 0, 0, 0, 2, 2);
        else
            device->CopyTextureElement(source, 2, 0, 0, destination, 1, 0, 0);
        for (const Texel& t : c.expected)
            EXPECT_EQ(ReadSliceRed(api, FindGLTextureEntry(destination)->name, t.slice, t.x, t.y), t.red)
                << t.slice << " " << t.x << "," << t.y;
        device->DeleteTexture(destination);
    }
    device->DeleteTexture(source);
}
} // namespace
