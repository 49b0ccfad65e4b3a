// On the GL device (Mesa): one BloomEffect frame (high quality, 2 blur
// passes, streaks) on a 256 x 256 source through the script side with the
// effect's own shaders, beside one plain Graphics.Blit copy of the same
// source in the same run. No target: both are bound by the rasteriser on
// llvmpipe, so the ratio is reported. Each frame runs as the player's does
// and waits for the rasteriser; the first frame, which builds the materials
// and programs, is not timed.
#include "Benchmarks/GLESCameraBenchmarkSupport.h"
#include "Benchmarks/BloomBenchSupport.h"
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Game/ImageEffects/BloomEffects.h"
#include "Game/ImageEffects/ImageEffectsRegistration.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Rendering/Graphics.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>
#include <string>

namespace
{
// Side in pixels of both the source and the destination. The constructor splits it in half to lay
// out four blocks, so it has to stay even for them to cover the source: 256 gives blocks of 128.
constexpr int32_t kBloomSide = 256;
constexpr char kEffectGLESBenchImage[] = "ImageEffectGLESBenchmarks.dll";
const srt::ImageRegistration kEffectGLESBenchRegistrations[] = {&kvfx::RegisterImageEffectTypes};

// Reads a shader's source folder and makes a Shader object from it. A folder that can't be read is
// reported on stderr and gives null, which the caller stores as it is; Ready() later turns that
// null into a skipped benchmark.
Shader* ShaderFromFolder(const std::string& folder)
{
    tools::ShaderAsset asset;
    std::string error;
    if (!tools::ReadShaderSource(folder, tools::ShaderCodeForm::kBlob, asset, error))
    {
        std::fprintf(stderr, "%s: %s\n", folder.c_str(), error.c_str());
        return nullptr;
    }
    return ProduceShaderFromAsset(asset);
}

// The cast is unchecked, so T has to be the script class that matches the object's native class,
// as KavelEngine::Shader does for a Shader.
template <class T> T* WrapperOf(Object* object)
{
    return reinterpret_cast<T*>(GetOrCreateScriptingWrapper(object));
}

// The device, the engine's copy shader found by name, the bloom's four
// shaders, a source of coloured blocks and a destination of its size.
struct BloomGLESWorld
{
    BloomGLESWorld()
    {
        // Without a GL device nothing below is made. The pointers keep their null defaults, so
        // Ready() answers false, and the destructor leaves at the same test.
        if (bench.gles == nullptr)
            return;
        CreateTemporaryRenderTexturePool();
        blitCopy = ShaderFromFolder(tools::BuiltinShaderSourceFolder() + "/BlitCopy");
        mapper = static_cast<ScriptMapper*>(GLESCameraBench::ProduceReset(ScriptMapper::kClassID));
        if (blitCopy != nullptr)
            mapper->m_Shaders.m_ObjectToName[PPtr<Shader>(blitCopy)] = "Hidden/BlitCopy";
        // The entry above is written straight into the map, so the name index is rebuilt
        // afterwards for a lookup of "Hidden/BlitCopy" to find it.
        mapper->m_Shaders.RebuildNameIndex();
        SetManagerInContext(ManagerContext::kScriptMapper, mapper);
        // The order matters: shaders[i] becomes wrappers[i], and MakeBenchBloom takes the four by
        // position. Swapping two names here would hand the effect the wrong shader without a
        // compile error, as all four have one type.
        const char* const names[4] = {"BloomBlend", "BloomFlare", "BloomBlur", "BloomBright"};
        for (int i = 0; i < 4; ++i)
            shaders[i] = ShaderFromFolder(std::string(KAVEL_EFFECT_SHADERS) + "/" + names[i]);
        source = MakeTarget();
        destination = MakeTarget();
        // Checked before the textures are drawn to or anything is wrapped, since either could be
        // null here. Leaving now keeps bloom null and the handles at their default, and the
        // destructor copes with both.
        if (!Ready())
            return;
        // Four blocks, one bright enough to bloom.
        const float colours[4][4] = {{1, 1, 1, 1}, {0.2f, 0.4f, 0.8f, 1}, {0.9f, 0.1f, 0.1f, 1}, {0, 0, 0, 1}};
        // The clears below go to the active target, so the source has to be made active first.
        RenderTexture::SetActive(source);
        for (int i = 0; i < 4; ++i)
        {
            const int32_t half = kBloomSide / 2;
            // The column is i % 2 and the row i / 2, so i = 0 fills (0, 0) to (128, 128) with
            // white and i = 3 starts at (128, 128) with black. RunFrames reads pixel (8, 8), which
            // relies on the white block being first.
            bench.gles->SetScissorRect(RectInt{(i % 2) * half, (i / 2) * half, half, half});
            bench.gles->Clear(kGfxClearColor, colours[i], 1.0f, 0);
        }
        // Left on, the scissor would hold later drawing to the last block's rectangle.
        bench.gles->DisableScissor();

        KavelEngine::Shader* const wrappers[4] = {
            WrapperOf<KavelEngine::Shader>(shaders[0]), WrapperOf<KavelEngine::Shader>(shaders[1]),
            WrapperOf<KavelEngine::Shader>(shaders[2]), WrapperOf<KavelEngine::Shader>(shaders[3])};
        bloom = MakeBenchBloom(wrappers);
        // The handles keep the script objects alive between frames, as this world otherwise holds
        // them only by raw pointers.
        handles[0] = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(bloom));
        sourceWrapper = WrapperOf<KavelEngine::RenderTexture>(source);
        destinationWrapper = WrapperOf<KavelEngine::RenderTexture>(destination);
        handles[1] = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(sourceWrapper));
        handles[2] = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(destinationWrapper));
    }
    ~BloomGLESWorld()
    {
        if (bench.gles == nullptr)
            return;
        // A handle still at its default was never taken, which happens when the constructor left
        // at the Ready() test.
        for (ScriptingGCHandle handle : handles)
            if (handle != ScriptingGCHandle{})
                ScriptingGCHandleFree(handle);
        // Rendering ends before the pool, materials, textures and shaders that frames draw with
        // are destroyed.
        bench.StopRendering();
        DestroyTemporaryRenderTexturePool();
        // The frames create materials that this world has no pointers to, so they are found by
        // class. The ids are gathered first and each is looked up again just before its
        // destruction, so one that has gone meanwhile is passed over.
        dynamic_array<InstanceID> materials(kMemTempAlloc);
        Object::FindInstanceIDsOfType(Material::kClassID, materials);
        for (InstanceID id : materials)
            if (Object* object = Object::FindInIDMap(id))
                DestroySingleObject(object);
        // Taken out of the context before it is destroyed below, so the context never points at a
        // dead mapper.
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
        for (Object* object : std::initializer_list<Object*>{destination, source, mapper, blitCopy, shaders[0],
                                                             shaders[1], shaders[2], shaders[3]})
            if (object != nullptr)
                DestroySingleObject(object);
    }
    // Gives a colour-only texture of the benchmark's size. The size and depth format are set
    // before Create(), which builds from them. If that fails the texture is destroyed here, so the
    // caller has only a null to deal with.
    RenderTexture* MakeTarget()
    {
        auto* texture = static_cast<RenderTexture*>(GLESCameraBench::ProduceReset(RenderTexture::kClassID));
        texture->SetWidth(kBloomSide);
        texture->SetHeight(kBloomSide);
        texture->SetDepthFormat(kRTDepthNone);
        if (texture->Create())
            return texture;
        DestroySingleObject(texture);
        return nullptr;
    }
    bool Ready() const
    {
        for (Shader* shader : shaders)
            if (shader == nullptr || !shader->IsSupported())
                return false;
        return blitCopy != nullptr && blitCopy->IsSupported() && source != nullptr && destination != nullptr;
    }

    // First made, last gone.
    GLESCameraBench bench;
    Shader* blitCopy = nullptr;
    Shader* shaders[4] = {};
    ScriptMapper* mapper = nullptr;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
    kvfx::BloomEffect* bloom = nullptr;
    KavelEngine::RenderTexture* sourceWrapper = nullptr;
    KavelEngine::RenderTexture* destinationWrapper = nullptr;
    // In order: the effect, the source wrapper, the destination wrapper.
    ScriptingGCHandle handles[3] = {};
};
// Shared by both benchmarks, so they draw from the same source on the same device. main resets it
// while the object model still runs, because its destructor destroys engine objects.
LazyFixture<BloomGLESWorld> g_BloomGLESWorld;

