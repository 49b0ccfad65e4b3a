// The node-building and geometry parts of drawing sprites, for 1,000 and
// 10,000 sprites, each beside a single-threaded reference in the same run:
// - the render nodes of sprite renderers built by the job filler on the job
//   system and released again, against a loop running the same fill steps
//   for every renderer on the calling thread;
// - one batched draw of four-vertex sprite nodes through DrawSpriteNodeBatch
//   (geometry jobs of 64 sprites into a dynamic vertex buffer in CPU memory),
//   against a loop that transforms the same quads with
//   Matrix4x4f::MultiplyPoint3 and writes the same vertices (position,
//   colour, uv) and raised indices into one buffer.
// - the whole frame on the GL device (Mesa's llvmpipe): a camera culls the
//   sprite renderers, builds their nodes through jobs and draws them in
//   batches with the built-in sprite shader into a 128 x 128 target, and the
//   rasteriser finishes; against a hand-written GLES loop in the same context
//   drawing the same quads into the same target with the same texture,
//   shader code and render state (vertices transformed on the CPU into one
//   buffer, one glBufferSubData and one glDrawElements per frame, then
//   glFinish).
// Sprites per second are reported as items; "spritesIn16.7ms" is how many
// sprites a 60 Hz frame would hold at the measured rate. The repetitions of
// the benchmarks take turns in random order unless the command line sets
// --benchmark_enable_random_interleaving itself.

#include "Benchmarks/CpuChunkVBO.h"
#include "Benchmarks/GLESCameraBenchmarkSupport.h"
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/InterleavedRepetitions.h"
#include "Benchmarks/SpriteGLESWorld.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Meshes/SpriteRenderData.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t kVertexStride = 24; // position, colour, uv

class SpriteBenchDevice : public FakeThreadableDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override { return new CpuChunkVBO(); }
    // The fake's call log would grow with every draw.
    void SetWorldMatrix(const Matrix4x4f& matrix) override { GfxDevice::SetWorldMatrix(matrix); }
};

struct SpriteScene
{
    explicit SpriteScene(uint32_t count) : queue(kMemTempJobAlloc), nodeData(count)
    {
        const Vector3f corners[4] = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(-0.5f, 0.5f, 0),
                                     Vector3f(0.5f, 0.5f, 0)};
        for (const Vector3f& corner : corners)
        {
            SpriteVertex vertex;
            vertex.pos = corner;
            vertex.uv = Vector2f(corner.x + 0.5f, corner.y + 0.5f);
            geometry.vertices.push_back(vertex);
        }
        for (uint16_t index : {0, 2, 1, 1, 2, 3})
            geometry.indices.push_back(index);
        queue.GetNodeArray().resize_uninitialized(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            nodeData[i] = SpriteNodeData{&geometry, 0, 0, ColorRGBA(1, 0.5f, 0.25f, 1)};
            RenderNode& node = queue.GetNode(i);
            std::memset(static_cast<void*>(&node), 0, sizeof node);
            node.worldMatrix.SetIdentity();
            node.worldMatrix.Get(0, 3) = float(i % 100);
            node.worldMatrix.Get(1, 3) = float(i / 100);
            node.customData = &nodeData[i];
            instances.push_back({i, 0});
        }
        queue.SetNodeCounts(count, 0);
        channels.Bind(kVertexChannelPosition, 0);
        channels.Bind(kVertexChannelColor, 1);
        channels.Bind(kVertexChannelTexCoord0, 2);
    }
    ~SpriteScene()
    {
        // The nodes hold no references: nothing to release.
        queue.SetNodeCounts(0, 0);
    }

    SharedSpriteRenderData geometry;
    RenderNodeQueue queue;
    std::vector<SpriteNodeData> nodeData;
    std::vector<BatchInstance> instances;
    ShaderChannelBindings channels;
};

void BM_SpriteBatchDraw(benchmark::State& state)
{
    SpriteBenchDevice device;
    SetGfxDevice(&device);
    SpriteScene scene(uint32_t(state.range(0)));
    BatchDrawRequest request{};
    request.instances = scene.instances.data();
    request.count = uint32_t(scene.instances.size());
    auto& vbo = static_cast<CpuChunkVBO&>(device.GetDynamicVBO());
    const uint64_t drawsBefore = vbo.DrawnChunks();
    for (auto _ : state)
        DrawSpriteNodeBatch(scene.queue, request, &scene.channels);
    if (vbo.DrawnChunks() == drawsBefore)
        state.SkipWithError("the batches drew no chunk");
    SetGfxDevice(nullptr);
    state.counters["workers"] = GetJobWorkerCount();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpriteBatchDraw)->Arg(1000)->Arg(10000)->UseRealTime();

