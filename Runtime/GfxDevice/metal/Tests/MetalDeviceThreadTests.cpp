// The Metal device behind the threaded client: with and without a render
// thread, or alone when forced direct; frames complete on the stand-in GPU
// thread while the render thread goes on.

#include "Platform/Metal/Metal.h"
#include "Platform/System/PresentedFrames.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"
#include "Runtime/GfxDevice/metal/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Textures/Image/Image.h"

#include <cstring>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

namespace
{
// The processor count that the creation slot's lambda reports; the lambda captures nothing and
// reads this at call time, so a test sets it before InitializeGfxDevice. TearDown leaves it alone,
// so a test that depends on the count sets its own.
int32_t g_MetalThreadTestProcessors = 1;

// The current colour surface's pixels as RGBA bytes.
std::vector<uint8_t> ReadPixels(GfxDevice& device, int32_t width, int32_t height)
{
    Image image(width, height, static_cast<TextureFormat>(4));
    // Pixels that the readback does not write come back as zero instead of leftover heap bytes,
    // which keeps results comparable between runs.
    std::memset(image.GetImageData(), 0, size_t(image.GetRowBytes()) * size_t(height));
    device.ReadbackImage(image, 0, 0, width, height, 0, 0);
    return std::vector<uint8_t>(image.GetImageData(), image.GetImageData() + image.GetRowBytes() * height);
}

// One line per draw; objects are numbered in the order they are first seen,
// so runs that make the same objects give the same lines.
std::vector<std::string> DrawLog(const std::vector<MTLDrawRecord>& draws)
{
    // Local to the call, so each log starts its numbering at #0 again.
    std::map<const void*, size_t> ids;
    // The map's size is taken before the insertion, and emplace leaves a known key as it is:
    // objects a, b, a become #0, #1, #0. A null object is written as "-" and uses up no number.
    auto id = [&](const void* object)
    { return object == nullptr ? std::string("-") : "#" + std::to_string(ids.emplace(object, ids.size()).first->second); };
    std::vector<std::string> log;
    for (const MTLDrawRecord& d : draws)
    {
        std::ostringstream line;
        line << "pipeline " << id(d.pipeline);
        // A draw without a pipeline still gets its line, with "-" and without the function names
        // and colour state.
        if (d.pipeline != nullptr)
        {
            const MTLRenderPipelineState::ColorAttachment& color = d.pipeline->colorAttachments[0];
            line << " " << d.pipeline->vertexFunctionName << "/" << d.pipeline->fragmentFunctionName << " format "
                 << color.pixelFormat << " blend " << color.blendingEnabled << " mask " << color.writeMask;
        }
        line << " depth " << id(d.depthStencil) << " ref " << d.stencilReference << " cull " << d.cullMode << " winding "
             << d.winding << " fill " << d.fillMode << " bias " << d.depthBias << "/" << d.slopeScale << " viewport "
             << d.viewport.originX << "," << d.viewport.originY << "," << d.viewport.width << "," << d.viewport.height
             << " primitive " << d.primitiveType << " indexed " << d.indexed << " " << d.indexCount << " "
             << d.vertexStart << " " << d.vertexCount << " indices " << id(d.indexBuffer) << "+" << d.indexBufferOffset;
        // Bindings are written in the order in which the record holds them, so a change of binding
        // order alone changes the line.
        for (const MTLDrawRecord::BufferBinding& b : d.buffers)
            line << " buffer " << b.stage << ":" << b.index << " " << id(b.buffer) << "+" << b.offset << " " << b.bytesHash;
        for (const MTLDrawRecord::TextureBinding& t : d.textures)
            line << " texture " << t.stage << ":" << t.index << " " << id(t.object);
        for (const MTLDrawRecord::TextureBinding& t : d.samplers)
            line << " sampler " << t.stage << ":" << t.index << " " << id(t.object);
        log.push_back(line.str());
    }
    return log;
}

// What the scene makes, kept until its draws were logged: the log numbers
// objects by address.
struct SceneObjects
{
    std::vector<TextureID> textures;
    std::vector<RenderSurfaceHandle> surfaces;
    std::vector<GfxBuffer*> buffers;
    std::vector<GpuProgram*> programs;