// Returns null once the state is marked as skipped; the callers then run no frames.
BloomGLESWorld* PrepareBloomWorld(benchmark::State& state)
{
    BloomGLESWorld& world = g_BloomGLESWorld.Get();
    if (!world.Ready())
    {
        state.SkipWithError("no GLES 3 context, or a bloom or copy shader did not build");
        return nullptr;
    }
    // The destination is shared, so it is cleared for the pixel test in RunFrames to judge this
    // run's frames and not an image left by the other benchmark.
    world.bench.ClearTarget(world.destination);
    return &world;
}

// Frames through the script side, each checked for a raise; afterwards the
// pool holds what it held and the destination was drawn.
template <class F> void RunFrames(benchmark::State& state, BloomGLESWorld& world, F frame)
{
    // Taken before the first frame and compared after the last: a higher count means that a frame
    // took a temporary texture and did not give it back.
    const uint64_t inUse = GetTemporaryRenderTexturePool()->GetInUseCount();
    bool warm = false;
    for (auto _ : state)
    {
        try
        {
            // The first frame builds the effect's materials and the GL programs; it is not timed.
            if (!warm)
            {
                // The warm-up is an extra frame inside the first iteration, so that iteration
                // still times one full frame of its own.
                state.PauseTiming();
                world.bench.PlayerFrame(frame);
                state.ResumeTiming();
                warm = true;
            }
            world.bench.PlayerFrame(frame);
        }
        catch (const srt::ScriptException& e)
        {
            // The message names the script exception's class and text. Returning leaves the loop
            // at once, as the benchmark library asks after a skip, and passes over the checks
            // below.
            state.SkipWithError(("the frame raised " + srt::ClassGetFullName(e.Get()->klass) + ": " +
                                 srt::ExceptionGetMessage(e.Get()))
                                    .c_str());
            return;
        }
    }
    // The white block's corner lies in the source's first quarter.
    if (GetTemporaryRenderTexturePool()->GetInUseCount() != inUse || (world.bench.ReadPixel(world.destination, 8, 8) >> 8) == 0)
        state.SkipWithError("the frame did not reach the destination or kept a temporary");
    state.SetItemsProcessed(state.iterations());
}

