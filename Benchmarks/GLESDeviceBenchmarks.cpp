// The GL device on Mesa's software rasteriser beside hand-written GL on the
// same context.
//
// Quads: 1,000 textured quads a frame, each with its own offset in prepared
// values, its texture through SetTextures, the same (cached) blend, depth and
// raster states and one DrawBuffers; the reference draws the same quads with
// the same GL program by hand (program, uniform, texture, vertex array and
// glDrawElements per quad). Goal: at least 0.5 of the reference's frames per
// second.
//
// Readback: ReadbackImage of the 256 x 256 display into an RGBA32 image
// beside a raw glReadPixels of the same pixels. Goal: at most 1.2 times the
// reference's time. Goals are reported, not asserted.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLSL.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t kSide = 256;
constexpr int kQuadCount = 1000;
// 1,000 quads in 40 columns make 25 full rows.
constexpr int kColumns = 40;
constexpr TextureID kQuadTexture = 9401;

// One source serves both stages: the VERTEX and FRAGMENT defines choose the half to compile. The
// corners at -1 and 1 are scaled by 0.02, so a quad is 0.04 wide in clip space, about 5 of the
// display's 256 pixels.
const char* const kQuadProgram = "#version 300 es\n"
                                 "#ifdef VERTEX\n"
                                 "uniform vec4 _Offset;\n"
                                 "in vec4 in_POSITION0;\n"
                                 "in vec4 in_TEXCOORD0;\n"
                                 "out vec2 uv;\n"
                                 "void main() { uv = in_TEXCOORD0.xy;\n"
                                 "  gl_Position = vec4(in_POSITION0.xy * 0.02 + _Offset.xy, 0.0, 1.0); }\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "precision mediump float;\n"
                                 "uniform sampler2D _MainTex;\n"
                                 "in vec2 uv;\n"
                                 "out vec4 color;\n"
                                 "void main() { color = texture(_MainTex, uv); }\n"
                                 "#endif\n";

// Centre of a quad in clip space, filled row by row from the bottom left. Quad 41 is column 1 of
// row 1, at (-0.925, -0.875). The last centre is (0.975, 0.85), so the whole grid stays on the
// display. The steps of 0.05 and 0.075 exceed the quad's 0.04, which leaves black gaps that
// ShowsQuads relies on.
void QuadOffset(int quad, float& x, float& y)
{
    x = -0.975f + 0.05f * float(quad % kColumns);
    y = -0.95f + 0.075f * float(quad / kColumns);
}

// The device on a 256 x 256 display, the quad program, a checker texture and
// the quad's vertex and index buffers.
struct DeviceWorld
{
    DeviceWorld()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        // Zero threads makes llvmpipe rasterise on the calling thread, so the timings do not
        // depend on worker scheduling.
        setenv("LP_NUM_THREADS", "0", 0);
        DefaultGLBindingOptions options;
        options.width = kSide;
        options.height = kSide;
        InstallDefaultGLPlatformBinding(options);
        InitializePropertyNameRegistry();
        device = std::make_unique<TestDeviceGLES>();
        // Dropping the device makes the destructor return at once, and ready stays false, so
        // World() skips the benchmarks.
        if (!device->Init(kGLLevelES30))
        {
            device.reset();
            return;
        }
        SetRealGfxDevice(device.get());
        SetGfxContextLevel(kGLLevelES30);

        // The program's parameters are described through this name list, so it is attached before
        // the program is created.
        info.propertyNames = &names;
        const std::string source = kQuadProgram;
        program = device->CreateGpuProgram(4, source.c_str(), source.size(), nullptr, &info);
        // The device is kept here, so the destructor still releases what was made. The buffer
        // pointers are null at this point, hence its null checks.
        if (program == nullptr || !program->IsSupported())
            return;
        uint32_t offsetIndex = 0;
        const auto& params = info.parameters->GetValueParams();
        // Finds the position of _Offset among the value parameters, which PreparedVectorValues
        // needs. The index stays 0 if the name is not found.
        for (size_t i = 0; i < params.size(); ++i)
            if (std::strcmp(params[i].name.GetName(), "_Offset") == 0)
                offsetIndex = uint32_t(i);
        // The value blocks are built once, one per quad and in quad order, so DeviceFrame only has
        // to pass pointers to them.
        for (int quad = 0; quad < kQuadCount; ++quad)
        {
            float x, y;
            QuadOffset(quad, x, y);
            const float offset[4] = {x, y, 0.0f, 0.0f};
            values.push_back(PreparedVectorValues(offset, offsetIndex));
        }

