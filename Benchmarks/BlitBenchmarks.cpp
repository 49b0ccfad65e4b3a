// Executing a command buffer of 1,000 float-property commands into the pass
// context's sheet (the property-only execution, which needs no device), beside 1,000 direct writes of the same values into a
// sheet. The goal is at least half the reference's speed; reported, not
// asserted.
//
// On the GL device (Mesa): a blit of a 256 x 256 render texture through
// "Hidden/BlitCopy" beside a hand-written textured quad drawn with raw GL
// into the same target in the same context. The goal is at least 0.7 of the
// reference's speed; reported, not asserted.

#include "Benchmarks/GLESCameraBenchmarkSupport.h"
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr int kPropertyCount = 1000;

std::vector<FastPropertyName>& Names()
{
    static std::vector<FastPropertyName> names = []
    {
        std::vector<FastPropertyName> made(kPropertyCount);
        for (int i = 0; i < kPropertyCount; ++i)
            made[size_t(i)].Init(("_BenchFloat" + std::to_string(i)).c_str());
        return made;
    }();
    return names;
}

// SetFloatProperty commands: the id, then the name id and the value.
RenderingCommandBuffer* MakePropertyBuffer()
{
    auto* buffer = new RenderingCommandBuffer("bench");
    buffer->SetHasPropertyCommands(true);
    dynamic_array<uint8_t>& stream = buffer->GetStream();
    stream.resize_initialized(size_t(kPropertyCount) * 12, 0);
    for (int i = 0; i < kPropertyCount; ++i)
    {
        const int32_t values[3] = {kRenderCommandSetFloatProperty, Names()[size_t(i)].index, 0};
        float value = float(i);
        std::memcpy(stream.data() + 12 * i, values, 8);
        std::memcpy(stream.data() + 12 * i + 8, &value, 4);
    }
    return buffer;
}

void BM_ExecuteFloatPropertyCommands(benchmark::State& state)
{
    RenderingCommandBuffer* buffer = MakePropertyBuffer();
    ShaderPassContext context(kMemTempAlloc);
    for (auto _ : state)
    {
        buffer->ExecuteProperties(context);
        benchmark::DoNotOptimize(context.m_Properties.GetPropertyCount());
    }
    if (context.m_Properties.GetPropertyCount() < kPropertyCount)
        state.SkipWithError("the commands wrote fewer properties than they hold");
    state.SetItemsProcessed(state.iterations() * kPropertyCount);
    ThreadSharedObject::ReleaseAndDelete(buffer);
}
BENCHMARK(BM_ExecuteFloatPropertyCommands);
// bench-target: BM_ExecuteFloatPropertyCommands >= 0.5x BM_DirectSheetFloatWrites

// The reference: the same values written straight into a sheet.
void BM_DirectSheetFloatWrites(benchmark::State& state)
{
    ShaderPassContext context(kMemTempAlloc);
    const std::vector<FastPropertyName>& names = Names();
    for (auto _ : state)
    {
        for (int i = 0; i < kPropertyCount; ++i)
            context.m_Properties.SetFloat(names[size_t(i)], 0, float(i));
        benchmark::DoNotOptimize(context.m_Properties.GetPropertyCount());
    }
    state.SetItemsProcessed(state.iterations() * kPropertyCount);
}
BENCHMARK(BM_DirectSheetFloatWrites);

// ---- GL device ----

constexpr int32_t kBlitSide = 256;