void BM_BloomFrameGLES(benchmark::State& state)
{
    if (BloomGLESWorld* world = PrepareBloomWorld(state))
        RunFrames(state, *world, [world] { world->bloom->OnRenderImage(world->sourceWrapper, world->destinationWrapper); });
}
// Wall time is measured because llvmpipe rasterises on threads of its own, whose work the calling
// thread's CPU time would miss.
BENCHMARK(BM_BloomFrameGLES)->UseRealTime();

void BM_BlitCopyFrameGLES(benchmark::State& state)
{
    if (BloomGLESWorld* world = PrepareBloomWorld(state))
        RunFrames(state, *world,
                  [world] { KavelEngine::Graphics::Blit(world->sourceWrapper, world->destinationWrapper); });
}
BENCHMARK(BM_BlitCopyFrameGLES)->UseRealTime();
// Reported, no target: BM_BloomFrameGLES against BM_BlitCopyFrameGLES.
} // namespace

int main(int argc, char** argv)
{
    StartObjectModel({
        {NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr},
        {Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr},
        {ScriptMapper::kClassID, &ScriptMapper::RegisterClass, nullptr, nullptr},
        {Material::kClassID, &Material::RegisterClass, &Material::InitializeClass, &Material::CleanupClass},
        {Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, &Texture::CleanupClass},
        {RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
         &RenderTexture::CleanupClass},
        {TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr},
        {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
        {Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr},
        {MonoScript::kClassID, &MonoScript::RegisterClass, nullptr, nullptr},
        {MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr},
    });
    // Both script images are declared before the runtime starts.
    kvapi::DeclareKavelEngineImage();
    srt::DeclareImage(kEffectGLESBenchImage, kEffectGLESBenchRegistrations, std::size(kEffectGLESBenchRegistrations));
    if (!ScriptingStart("Kavel Effects GLES Benchmark Domain"))
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    RegisterBindingList();
    // Finds the engine's script classes and the effects' as the player's script manager does; lives until the end.
    auto* scripts = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID));
    // The second name is the same constant that DeclareImage was given, so the two can't drift
    // apart. The names are set before AwakeAfterLoad.
    scripts->SetAssemblyNames({"KavelEngine.dll", kEffectGLESBenchImage});
    scripts->AwakeAfterLoad(0);
    InstallScriptingObjectHooks();
    // The result is kept so that the teardown runs whether or not the benchmarks did, and only
    // then becomes the exit code.
    const bool ran = RunBenchmarks(argc, argv);
    g_BloomGLESWorld.Reset();
    StopObjectModel();
    return ran ? 0 : 1;
}