void BM_SpriteReferenceLoop(benchmark::State& state)
{
    SpriteScene scene(uint32_t(state.range(0)));
    const uint32_t count = uint32_t(state.range(0));
    std::vector<uint8_t> vertices(size_t(count) * 4 * kVertexStride);
    std::vector<uint16_t> indices(size_t(count) * 6);
    const ColorRGBA32 color = SpriteVertexColor(ColorRGBA(1, 0.5f, 0.25f, 1), false);
    for (auto _ : state)
    {
        uint8_t* out = vertices.data();
        uint16_t* outIndices = indices.data();
        uint32_t base = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            const Matrix4x4f& world = scene.queue.GetNode(i).worldMatrix;
            for (const SpriteVertex& vertex : scene.geometry.vertices)
            {
                const Vector3f position = world.MultiplyPoint3(vertex.pos);
                std::memcpy(out, &position, 12);
                std::memcpy(out + 12, &color, 4);
                std::memcpy(out + 16, &vertex.uv, 8);
                out += kVertexStride;
            }
            for (uint16_t index : scene.geometry.indices)
                *outIndices++ = uint16_t(index + base);
            // The draws restart their indices below 32768 vertices, as the engine's do.
            base = base + 4 >= 32768 ? 0 : base + 4;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpriteReferenceLoop)->Arg(1000)->Arg(10000)->UseRealTime();

// Detached sprite renderers showing one sprite, one material slot, bounds up
// to date: what the job filler fills without deferring.
struct SpriteRendererSet
{
    explicit SpriteRendererSet(uint32_t count) : queue(kMemTempJobAlloc)
    {
        SetGfxDevice(&device);
        texture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
        texture->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1, 0);
        texture->AwakeAfterLoad(4);
        sprite = Sprite::Create(texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 100.0f, 0, kSpriteMeshTypeFullRect,
                                Vector4f(0, 0, 0, 0), nullptr);
        for (uint32_t i = 0; i < count; ++i)
        {
            auto* renderer = static_cast<SpriteRenderer*>(Object::Produce(SpriteRenderer::kClassID));
            renderer->SetMaterialCount(1);
            renderer->SetSprite(sprite->GetInstanceID());
            renderer->RefreshBoundsIfDirty();
            renderers.push_back(renderer);
            nodes.push_back({renderer, 0, -1, 0, 0, 0, 0, 0, 0});
            bounds.push_back(AABB());
            indices.push_back(i);
        }
        arrays[kVisibleDynamic] = {bounds.data(), nodes.data(), count};
        lists[kVisibleDynamic] = {indices.data(), count, count};
    }
    ~SpriteRendererSet()
    {
        queue.Cleanup();
        for (SpriteRenderer* renderer : renderers)
            DestroySingleObject(renderer);
        DestroySingleObject(sprite);
        DestroySingleObject(texture);
        SetGfxDevice(nullptr);
    }

    SpriteBenchDevice device;
    Texture2D* texture = nullptr;
    Sprite* sprite = nullptr;
    std::vector<SpriteRenderer*> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<uint32_t> indices;
    SceneNodeArray arrays[kVisibleListCount] = {};
    IndexList lists[kVisibleListCount] = {};
    RenderNodeQueue queue;
};

void BM_SpriteNodeBuild(benchmark::State& state)
{
    SpriteRendererSet set(uint32_t(state.range(0)));
    RegisterRenderNodeHooks(kRendererSprite, &AddSpriteRenderNodes, &AddSpriteRenderNodesThreaded, nullptr, nullptr);
    size_t built = 0;
    for (auto _ : state)
    {
        FinishRenderNodeJobs(ScheduleRenderNodeJobs(set.queue, set.arrays, set.lists, nullptr, 0));
        built = set.queue.GetNodeCount();
        benchmark::DoNotOptimize(std::as_const(built));
        set.queue.Cleanup();
        // The queue is reused: its node memory goes back as a frame's would.
        set.queue.GetPageAllocator().ReleaseAll();
    }
    ClearRenderNodeHooks();
    if (built != size_t(state.range(0)))
        state.SkipWithError("the jobs built another number of nodes than there are renderers");
    state.counters["workers"] = GetJobWorkerCount();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpriteNodeBuild)->Arg(1000)->Arg(10000)->UseRealTime();