// The device, "Hidden/BlitCopy" found by name, a source texture cleared to
// one colour and a destination of the same size.
struct BlitGLESWorld
{
    BlitGLESWorld()
    {
        if (bench.gles == nullptr)
            return;
        tools::ShaderAsset asset;
        std::string error;
        if (!tools::ReadShaderSource(tools::BuiltinShaderSourceFolder() + "/BlitCopy", tools::ShaderCodeForm::kBlob,
                                     asset, error))
            return;
        blitCopy = ProduceShaderFromAsset(asset);
        mapper = static_cast<ScriptMapper*>(GLESCameraBench::ProduceReset(ScriptMapper::kClassID));
        mapper->m_Shaders.m_ObjectToName[PPtr<Shader>(blitCopy)] = "Hidden/BlitCopy";
        mapper->m_Shaders.RebuildNameIndex();
        SetManagerInContext(ManagerContext::kScriptMapper, mapper);
        source = MakeTarget();
        destination = MakeTarget();
        if (source == nullptr || destination == nullptr)
            return;
        RenderTexture::SetActive(source);
        const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        bench.gles->Clear(kGfxClearAll, color, 1.0f, 0);
    }
    ~BlitGLESWorld()
    {
        if (bench.gles == nullptr)
            return;
        bench.StopRendering();
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
        for (Object* object : std::initializer_list<Object*>{destination, source, mapper, blitCopy})
            if (object != nullptr)
                DestroySingleObject(object);
    }
    RenderTexture* MakeTarget()
    {
        auto* texture = static_cast<RenderTexture*>(GLESCameraBench::ProduceReset(RenderTexture::kClassID));
        texture->SetWidth(kBlitSide);
        texture->SetHeight(kBlitSide);
        if (texture->Create())
            return texture;
        DestroySingleObject(texture);
        return nullptr;
    }
    bool Ready() const { return blitCopy != nullptr && blitCopy->IsSupported() && destination != nullptr; }

    // The destination's centre pixel as 0xRRGGBBAA.
    uint32_t CentrePixel() { return bench.ReadPixel(destination, kBlitSide / 2, kBlitSide / 2); }
    void ClearDestination() { bench.ClearTarget(destination); }

    // First made, last gone.
    GLESCameraBench bench;
    Shader* blitCopy = nullptr;
    ScriptMapper* mapper = nullptr;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
};

LazyFixture<BlitGLESWorld>& GetBlitWorld()
{
    static LazyFixture<BlitGLESWorld> world;
    return world;
}

BlitGLESWorld* PrepareBlitWorld(benchmark::State& state)
{
    BlitGLESWorld& world = GetBlitWorld().Get();
    if (!world.Ready())
    {
        state.SkipWithError("no GLES 3 context or no blit-copy shader");
        return nullptr;
    }
    return &world;
}

void BM_BlitCopyGLES(benchmark::State& state)
{
    BlitGLESWorld* world = PrepareBlitWorld(state);
    if (world == nullptr)
        return;
    ShaderPassContext& passContext = *GetSharedPassContext();
    world->ClearDestination();
    // Frames as the player's, so the quad's vertex storage is recycled.
    for (auto _ : state)
        world->bench.PlayerFrame([&] { ImageFilters::Blit(passContext, world->source, world->destination); });
    if (world->CentrePixel() == 0)
        state.SkipWithError("the blits did not reach the destination");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlitCopyGLES)->UseRealTime();

// A full-target quad sampling the source, as a hand-written GL draw does it.
constexpr const char* kQuadVertex = "#version 300 es\nin highp vec2 position;\nout highp vec2 uv;\n"
                                    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
constexpr const char* kQuadFragment = "#version 300 es\nprecision mediump float;\nuniform sampler2D source;\n"
                                      "in highp vec2 uv;\nlayout(location = 0) out vec4 color;\n"
                                      "void main() { color = texture(source, uv); }\n";