    // Needs the device still alive, and the draws already logged: an object freed earlier could
    // give its address to a new one, which would then share its number. The lists are not emptied,
    // so this runs once per scene.
    void Release(GfxDevice& device)
    {
        for (TextureID texture : textures)
            device.DeleteTexture(texture);
        for (RenderSurfaceHandle& surface : surfaces)
            device.DestroyRenderSurface(surface);
        for (GfxBuffer* buffer : buffers)
            device.DeleteBuffer(buffer);
        for (GpuProgram* program : programs)
            device.DestroyGpuProgram(program);
    }
};

// A frame of uploads (whole, a region, converted from RGB), a render texture
// cleared by load action, drawn into and depth-cleared by quad inside its
// pass, then sampled by a draw on the back buffer; a colour clear by quad, a
// grab copied on the GPU, dynamic-VBO chunks (triangles and emulated quads),
// a grab converted through the CPU, a readback of every target, and uploaded
// bytes read back through a render texture's id.
std::vector<std::vector<uint8_t>> RunScene(GfxDevice& device, SceneObjects& objects)
{
    // The caller picks results by position: 0 is the render texture, 1 the back buffer, 2 the
    // same-format grab, 3 the converted grab and 4 the render texture after the upload.
    std::vector<std::vector<uint8_t>> readbacks;
    auto newTexture = [&]
    {
        // The id is entered in the list before anything is uploaded to it, so Release covers it
        // from the start.
        objects.textures.push_back(device.CreateTextureID());
        return objects.textures.back();
    };
    const uint8_t texels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const TextureID texture = newTexture();
    device.UploadTexture2D(texture, kTexDim2D, texels, sizeof(texels), 2, 2, 4, 1, 0, 0, 0);
    const uint8_t patch[4] = {200, 201, 202, 203};
    device.UploadTextureSubData2D(texture, patch, sizeof(patch), 0, 1, 0, 1, 1, 4, 0);
    const uint8_t rgb[6] = {10, 20, 30, 40, 50, 60};
    const TextureID converted = newTexture();
    device.UploadTexture2D(converted, kTexDim2D, rgb, sizeof(rgb), 2, 1, 3, 1, 0, 0, 0);
    device.SetTextureParams(converted, kTexDim2D, 0, 1, 0, false, 0, 0, 0);

    // Four corners of three floats each, so 12 bytes per vertex and 48 in all. The indices below
    // make the two triangles 0-1-2 and 2-3-0 of them.
    const float positions[12] = {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
    VertexBuffer* vertices = device.CreateVertexBuffer();
    device.UpdateBuffer(vertices, 0, 0, sizeof(positions), positions, 0);
    const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
    IndexBuffer* indices = device.CreateIndexBuffer();
    device.UpdateBuffer(indices, 0, 0, sizeof(quad), quad, 0);
    objects.buffers = {vertices, indices};
    VertexChannelsDesc channels;
    channels.channels[0] = {0, 0, 0, 3};
    VertexDeclaration* declaration = device.GetVertexDeclaration(channels);
    ShaderChannelBindings bindings;
    bindings.Bind(0, 12);
    // Slot 0 stays null; the vertex program sits at index 1 and the fragment program at 2, the
    // order that the stage constants index.
    GpuProgram* stagePrograms[kShaderTypeCount] = {
        nullptr, CreateTestMetalProgram(device, kShaderVertex), CreateTestMetalProgram(device, kShaderFragment)};
    objects.programs = {stagePrograms[1], stagePrograms[2]};
    const GpuProgramParameters* layouts[kShaderTypeCount] = {};
    // The scene runs on the real device as well as on the client, and they take programs through
    // different calls. The cast to GfxThreadableDevice is made only when the device answers that
    // it prepares the parameters.
    if (device.PreparesProgramParameters())
    {
        const uint8_t* values[kShaderTypeCount] = {};
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(stagePrograms, layouts, values);
    }
    else
        device.SetShadersMainThread(stagePrograms, layouts, nullptr);
    VertexStreamBinding stream;
    stream.buffer = vertices;
    stream.stride = 12;
    auto draw = [&](int32_t topology)
    {
        // Six indices over four vertices, starting at index offset 0 with base vertex 0.
        const DrawRange range{topology, 0, 6, 0, 0, 4};
        device.DrawBuffers(indices, &stream, 1, &range, 1, declaration, bindings);
    };
    auto newSurface = [&](bool color, int32_t format)
    {
        // Only colour surfaces get a texture id of their own. Depth surfaces pass id 0, which is
        // not entered in the texture list, so Release does not try to delete it.
        const TextureID id = color ? newTexture() : TextureID(0);
        objects.surfaces.push_back(color ? device.CreateRenderColorSurface(id, 8, 4, 1, 1, kTexDim2D, format, 0)
                                         : device.CreateRenderDepthSurface(id, 8, 4, 1, kTexDim2D, format, 0));
        // The pair holds copies, so a later push_back that moves the vector's storage does not
        // disturb handles already returned.
        return std::pair(objects.surfaces.back(), id);
    };

    const float blue[4] = {0, 0, 1, 1}, red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    const auto [target, targetTexture] = newSurface(true, 7);
    const RenderSurfaceHandle targetDepth = newSurface(false, 2).first;
    device.SetRenderTargets(Targets(target, targetDepth));
    // The first clear on new targets becomes the pass's load action and adds no draw record, which
    // the count of six draws in the test relies on.
    device.Clear(kGfxClearAll, blue, 1.0f, 0);
    const GfxTextureBinding sources[] = {{0, 0, texture}, {1, 1, converted}};
    device.SetTextures(kShaderFragment, 2, sources);
    draw(kPrimitiveTriangles);
    // The pass is open and already has a draw in it, so this clear is drawn as a quad: the second
    // record of the scene.
    device.Clear(kGfxClearDepth, blue, 1.0f, 0);
    readbacks.push_back(ReadPixels(device, 8, 4));

    // Leaving the render texture as target comes before it is bound as a source below.
    device.SetRenderTargets(Targets(device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface()));
    device.Clear(kGfxClearColor | kGfxClearDepth, red, 1.0f, 0);
    const GfxTextureBinding roundTrip{0, 0, targetTexture};
    device.SetTextures(kShaderFragment, 1, &roundTrip);
    draw(kPrimitiveQuads);
    // Like the depth clear above, this comes after a draw in an open pass and becomes a quad, the
    // fourth record.
    device.Clear(kGfxClearColor, green, 1.0f, 0);
    const RenderSurfaceHandle sameFormat = newSurface(true, 0).first;
    const RenderSurfaceHandle halfFormat = newSurface(true, 2).first;
    device.GrabIntoRenderTexture(sameFormat, nullptr, 0, 0, 8, 4);

    // A grab ends the pass; the chunks' draws open the next one.
    DynamicVBO& vbo = device.GetDynamicVBO();
    // Quads ask for no indices, since the emulation supplies them; triangles ask for 6 and fill
    // them from the array above.
    for (int32_t mode : {kPrimitiveTriangles, kPrimitiveQuads})
    {
        DynamicVBOChunkHandle chunk;
        // A refused chunk skips its mode without a failure here; the missing draw then shows in
        // the test's count of six.
        if (!vbo.GetChunk(12, 4, mode == kPrimitiveQuads ? 0 : 6, mode, &chunk))
            continue;
        // The vertices are written before ReleaseChunk, while the chunk's pointers are in use, and
        // the chunk is drawn only after its release.
        std::memcpy(chunk.vbPtr, positions, sizeof(positions));
        if (chunk.ibPtr != nullptr && mode != kPrimitiveQuads)
            std::memcpy(chunk.ibPtr, quad, sizeof(quad));
        vbo.ReleaseChunk(chunk, 4, mode == kPrimitiveQuads ? 0 : 6);
        vbo.DrawChunk(chunk, bindings, 1, declaration, nullptr, 0);
    }
    // Takes a 4 x 2 region from x 2, y 1, so only part of the 8 x 4 target is written and the rest
    // can be checked as untouched.
    device.GrabIntoRenderTexture(halfFormat, nullptr, 2, 1, 4, 2);
    readbacks.push_back(ReadPixels(device, 8, 4));
    for (RenderSurfaceHandle grabbed : {sameFormat, halfFormat})
    {
        device.SetRenderTargets(Targets(grabbed, nullptr));
        readbacks.push_back(ReadPixels(device, 8, 4));
    }
    // Uploaded bytes come back through the render texture's id.
    device.UploadTextureSubData2D(targetTexture, texels, sizeof(texels), 0, 0, 0, 2, 2, 4, 0);
    // Bound again without a clear, so that the readback shows the uploaded texels next to what the
    // first clear left.
    device.SetRenderTargets(Targets(target, nullptr));
    readbacks.push_back(ReadPixels(device, 8, 4));
    return readbacks;
}

class MetalThreadingTest : public ::testing::Test
{
protected:
    // Makes no graphics device: each test calls InitializeGfxDevice itself, after choosing the
    // options and the processor count that decide the threading mode.
    void SetUp() override
    {
        mtlDevice = MTLDevice::Create(MTLStandInDeviceConfig()); // completes on the stand-in GPU thread
        DefaultMetalBindingOptions options;
        options.width = 8;
        options.height = 4;
        options.device = mtlDevice;
        InstallDefaultMetalPlatformBinding(options);
        // The slots are shared by the whole process, so TearDown puts default ones back. They
        // select Metal and let the tests control the processor count.
        GfxDeviceCreationSlots& slots = GetGfxDeviceCreationSlots();
        slots.getSelectedRenderingAPI = [] { return int32_t(kGfxAPIMetal); };
        slots.getProcessorCount = [] { return g_MetalThreadTestProcessors; };
        slots.createThreadedClient = [](GfxDeviceRenderer renderer, uint32_t flags)
        { return CreateThreadedGfxDeviceClient(renderer, flags); };
        sys::ClearPresentedFrames();
        sys::ConfigurePresentedFrames(2, "");
    }

    void TearDown() override
    {
        // Tests leave their device current instead of deleting it, and it is picked up here. The
        // global pointer is cleared before the delete so that it does not outlive the object.
        GfxDevice* device = GetGfxDevice();
        SetGfxDevice(nullptr);
        KavelDelete(device, kMemGfxDevice);
        // Without threading the current device and the real device are one object, so the delete
        // above freed both and the real pointer has to be dropped as well. The mode must be read
        // before it is reset below.
        if (GetGfxThreadingMode() == kGfxThreadingModeNone)
            SetRealGfxDevice(nullptr);
        SetGfxThreadingMode(kGfxThreadingModeNone);
        GetGfxDeviceCreationSlots() = GfxDeviceCreationSlots();
        ReleaseDefaultMetalPlatformBinding();
        MTLObject::release(mtlDevice);
        // Threading options stay in force until they are read again, so an empty command line is
        // read for the next test.
        UseCommandLine({});
    }

    void UseCommandLine(std::vector<std::string> options)
    {
        // The strings and the pointer array are members, so the pointers handed to
        // SetupCommandLine stay valid after this returns. The program name goes in before any
        // c_str() is taken, because the insertion moves the strings.
        arguments = std::move(options);
        arguments.insert(arguments.begin(), "kavel");
        pointers.clear();
        for (const std::string& argument : arguments)
            pointers.push_back(argument.c_str());
        SetupCommandLine(static_cast<int>(pointers.size()), pointers.data());
        // Reads the command line set just above, so the order matters, and InitializeGfxDevice has
        // to come after both.
        ReadGfxThreadingOptions();
    }

    LogCapture log;
    MTLDevice* mtlDevice = nullptr;
    std::vector<std::string> arguments;
    std::vector<const char*> pointers;
};
} // namespace

// One processor gives the client without a render thread, four give it with one, and the direct
// option wins over the four processors.
TEST_F(MetalThreadingTest, MetalRunsBehindTheClientUnlessForcedDirect)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int32_t processors;
        int32_t mode;
    };
    const Case cases[] = {
        {{}, 1, kGfxThreadingModeNonThreaded},
        {{}, 4, kGfxThreadingModeThreaded},
        {{"-force-gfx-direct"}, 4, kGfxThreadingModeNone},
    };
    for (const Case& c : cases)
    {
        UseCommandLine(c.arguments);
        g_MetalThreadTestProcessors = c.processors;
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(GetGfxThreadingMode(), c.mode);
        GfxDevice* real = GetRealGfxDevice();
        ASSERT_NE(real, nullptr);
        EXPECT_EQ(real->GetRenderer(), kGfxRendererMetal);
        // Checks both directions: the direct mode must hand out the real device itself, and the
        // two client modes must not.
        EXPECT_EQ(device == real, c.mode == kGfxThreadingModeNone);
        // Takes the device down as TearDown does, because the next case creates another within the
        // same test.
        SetGfxDevice(nullptr);
        KavelDelete(device, kMemGfxDevice);
        if (c.mode == kGfxThreadingModeNone)
            SetRealGfxDevice(nullptr);
        SetGfxThreadingMode(kGfxThreadingModeNone);
    }
}