void BM_SpriteNodeFillLoop(benchmark::State& state)
{
    SpriteRendererSet set(uint32_t(state.range(0)));
    const uint32_t count = uint32_t(state.range(0));
    for (auto _ : state)
    {
        set.queue.GetNodeArray().resize_uninitialized(count);
        {
            PerThreadPageAllocator scratch(set.queue.GetPageAllocator());
            for (uint32_t i = 0; i < count; ++i)
            {
                SpriteRenderer& renderer = *set.renderers[i];
                RenderNode& node = set.queue.GetNode(i);
                FillRenderNodeTransformData(renderer, node, 0.0f);
                RenderNode::ClearProbeUsage(node);
                FillRenderNodeMaterialsThreaded(renderer, scratch, node);
                renderer.FillRenderNodeSpriteData(scratch, node);
            }
        }
        set.queue.SetNodeCounts(count, 0);
        benchmark::DoNotOptimize(set.queue.GetNodeCount());
        set.queue.Cleanup();
        set.queue.GetPageAllocator().ReleaseAll();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpriteNodeFillLoop)->Arg(1000)->Arg(10000)->UseRealTime();

// The engine's frame: the camera's whole render, then the rasteriser's.
void BM_SpriteFrameGLES(benchmark::State& state)
{
    SpriteGLESWorld* world = PrepareGLESWorld(state);
    if (world == nullptr)
        return;
    GfxDevice& device = *world->bench.gles;
    for (auto _ : state)
    {
        device.GetFrameStats().ClearFrame();
        world->RenderEngineFrame();
    }
    // A frame that draws nothing takes no time: such a figure is no frame.
    if (device.GetFrameStats().draw.drawCalls <= 0)
        state.SkipWithError("the engine's frame drew nothing");
    state.counters["drawCalls"] = device.GetFrameStats().draw.drawCalls;
    state.counters["workers"] = GetJobWorkerCount();
    SetFrameCounters(state, uint32_t(state.range(0)));
}
BENCHMARK(BM_SpriteFrameGLES)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sprite shader's GLES 3 code, one stage of it.
std::string SpriteShaderStage(const char* stage)
{
    std::ifstream in(tools::BuiltinShaderSourceFolder() + "/../Code/textured-gles3.glsl", std::ios::binary);
    const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string open = std::string("#ifdef ") + stage + "\n";
    const size_t begin = code.find(open);
    if (begin == std::string::npos)
        return {};
    const size_t end = code.find("#endif", begin);
    return code.substr(begin + open.size(), end == std::string::npos ? std::string::npos : end - begin - open.size());
}

// What the hand-written loop draws with: the sprite shader's code linked
// into a program of its own, one vertex buffer of every sprite's four
// vertices (position, colour, uv) and one index buffer, bound in a vertex
// array of its own.
struct HandSpriteDraw
{
    explicit HandSpriteDraw(SpriteGLESWorld& world) : api(world.bench.gles->GetApi())
    {
        const std::string vertexCode = SpriteShaderStage("VERTEX");
        const std::string fragmentCode = SpriteShaderStage("FRAGMENT");
        program = Link(vertexCode.c_str(), fragmentCode.c_str());
        if (program == 0)
            return;
        mvp = api.glGetUniformLocation(program, "glstate_matrix_mvp");
        tint = api.glGetUniformLocation(program, "_Color");
        sampler = api.glGetUniformLocation(program, "_MainTex");
        for (const VertexAttribute& a : kAttributes)
            attributeLocations[&a - kAttributes] = api.glGetAttribLocation(program, a.name);
        textureName = world.bench.gles->GetTextureName(world.texture->GetTextureID());
        api.glGenVertexArrays(1, &vertexArray);
        api.glGenBuffers(1, &vertexBuffer);
        api.glGenBuffers(1, &indexBuffer);
    }
    ~HandSpriteDraw()
    {
        api.glBindVertexArray(0);
        api.glDeleteVertexArrays(1, &vertexArray);
        api.glDeleteBuffers(1, &vertexBuffer);
        api.glDeleteBuffers(1, &indexBuffer);
        api.glDeleteProgram(program);
    }

    GLuint Link(const char* vertexCode, const char* fragmentCode)
    {
        const GLuint stages[2] = {Compile(GL_VERTEX_SHADER, vertexCode), Compile(GL_FRAGMENT_SHADER, fragmentCode)};
        const GLuint linked = api.glCreateProgram();
        for (GLuint stage : stages)
        {
            api.glAttachShader(linked, stage);
            api.glDeleteShader(stage);
        }
        api.glLinkProgram(linked);
        GLint ok = 0;
        api.glGetProgramiv(linked, GL_LINK_STATUS, &ok);
        if (ok != 0)
            return linked;
        api.glDeleteProgram(linked);
        return 0;
    }
    GLuint Compile(GLenum type, const char* code)
    {
        const GLuint stage = api.glCreateShader(type);
        api.glShaderSource(stage, 1, &code, nullptr);
        api.glCompileShader(stage);
        return stage;
    }

    // Room for count sprites, their indices written once.
    void Reserve(uint32_t count)
    {
        // The device's own vertex array and buffer stay bound for its draws.
        GLint deviceArray = 0;
        GLint deviceBuffer = 0;
        api.glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &deviceArray);
        api.glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &deviceBuffer);
        api.glBindVertexArray(vertexArray);
        api.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        api.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count) * 4 * kVertexStride, nullptr, GL_DYNAMIC_DRAW);
        std::vector<uint16_t> indices;
        for (uint32_t i = 0; i < count; ++i)
            for (uint16_t index : {0, 2, 1, 1, 2, 3})
                indices.push_back(uint16_t(i * 4 + index));
        api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        api.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
        vertices.resize(size_t(count) * 4 * kVertexStride);
        api.glBindVertexArray(GLuint(deviceArray));
        api.glBindBuffer(GL_ARRAY_BUFFER, GLuint(deviceBuffer));
    }

    // The target's framebuffer and the vertex layout, set on every frame so
    // that nothing the device did in between can leave others.
    void BindVertices()
    {
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        api.glBindVertexArray(vertexArray);
        api.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        for (const VertexAttribute& a : kAttributes)
        {
            const GLint location = attributeLocations[&a - kAttributes];
            if (location < 0)
                continue;
            api.glEnableVertexAttribArray(GLuint(location));
            api.glVertexAttribPointer(GLuint(location), a.size, a.type, a.normalized, kVertexStride,
                                      reinterpret_cast<const void*>(a.offset));
        }
    }

    struct VertexAttribute
    {
        const char* name;
        GLint size;
        GLenum type;
        GLboolean normalized;
        uintptr_t offset;
    };
    static constexpr VertexAttribute kAttributes[3] = {{"in_POSITION0", 3, GL_FLOAT, GL_FALSE, 0},
                                                       {"in_COLOR0", 4, GL_UNSIGNED_BYTE, GL_TRUE, 12},
                                                       {"in_TEXCOORD0", 2, GL_FLOAT, GL_FALSE, 16}};

    GLApi& api;
    GLuint program = 0;
    GLint attributeLocations[3] = {-1, -1, -1};
    GLint mvp = -1;
    GLint tint = -1;
    GLint sampler = -1;
    GLuint textureName = 0;
    // The engine's framebuffer of the frame's target.
    GLuint framebuffer = 0;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    std::vector<uint8_t> vertices;
};