// Reference: the source drawn by hand into the same destination. As a person
// writing the loop would, the timed frames set target, program, texture,
// vertex layout and states once and then only draw.
void BM_HandQuadBlitGLES(benchmark::State& state)
{
    BlitGLESWorld* world = PrepareBlitWorld(state);
    if (world == nullptr)
        return;
    GfxDeviceGLES& device = *world->bench.gles;
    GLApi& api = device.GetApi();
    // The engine's picture first, to hold the hand draw to it.
    world->ClearDestination();
    ImageFilters::Blit(*GetSharedPassContext(), world->source, world->destination);
    const uint32_t engine = world->CentrePixel();
    world->ClearDestination();

    const uint32_t program = UseTestProgram(device, kQuadVertex, kQuadFragment);
    if (program == 0)
    {
        state.SkipWithError("the quad program did not link");
        return;
    }
    const GLuint textureName = device.GetTextureName(world->source->GetTextureID());
    const GLint sampler = api.glGetUniformLocation(program, "source");
    const GLint position = api.glGetAttribLocation(program, "position");
    GLuint vertexArray = 0, vertexBuffer = 0;
    api.glGenVertexArrays(1, &vertexArray);
    api.glGenBuffers(1, &vertexBuffer);
    api.glBindVertexArray(vertexArray);
    api.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    api.glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    // The destination's framebuffer as the device binds it, bound by hand on
    // every draw.
    RenderTexture::SetActive(world->destination);
    device.GetFramebuffers().PrepareRenderPass();
    GLint framebuffer = 0;
    api.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    auto setUp = [&]
    {
        api.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(framebuffer));
        api.glViewport(0, 0, kBlitSide, kBlitSide);
        api.glUseProgram(program);
        api.glUniform1i(sampler, 0);
        api.glActiveTexture(GL_TEXTURE0);
        api.glBindTexture(GL_TEXTURE_2D, textureName);
        api.glDisable(GL_DEPTH_TEST);
        api.glDisable(GL_CULL_FACE);
        api.glDisable(GL_BLEND);
        api.glDisable(GL_SCISSOR_TEST);
        api.glDisable(GL_STENCIL_TEST);
        api.glDisable(GL_RASTERIZER_DISCARD);
        api.glBindVertexArray(vertexArray);
        api.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        api.glEnableVertexAttribArray(GLuint(position));
        api.glVertexAttribPointer(GLuint(position), 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    };
    auto draw = [&] { api.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); };
    setUp();
    draw();
    world->bench.FinishGL();
    device.InvalidateState();
    const uint32_t hand = world->CentrePixel();
    if (hand != engine || engine == 0)
        state.SkipWithError(("the hand draw gives " + std::to_string(hand) + ", the engine's blit " +
                             std::to_string(engine))
                                .c_str());
    else
    {
        // Cleared first, so the pixel read afterwards is the loop's own.
        world->ClearDestination();
        device.GetFramebuffers().PrepareRenderPass();
        setUp();
        // The same frame calls as the engine's row.
        for (auto _ : state)
            world->bench.PlayerFrame(draw);
        state.SetItemsProcessed(state.iterations());
        device.InvalidateState();
        if (world->CentrePixel() != engine)
            state.SkipWithError("the timed hand draws did not reach the destination");
    }
    api.glBindVertexArray(0);
    api.glDeleteVertexArrays(1, &vertexArray);
    api.glDeleteBuffers(1, &vertexBuffer);
    api.glDeleteProgram(program);
    // The device's cached GL state no longer holds.
    device.InvalidateState();
}
BENCHMARK(BM_HandQuadBlitGLES)->UseRealTime();
// bench-target: BM_BlitCopyGLES >= 0.7x BM_HandQuadBlitGLES
} // namespace

int main(int argc, char** argv)
{
    StartObjectModel(
        {{NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr},
         {Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr},
         {ScriptMapper::kClassID, &ScriptMapper::RegisterClass, nullptr, nullptr},
         {Material::kClassID, &Material::RegisterClass, &Material::InitializeClass, &Material::CleanupClass},
         {Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, &Texture::CleanupClass},
         {RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
          &RenderTexture::CleanupClass},
         {TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr},
         {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
         {Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr}});
    const bool ran = RunBenchmarks(argc, argv);
    GetBlitWorld().Reset();
    StopObjectModel();
    return ran ? 0 : 1;
}