TEST_F(MetalThreadingTest, FramesBehindTheRenderThreadCompleteOnTheGpuThread)
{
    g_MetalThreadTestProcessors = 4;
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
    constexpr int kFrames = 60;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        device->BeginFrame();
        // An 8-bit target stores frame / 255 as the byte value frame, so each frame's pixels carry
        // its number.
        const float color[4] = {frame / 255.0f, 0, 0, 1};
        device->Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
        device->EndFrame();
        device->PresentFrameNoArgs();
    }
    // Presents are still under way on other threads until this returns, so the count and the
    // frames are read only afterwards.
    device->FinishRendering();
    EXPECT_EQ(sys::PresentedFrameCount(), kFrames);
    const std::vector<sys::PresentedFrame> frames = sys::PresentedFrames();
    ASSERT_FALSE(frames.empty());
    // Frames run from 0 to 59, so the last one shows 59 in its red byte.
    EXPECT_EQ(frames.back().rgba[0], kFrames - 1) << "the last frame's clear reached its drawable";
}

// The camera's clear asks for the target's size while the render thread
// starts the frames it was given: the client answers from the real
// back-buffer record, which each frame start refreshes from the display.
TEST_F(MetalThreadingTest, TheMainThreadReadsTheBackBufferSizeWhileTheRenderThreadStartsFrames)
{
    g_MetalThreadTestProcessors = 4;
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
    for (int frame = 0; frame < 60; ++frame)
    {
        device->BeginFrame();
        device->SetRenderTargets(Targets(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
        for (int i = 0; i < 20; ++i)
        {
            const int32_t width = device->GetCurrentTargetWidth();
            const int32_t height = device->GetCurrentTargetHeight();
            // Zero by zero is accepted while no frame start has filled in the record yet. A mixed
            // pair such as 8 x 0 would mean that the read fell between the two writes, and fails.
            ASSERT_TRUE((width == 0 && height == 0) || (width == 8 && height == 4)) << width << " x " << height;
        }
        const float color[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearColor, color, 1.0f, 0);
        device->EndFrame();
        device->PresentFrameNoArgs();
    }
    device->FinishRendering();
    // With every frame started, the empty size is no longer accepted.
    EXPECT_EQ(device->GetCurrentTargetWidth(), 8);
    EXPECT_EQ(device->GetCurrentTargetHeight(), 4);
}

// The scene directly, behind the client and behind the render thread: the
// same draws reach the stand-in and the same pixels come back.
TEST_F(MetalThreadingTest, ASceneGivesTheSameDrawsAndPixelsInEveryThreadingMode)
{
    struct Result
    {
        std::vector<std::string> draws;
        std::vector<std::vector<uint8_t>> readbacks;
        std::vector<uint8_t> presented;
    };
    // Makes and destroys a whole graphics device for one option, all on the fixture's one
    // MTLDevice; the records and presented frames left by the previous run are therefore cleared
    // first.
    auto run = [&](const char* option)
    {
        Result result;
        UseCommandLine({option});
        g_MetalThreadTestProcessors = 4;
        sys::ClearPresentedFrames();
        MTLDevice::ClearDrawRecords(mtlDevice);
        GfxDevice* device = InitializeGfxDevice(0);
        // Returns an empty result, which fails the count of draws for the direct run and the
        // comparison for the others.
        if (device == nullptr)
            return result;
        // The first present makes the display's surfaces the target.
        device->BeginFrame();
        device->EndFrame();
        device->PresentFrameNoArgs();
        device->BeginFrame();
        SceneObjects objects;
        result.readbacks = RunScene(*device, objects);
        device->EndFrame();
        device->PresentFrameNoArgs();
        // The draw records and presented frames are filled by other threads in the threaded mode,
        // so they are read only after this.
        device->FinishRendering();
        result.draws = DrawLog(MTLDevice::DrawRecords(mtlDevice));
        const std::vector<sys::PresentedFrame> frames = sys::PresentedFrames();
        if (!frames.empty())
            result.presented = frames.back().rgba;
        // Comes after DrawLog, which numbers objects by address, and before the device is deleted.
        objects.Release(*device);
        SetGfxDevice(nullptr);
        KavelDelete(device, kMemGfxDevice);
        if (GetGfxThreadingMode() == kGfxThreadingModeNone)
            SetRealGfxDevice(nullptr);
        SetGfxThreadingMode(kGfxThreadingModeNone);
        return result;
    };
    const Result direct = run("-force-gfx-direct");
    // In order: the triangles into the render texture, its depth clear, the quads on the back
    // buffer, the green clear and the two dynamic chunks. The clears are therefore records 1 and
    // 3.
    ASSERT_EQ(direct.draws.size(), 6u);
    EXPECT_NE(direct.draws[1].find("mtlClearVertexShader"), std::string::npos) << direct.draws[1];
    EXPECT_NE(direct.draws[3].find("mtlClearVertexShader"), std::string::npos) << direct.draws[3];
    ASSERT_EQ(direct.readbacks.size(), 5u);
    auto pixel = [&](size_t readback, size_t row, size_t column)
    {
        // Rows of 8 pixels at 4 bytes: row 3, column 7 starts at byte 124, the last pixel of the
        // 128.
        const uint8_t* p = direct.readbacks[readback].data() + (row * 8 + column) * 4;
        return std::vector<uint8_t>(p, p + 4);
    };
    const std::vector<uint8_t> blue{0, 0, 255, 255}, red{255, 0, 0, 255}, none(4, 0);
    EXPECT_EQ(pixel(0, 0, 0), blue) << "the render texture";
    // Red although a green clear followed: that one was recorded as a quad draw, and the expected
    // pixels come from load actions, copies and uploads, not from draws.
    EXPECT_EQ(pixel(1, 0, 0), red) << "the back buffer";
    EXPECT_EQ(pixel(2, 3, 7), red) << "the grab on the GPU";
    EXPECT_EQ(pixel(3, 3, 0), red) << "the grab through the CPU, into the bottom-left corner";
    // The 4 x 2 grab covers rows 2 and 3 at the bottom, so row 1 lies just above it and stays
    // zero.
    EXPECT_EQ(pixel(3, 1, 0), none);
    EXPECT_EQ(pixel(4, 3, 1), (std::vector<uint8_t>{5, 6, 7, 8})) << "the upload's first row, at the bottom";
    // The upload is two texels wide: column 1 holds its second texel, bytes 5 to 8, and column 2
    // still has the blue of the clear.
    EXPECT_EQ(pixel(4, 3, 2), blue);
    for (const char* option : {"-force-gfx-st", "-force-gfx-mt"})
    {
        // Compared whole with the direct run, so the pixel checks above hold for these modes too.
        const Result other = run(option);
        EXPECT_EQ(other.draws, direct.draws) << option;
        EXPECT_EQ(other.readbacks, direct.readbacks) << option;
        EXPECT_EQ(other.presented, direct.presented) << option;
    }
}

// Behind the render thread, readbacks and grabs wait for the stand-in GPU
// while its thread completes earlier frames and runs their handlers.
TEST_F(MetalThreadingTest, ReadbacksAndGrabsBehindTheRenderThreadWaitForTheGpu)
{
    // The option forces the render thread, so this test does not set the processor count.
    UseCommandLine({"-force-gfx-mt"});
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
    device->BeginFrame();
    device->EndFrame();
    device->PresentFrameNoArgs();
    SceneObjects objects;
    // The same two formats as the scene's grabs: the first is copied on the GPU, the second
    // converted through the CPU.
    for (int32_t format : {0, 2})
    {
        objects.textures.push_back(device->CreateTextureID());
        objects.surfaces.push_back(
            device->CreateRenderColorSurface(objects.textures.back(), 8, 4, 1, 1, kTexDim2D, format, 0));
    }
    constexpr int kFrames = 20;
    // Starts at 1, so that no expected value equals the zero that an unwritten pixel reads as.
    for (int frame = 1; frame <= kFrames; ++frame)
    {
        device->BeginFrame();
        const float color[4] = {frame / 255.0f, 0, 0, 1};
        // Each grab ends the pass; the clears open the next.
        device->Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
        device->GrabIntoRenderTexture(objects.surfaces[0], nullptr, 0, 0, 8, 4);
        // Uses the same colour as the first clear, so both grabs and the readback of this frame
        // expect the same red byte.
        device->Clear(kGfxClearColor, color, 1.0f, 0);
        device->GrabIntoRenderTexture(objects.surfaces[1], nullptr, 0, 0, 8, 4);
        EXPECT_EQ(ReadPixels(*device, 8, 4)[0], frame);
        device->EndFrame();
        device->PresentFrameNoArgs();
    }
    // The grabbed surfaces are read inside a frame of their own; each still holds the red of the
    // last loop frame, 20.
    device->BeginFrame();
    for (RenderSurfaceHandle grabbed : objects.surfaces)
    {
        device->SetRenderTargets(Targets(grabbed, nullptr));
        EXPECT_EQ(ReadPixels(*device, 8, 4)[0], kFrames);
    }
    device->EndFrame();
    // The surfaces are released only once the render thread has worked through the calls that use
    // them.
    device->FinishRendering();
    objects.Release(*device);
}