        // 4 x 4 checker of red and blue, sampled nearest.
        uint8_t pixels[16 * 4];
        for (int i = 0; i < 16; ++i)
        {
            // Column plus row decides the colour: texel 1 (column 1, row 0) is odd and blue, texel
            // 5 (column 1, row 1) is even and red.
            const bool odd = ((i % 4) + (i / 4)) % 2 != 0;
            const uint8_t texel[4] = {uint8_t(odd ? 0 : 255), 0, uint8_t(odd ? 255 : 0), 255};
            std::memcpy(pixels + 4 * i, texel, 4);
        }
        device->UploadTexture2D(kQuadTexture, kTexDim2D, pixels, sizeof pixels, 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
        device->SetTextureParams(kQuadTexture, kTexDim2D, 0, 1, 1, false, 0, 0.0f, 0);

        // Position (x, y, 0, 1) then uv (u, v).
        const float corners[] = {-1, -1, 0, 1, 0, 0, 1, -1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, -1, 1, 0, 1, 0, 1};
        // Two triangles that share the diagonal from corner 0 to corner 2.
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        vertices = device->CreateVertexBuffer();
        indexBuffer = device->CreateIndexBuffer();
        device->UpdateBuffer(vertices, 0, 0, sizeof corners, corners, 0);
        device->UpdateBuffer(indexBuffer, 0, 0, sizeof indices, indices, 0);
        VertexChannelsDesc layout;
        // Both channels come from stream 0: four floats at byte 0, then two floats at byte 16. A
        // vertex is therefore 24 bytes, the stride DeviceFrame gives.
        layout.channels[0] = {0, 0, 0, 4};
        layout.channels[3] = {0, 16, 0, 2};
        declaration = device->GetVertexDeclaration(layout);
        RasterStateDesc rasterDesc;
        rasterDesc.cullMode = kCullOff;
        raster = device->CreateRasterState(rasterDesc);
        blend = device->CreateBlendState(BlendStateDesc());
        DepthStateDesc depthDesc;
        depthDesc.depthWrite = false;
        depth = device->CreateDepthState(depthDesc);
        // Set last, so a return anywhere above leaves the world marked unusable.
        ready = true;
    }
    // Everything made by the device is given back while it still exists, and the global device
    // pointer is cleared before the device itself goes.
    ~DeviceWorld()
    {
        if (device == nullptr)
            return;
        if (vertices != nullptr)
            device->DeleteBuffer(vertices);
        if (indexBuffer != nullptr)
            device->DeleteBuffer(indexBuffer);
        device->DeleteTexture(kQuadTexture);
        if (program != nullptr)
            device->DestroyGpuProgram(program);
        info.Destroy();
        SetRealGfxDevice(nullptr);
        SetGfxContextLevel(kGLLevelNone);
        device.reset();
    }

    void Clear()
    {
        const float black[4] = {0, 0, 0, 1};
        device->SetViewport(RectInt{0, 0, kSide, kSide});
        device->Clear(kGfxClearAll, black, 1.0f, 0);
    }

    // One complete frame through the device. The state, shader and texture calls are repeated for
    // every quad although only the offset changes, so the cost of handling repeated state is part
    // of the measurement. The hand-written loop sets its state once a frame.
    void DeviceFrame()
    {
        device->BeginFrame();
        Clear();
        // Only slot 1 is filled. The one program object covers both stages, and BM_HandQuadsGLES
        // takes its single GL program from it.
        GpuProgram* stages[kShaderTypeCount] = {nullptr, program};
        const GpuProgramParameters* layouts[kShaderTypeCount] = {nullptr, info.parameters};
        GfxTextureBinding texture;
        texture.textureID = kQuadTexture;
        VertexStreamBinding stream;
        stream.buffer = vertices;
        stream.stride = 24;
        DrawRange range;
        range.indexCount = 6;
        range.vertexCount = 4;
        for (int quad = 0; quad < kQuadCount; ++quad)
        {
            device->SetBlendState(blend);
            device->SetDepthState(depth);
            device->SetRasterState(raster);
            const uint8_t* buffers[kShaderTypeCount] = {nullptr, values[size_t(quad)].data()};
            device->SetShadersThreadable(stages, layouts, buffers);
            device->SetTextures(kShaderFragment, 1, &texture);
            device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, *info.channelBindings);
        }
        device->EndFrame();
        // Waits for the rasteriser, so the time covers the pixels and not just the submission of
        // commands. The hand-written frame ends in the same way.
        device->GetApi().glFinish();
    }

    // The display's pixels as tightly packed RGBA, bottom row first as GL returns them.
    std::vector<uint8_t> ReadDisplay()
    {
        GLApi& api = device->GetApi();
        device->GetFramebuffers().PrepareRenderPass();
        // Bound after PrepareRenderPass, so whatever that call binds, the read comes from the
        // display.
        api.glBindFramebuffer(GL_READ_FRAMEBUFFER, GetGLPlatformServices().getDisplayFramebuffer());
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        api.glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The raw bind went past the device's state cache, so the cache must be told to forget
        // what it believes is bound.
        device->InvalidateState();
        return pixels;
    }

    std::unique_ptr<TestDeviceGLES> device;
    // Declared before info, which points to it, and so destroyed after it.
    GpuProgramParameters::NamesList names{kMemDynamicArray};
    GpuProgramCreateInfo info;
    GpuProgram* program = nullptr;
    std::vector<std::vector<uint8_t>> values;
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indexBuffer = nullptr;
    VertexDeclaration* declaration = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    bool ready = false;
};