// Reference: the same renderers' quads drawn by hand into the same target.
void BM_SpriteHandLoopGLES(benchmark::State& state)
{
    SpriteGLESWorld* prepared = PrepareGLESWorld(state);
    if (prepared == nullptr)
        return;
    SpriteGLESWorld& world = *prepared;
    const uint32_t count = uint32_t(state.range(0));
    HandSpriteDraw draw(world);
    if (draw.program == 0)
    {
        state.SkipWithError("the sprite shader's code did not link");
        return;
    }
    draw.Reserve(count);
    // The quads in the sprite's own space and the renderers' matrices, read
    // once as the engine's nodes hold them.
    const SharedSpriteRenderData& geometry = world.sprite->GetRenderData().GetSharedData();
    std::vector<Matrix4x4f> worlds;
    for (GameObject* object : world.objects)
        worlds.push_back(object->QueryTransform()->GetLocalToWorldMatrix());
    const ColorRGBA32 white(255, 255, 255, 255);
    GLApi& api = draw.api;
    const Matrix4x4f& clip = world.camera->GetWorldToClipMatrix();
    auto drawFrame = [&]
    {
        uint8_t* out = draw.vertices.data();
        for (const Matrix4x4f& matrix : worlds)
            for (const SpriteVertex& vertex : geometry.vertices)
            {
                const Vector3f position = matrix.MultiplyPoint3(vertex.pos);
                std::memcpy(out, &position, 12);
                std::memcpy(out + 12, &white, 4);
                std::memcpy(out + 16, &vertex.uv, 8);
                out += kVertexStride;
            }
        draw.BindVertices();
        api.glViewport(0, 0, kFrameSide, kFrameSide);
        api.glClearColor(0, 0, 0, 1);
        api.glDepthMask(GL_TRUE);
        api.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        api.glUseProgram(draw.program);
        api.glUniformMatrix4fv(draw.mvp, 1, GL_FALSE, clip.GetPtr());
        const float tint[4] = {1, 1, 1, 1};
        api.glUniform4fv(draw.tint, 1, tint);
        api.glUniform1i(draw.sampler, 0);
        api.glActiveTexture(GL_TEXTURE0);
        api.glBindTexture(GL_TEXTURE_2D, draw.textureName);
        // The sprite shader's state: depth tested, not written; no culling.
        api.glEnable(GL_DEPTH_TEST);
        api.glDepthFunc(GL_LEQUAL);
        api.glDepthMask(GL_FALSE);
        api.glDisable(GL_CULL_FACE);
        api.glEnable(GL_BLEND);
        api.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        api.glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(draw.vertices.size()), draw.vertices.data());
        api.glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_SHORT, nullptr);
        world.bench.FinishGL();
    };

    // The loop must draw the engine's picture: within the pixel tests'
    // tolerance (2 a channel, at most 0.5 % of pixels).
    world.RenderEngineFrame();
    const std::vector<uint8_t> engineFrame = world.ReadFrame();
    // The device binds a target's framebuffer lazily, at its next clear,
    // draw or read. A clear through it binds the target's, whose name the
    // loop binds itself from then on; its colour, in neither frame, shows a
    // loop that drew elsewhere.
    RenderTexture::SetActive(world.target);
    const float marker[4] = {1, 0, 1, 1};
    world.bench.gles->Clear(kGfxClearColor, marker, 1.0f, 0);
    GLint framebuffer = 0;
    api.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    draw.framebuffer = GLuint(framebuffer);
    world.bench.gles->InvalidateState();
    drawFrame();
    // The device learns the binding the loop left.
    world.bench.gles->InvalidateState();
    const std::vector<uint8_t> handFrame = world.ReadFrame();
    world.bench.gles->InvalidateState();
    size_t different = 0;
    for (size_t i = 0; i + 4 <= engineFrame.size() && engineFrame.size() == handFrame.size(); i += 4)
        for (size_t c = 0; c < 4; ++c)
            if (std::abs(int(engineFrame[i + c]) - int(handFrame[i + c])) > 2)
            {
                ++different;
                break;
            }
    if (engineFrame.empty() || engineFrame.size() != handFrame.size() ||
        different * 200 > size_t(kFrameSide) * kFrameSide)
    {
        state.SkipWithError(
            ("the hand-written loop's frame differs from the engine's in " + std::to_string(different) + " pixels")
                .c_str());
        return;
    }

    RenderTexture::SetActive(world.target);
    for (auto _ : state)
        drawFrame();
    // The device's cached GL state no longer holds.
    world.bench.gles->InvalidateState();
    SetFrameCounters(state, count);
}
BENCHMARK(BM_SpriteHandLoopGLES)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
// bench-target: BM_SpriteFrameGLES/1000 >= 0.5x BM_SpriteHandLoopGLES/1000
// bench-target: BM_SpriteFrameGLES/10000 >= 0.8x BM_SpriteHandLoopGLES/10000
} // namespace

int main(int argc, char** argv)
{
    // The node and geometry benchmarks leave the materials' slots empty.
    StartSpriteObjectModel();
    CreateJobSystem();
    std::vector<char*> arguments = WithInterleavedRepetitions(argc, argv);
    const bool ran = RunBenchmarks(int(arguments.size()) - 1, arguments.data());
    DestroyJobSystem();
    GetGLESWorld().Reset();
    StopObjectModel();
    return ran ? 0 : 1;
}