// Red and blue texels and the black clear all present.
bool ShowsQuads(const std::vector<uint8_t>& rgba)
{
    bool red = false, blue = false, black = false;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    {
        const uint32_t pixel = uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2];
        red |= pixel == 0xFF0000;
        blue |= pixel == 0x0000FF;
        black |= pixel == 0;
    }
    return red && blue && black;
}

// The world is built on the first call and shared by all the benchmarks here. SkipWithError does
// not leave the calling function, so a null result tells the benchmark to return.
DeviceWorld* World(benchmark::State& state)
{
    static DeviceWorld world;
    if (!world.ready)
    {
        state.SkipWithError("no GLES 3 context or the quad program did not build");
        return nullptr;
    }
    return &world;
}

void BM_DeviceQuadsGLES(benchmark::State& state)
{
    DeviceWorld* world = World(state);
    if (world == nullptr)
        return;
    for (auto _ : state)
        world->DeviceFrame();
    if (!ShowsQuads(world->ReadDisplay()))
        state.SkipWithError("the device's frames drew no textured quads");
    // Counts quads, so the report gives quads per second.
    state.SetItemsProcessed(state.iterations() * kQuadCount);
}
BENCHMARK(BM_DeviceQuadsGLES)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same quads by hand with the device's own GL program, as a
// person would write the loop: program, texture, vertex layout and states set
// once a frame, then per quad its offset and the draw.
void BM_HandQuadsGLES(benchmark::State& state)
{
    DeviceWorld* world = World(state);
    if (world == nullptr)
        return;
    // The device's picture is taken first and serves as the expected result for the hand-drawn
    // frame.
    world->DeviceFrame();
    const std::vector<uint8_t> engine = world->ReadDisplay();
    if (!ShowsQuads(engine))
    {
        state.SkipWithError("the device drew no textured quads");
        return;
    }

    GfxDeviceGLES& device = *world->device;
    GLApi& api = device.GetApi();
    // Using the device's own GL program means that a difference in time cannot come from the
    // shader.
    const GLuint program = static_cast<GlslGpuProgramGLES*>(world->program)->GetProgram();
    const GLint offset = api.glGetUniformLocation(program, "_Offset");
    const GLint sampler = api.glGetUniformLocation(program, "_MainTex");
    const GLuint textureName = device.GetTextureName(kQuadTexture);
    // Four floats per quad in one flat array: quad 3 starts at element 12.
    std::vector<float> offsets;
    for (int quad = 0; quad < kQuadCount; ++quad)
    {
        float x, y;
        QuadOffset(quad, x, y);
        offsets.insert(offsets.end(), {x, y, 0.0f, 0.0f});
    }
    const float corners[] = {-1, -1, 0, 1, 0, 0, 1, -1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, -1, 1, 0, 1, 0, 1};
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    GLuint vertexArray = 0, buffers[2] = {};
    api.glGenVertexArrays(1, &vertexArray);
    api.glGenBuffers(2, buffers);
    api.glBindVertexArray(vertexArray);
    api.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    api.glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    // The element buffer binding is stored in the vertex array, so it is made while the array is
    // bound. The draw then needs only the vertex array.
    api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    api.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    api.glEnableVertexAttribArray(0);
    api.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 24, nullptr);
    // Locations 0 and 3 have to be those of in_POSITION0 and in_TEXCOORD0 in the device's program.
    // They are the same numbers as the channels in DeviceWorld's layout.
    api.glEnableVertexAttribArray(3);
    // With a buffer bound, the pointer is a byte offset: 16 skips the four position floats.
    api.glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(16));
    api.glBindVertexArray(0);

    auto frame = [&]
    {
        api.glBindFramebuffer(GL_FRAMEBUFFER, GetGLPlatformServices().getDisplayFramebuffer());
        api.glViewport(0, 0, kSide, kSide);
        // glClear obeys the scissor test and the write masks, so these are opened before it. Depth
        // writes go off again afterwards for the quads.
        api.glDisable(GL_SCISSOR_TEST);
        api.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        api.glDepthMask(GL_TRUE);
        api.glClearColor(0, 0, 0, 1);
        api.glClearDepthf(1.0f);
        api.glClearStencil(0);
        api.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        api.glDisable(GL_BLEND);
        api.glDisable(GL_DEPTH_TEST);
        api.glDepthMask(GL_FALSE);
        api.glDisable(GL_CULL_FACE);
        api.glDisable(GL_STENCIL_TEST);
        api.glUseProgram(program);
        // The sampler holds a texture unit number, not a texture name; 0 matches GL_TEXTURE0
        // below.
        api.glUniform1i(sampler, 0);
        api.glActiveTexture(GL_TEXTURE0);
        api.glBindTexture(GL_TEXTURE_2D, textureName);
        api.glBindVertexArray(vertexArray);
        for (int quad = 0; quad < kQuadCount; ++quad)
        {
            api.glUniform4fv(offset, 1, offsets.data() + 4 * quad);
            api.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        api.glBindVertexArray(0);
        api.glFinish();
    };
    // One untimed frame is drawn for the comparison. The cache is invalidated before ReadDisplay,
    // which goes through the device's framebuffer code again.
    frame();
    device.InvalidateState();
    const std::vector<uint8_t> hand = world->ReadDisplay();
    // Every byte must match before anything is timed. A mismatch does not return early, because
    // the GL objects below still have to be deleted.
    if (hand != engine)
        state.SkipWithError("the hand-drawn quads differ from the device's");
    else
    {
        for (auto _ : state)
            frame();
        state.SetItemsProcessed(state.iterations() * kQuadCount);
    }
    api.glDeleteVertexArrays(1, &vertexArray);
    api.glDeleteBuffers(2, buffers);
    // The device's cached GL state no longer holds.
    device.InvalidateState();
}
BENCHMARK(BM_HandQuadsGLES)->Unit(benchmark::kMillisecond)->UseRealTime();
// bench-target: BM_DeviceQuadsGLES >= 0.5x BM_HandQuadsGLES

void BM_ReadbackImageGLES(benchmark::State& state)
{
    DeviceWorld* world = World(state);
    if (world == nullptr)
        return;
    world->DeviceFrame();
    const std::vector<uint8_t> raw = world->ReadDisplay();
    Image image(kSide, kSide, kTexFormatRGBA32);
    // The comparison runs only if the readback succeeded. It covers 256 x 256 x 4 = 262,144 bytes
    // and so also fixes the row order.
    if (!world->device->ReadbackImage(image, 0, 0, kSide, kSide, 0, 0) ||
        std::memcmp(image.GetImageData(), raw.data(), raw.size()) != 0)
    {
        state.SkipWithError("ReadbackImage does not give the display's pixels");
        return;
    }
    for (auto _ : state)
    {
        // After SkipWithError the loop has to be left by hand, hence the break.
        if (!world->device->ReadbackImage(image, 0, 0, kSide, kSide, 0, 0))
        {
            state.SkipWithError("the readback failed");
            break;
        }
        benchmark::DoNotOptimize(image.GetImageData());
    }
    // Widened to 64 bits before multiplying, so the byte total cannot overflow an int.
    state.SetBytesProcessed(state.iterations() * int64_t(kSide) * kSide * 4);
}
BENCHMARK(BM_ReadbackImageGLES)->UseRealTime();

// Reference: glReadPixels of the same pixels straight from the display.
void BM_RawReadPixelsGLES(benchmark::State& state)
{
    DeviceWorld* world = World(state);
    if (world == nullptr)
        return;
    world->DeviceFrame();
    GLApi& api = world->device->GetApi();
    world->device->GetFramebuffers().PrepareRenderPass();
    // Bound once outside the loop, so only glReadPixels is timed. DeviceFrame ended in glFinish,
    // so the first read does not wait for drawing.
    api.glBindFramebuffer(GL_READ_FRAMEBUFFER, GetGLPlatformServices().getDisplayFramebuffer());
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        api.glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kSide) * kSide * 4);
    // The read framebuffer was bound behind the device's back, so its cached state is dropped for
    // the next benchmark.
    world->device->InvalidateState();
}
BENCHMARK(BM_RawReadPixelsGLES)->UseRealTime();
// bench-target: BM_ReadbackImageGLES <= 1.2x BM_RawReadPixelsGLES
} // namespace

BENCHMARK_MAIN();
