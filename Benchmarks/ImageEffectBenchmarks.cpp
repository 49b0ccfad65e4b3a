// The colour effects' frames through the script side beside the same engine
// calls made in C++ in the same run, on the recording device:
// - one GaussianBlur frame (PassCount 3) on a 256 x 256 source: two pool
//   temporaries, six direction writes by property name with a pass-0 blit
//   each, a plain copy into the destination and two releases, beside those
//   calls made directly (the name turned into its id on every write, as the
//   binding does). Reports the blits per frame.
// - LookupFilter3D.ConvertStripToVolume of a 1024 x 32 strip beside the
//   same engine operations in C++: the strip's texels read, the same index
//   remap, a 32^3 ARGB32 volume made, hidden, clamped, filled and applied.
// - one BloomEffect frame (high quality, 2 blur passes, streaks) on the same
//   source beside the same temporaries, clears, copies, property sets by
//   name and blits made directly.
// - the filmic grain's noise grid for a 1280 x 720 source (20 x 12 quads of
//   64 x 64 pixels, two random draws each) through GL immediate mode from
//   the script side, beside the same quads with the same draws from the
//   engine's generator emitted through the device's immediate-mode calls.
//   No target: the recording device's work per vertex call is a few
//   nanoseconds, so the ratio mostly measures the binding calls. Reports
//   the vertices per frame.
// - one DepthOfFieldEffect frame at half resolution on a 256 x 256 source,
//   the behaviour on a camera's game object: the compute bokeh path beside
//   the disc blur. No target: the bokeh path's cost per frame is reported
//   against the disc path's.
#include "Benchmarks/BloomBenchSupport.h"
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Game/ImageEffects/BloomEffects.h"
#include "Game/ImageEffects/BlurEffects.h"
#include "Game/ImageEffects/DepthOfFieldEffects.h"
#include "Game/ImageEffects/ImageEffectsRegistration.h"
#include "Game/ImageEffects/NoiseEffects.h"
#include "Runtime/Core/Math/GlobalRandom.h"
#include "Runtime/Scripting/RandomDraws.h"
#include "Game/ImageEffects/LookupFilters.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Textures/Texture/ClearAndBlitQuads.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/Textures/Texture/Texture3D.h"
#include "ScriptAPI/KavelEngineImage.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace
{
constexpr int32_t kEffectSide = 256;
// Each pass makes a horizontal and a vertical blit, so with the final copy a direct frame makes 3
// * 2 + 1 = 7 blits.
constexpr int32_t kEffectPasses = 3;
// The image name ties three places together: the declaration in main, the assembly names given to
// the script manager, and the MonoScript that AddBenchBehaviour makes. They share this constant so
// that the class lookup by image name agrees.
constexpr char kEffectBenchImage[] = "ImageEffectBenchmarks.dll";
const srt::ImageRegistration kEffectBenchRegistrations[] = {&kvfx::RegisterImageEffectTypes};

// The recording device, freeing the program variants it is handed back.
class EffectBenchDevice : public RecordingGfxDevice
{
public:
    void DestroySubProgram(Shadeform::SubProgram* subProgram) override { delete subProgram; }
};

// A pass whose programs the shader text names for the "gles3 " blocks.
std::string EffectBenchPass()
{
    // The keyword with its trailing space is spelled exactly as the platform keyword that
    // EffectBenchWorld puts into the caps; the two have to be changed together.
    return "Pass { Program \"vp\" { SubProgram \"gles3 \" { \"v\" } } Program \"fp\" { SubProgram \"gles3 \" { \"f\" "
           "} } }";
}

// Builds a shader with the given number of identical passes. The count matters because blits
// choose passes by index: a material blitted with pass 10 needs at least 11. The caller owns the
// returned object and destroys it.
Shader* EffectBenchShader(const std::string& name, int passes)
{
    std::string text = "Shader \"" + name + "\" { Properties { _MainTex (\"t\", 2D) = \"white\" {} } SubShader { ";
    for (int i = 0; i < passes; ++i)
        text += EffectBenchPass();
    text += " } }";
    auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID));
    shader->AssignScript(text);
    return shader;
}

// Makes a script object of type T and ties it to a native object. Nothing here keeps the wrapper
// alive: callers either take a GC handle on it or store it in a field of an object that has one.
template <class T> T* EffectBenchWrapper(Object* object)
{
    auto* wrapper = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    BindScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper), object);
    return wrapper;
}


// The shared ground of the image-effect benchmarks: caps, device, pass context, temporary pool,
// the copy shader, one source and one destination. The bloom, grain and depth of field worlds
// fetch it first in their constructors, and main tears it down last.
struct EffectBenchWorld
{
    EffectBenchWorld()
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        // The caps are set before the device, the shaders and the targets are made, so that all of
        // these are created under the same settings.
        caps.hasRenderTextures = true;
        caps.renderTextureNpotLevel = 2;
        caps.renderTextureFormatSupported[0] = true;
        caps.shaderPlatformKeywords[0] = "gles3 ";
        caps.shaderPlatformKeywordCount = 1;
        // Display-sized targets are made for real.
        savedMaxTargetSize = caps.maxRenderTextureSize;
        // Large enough for the 1280 x 720 grain targets. The previous limit is kept and put back
        // by the destructor.
        caps.maxRenderTextureSize = 4096;
        // Device, shader text builder, pass context and pool come up in this order before the
        // first shader is built from text; the destructor takes them down once the objects that
        // use them are gone.
        SetGfxDevice(&device);
        InstallShaderTextBuilder();
        CreateSharedPassContext();
        CreateTemporaryRenderTexturePool();
        blitCopy = EffectBenchShader("Hidden/BlitCopy", 1);
        mapper = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID));
        // The name map is written directly, so its index is rebuilt before the mapper goes into
        // the context; a lookup by name before that would not see the new entry.
        mapper->m_Shaders.m_ObjectToName[PPtr<Shader>(blitCopy)] = "Hidden/BlitCopy";
        mapper->m_Shaders.RebuildNameIndex();
        SetManagerInContext(ManagerContext::kScriptMapper, mapper);
        blurShader = EffectBenchShader("Hidden/Bench/GaussianBlur", 2);
        source = MakeTarget();
        destination = MakeTarget();
        // The direct blur's own native material, so that its property writes do not touch the one
        // used by the script effect. The destructor's sweep over all materials frees it.
        reference = Material::CreateMaterial(blurShader, 0);

        blur = static_cast<kvfx::GaussianBlur*>(srt::ObjectNew(srt::ClassOf<kvfx::GaussianBlur>()));
        // ObjectNew only allocates, so the constructor is called by hand, and before the fields
        // are set, so that it cannot overwrite them.
        blur->ctor();
        blur->PassCount = kEffectPasses;
        blur->EffectShader = EffectBenchWrapper<KavelEngine::Shader>(blurShader);
        // The pointers kept in this struct live in native memory, so the handles are what hold the
        // script objects between frames. The shader wrapper needs none of its own: the blur's
        // EffectShader field refers to it.
        blurHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(blur));
        sourceWrapper = EffectBenchWrapper<KavelEngine::RenderTexture>(source);
        sourceHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(sourceWrapper));
        destinationWrapper = EffectBenchWrapper<KavelEngine::RenderTexture>(destination);
        destinationHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(destinationWrapper));
    }
    ~EffectBenchWorld()
    {
        // The last frame may have left one of the targets active, and a target should not be
        // destroyed while it is the current one.
        RenderTexture::SetActive(nullptr);
        for (ScriptingGCHandle handle : {blurHandle, sourceHandle, destinationHandle})
            ScriptingGCHandleFree(handle);
        DestroyTemporaryRenderTexturePool();
        // Sweeps up all materials, not just the reference: the effects create their own, to which
        // this struct has no pointer, and BloomBenchWorld leaves its four here as well. This is
        // why main resets the other worlds first.
        dynamic_array<InstanceID> materials(kMemTempAlloc);
        Object::FindInstanceIDsOfType(Material::kClassID, materials);
        // The ids are collected first and looked up again one by one, so an object that went away
        // during the sweep is skipped instead of being destroyed twice.
        for (InstanceID id : materials)
            if (Object* object = Object::FindInIDMap(id))
                DestroySingleObject(object);
        // The mapper leaves the context before it is destroyed, so the context never points at a
        // dead object.
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
        for (Object* object : std::initializer_list<Object*>{destination, source, mapper, blurShader, blitCopy})
            DestroySingleObject(object);
        DestroySharedPassContext();
        SetShaderTextBuilder(nullptr);
        // The device goes after the objects, because destroying shaders hands their program
        // variants back to it for deletion.
        SetGfxDevice(nullptr);
        GetGraphicsCaps().maxRenderTextureSize = savedMaxTargetSize;
    }
    // Makes a 256 x 256 colour target without depth. The size and depth format are set between the
    // defaults and the awake call: the defaults would overwrite them if they came later, and awake
    // has to see the final values. The caller owns the texture.
    static RenderTexture* MakeTarget()
    {
        auto* texture = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        texture->ResetToDefaults();
        texture->SetWidth(kEffectSide);
        texture->SetHeight(kEffectSide);
        texture->SetDepthFormat(kRTDepthNone);
        texture->AwakeAfterLoad(4);
        return texture;
    }
    // The blits of the recording device's last frame: every draw begins with a pass set-up.
    int64_t CountSetPasses() const
    {
        int64_t count = 0;
        // rfind with position 0 can only match at the start, so this is a prefix test that does
        // not scan the rest of the string. Both an immediate-mode batch and a buffer draw count as
        // one.
        for (const std::string& call : device.calls)
            count += call.rfind("ImmediateBegin", 0) == 0 || call.rfind("DrawBuffers", 0) == 0 ? 1 : 0;
        return count;
    }

    EffectBenchDevice device;
    int32_t savedMaxTargetSize = 0;
    Shader* blitCopy = nullptr;
    Shader* blurShader = nullptr;
    ScriptMapper* mapper = nullptr;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
    Material* reference = nullptr;
    kvfx::GaussianBlur* blur = nullptr;
    KavelEngine::RenderTexture* sourceWrapper = nullptr;
    KavelEngine::RenderTexture* destinationWrapper = nullptr;
    ScriptingGCHandle blurHandle{};
    ScriptingGCHandle sourceHandle{};
    ScriptingGCHandle destinationHandle{};
};
// The worlds are global but are reset by hand in main, because their destructors destroy engine
// objects and must run while the object model is still up.
LazyFixture<EffectBenchWorld> g_EffectWorld;

// Frames leave the pool as they found it; the destination was drawn.
bool EffectFrameDidItsWork(EffectBenchWorld& world, uint64_t inUseBefore)
{
    // A temporary that was taken but not released leaves the in-use count above its starting
    // value, so a leak in any of the frames shows here, not just one in the last.
    return GetTemporaryRenderTexturePool()->GetInUseCount() == inUseBefore && world.destination->IsCreated();
}

// Frames through the script side: each one checked for a raise, the blits
// of the last one counted.
template <class F> void RunScriptFrames(benchmark::State& state, EffectBenchWorld& world, F frame)
{
    const uint64_t inUse = GetTemporaryRenderTexturePool()->GetInUseCount();
    int64_t blits = 0;
    for (auto _ : state)
    {
        world.device.calls.clear();
        // A script exception must not leave the benchmark function; it becomes a skip with the
        // exception's class and message. Returning at once also keeps the checks below from
        // replacing that message with a vaguer one.
        try
        {
            frame();
        }
        catch (const srt::ScriptException& e)
        {
            state.SkipWithError(("the frame raised " + srt::ClassGetFullName(e.Get()->klass) + ": " +
                                 srt::ExceptionGetMessage(e.Get()))
                                    .c_str());
            return;
        }

        // Counting happens inside the timed loop, and the direct frames do the same, so its cost
        // falls on both sides of the comparison.
        blits = world.CountSetPasses();
    }
    if (!EffectFrameDidItsWork(world, inUse) || blits == 0)
        state.SkipWithError("the frame did not draw its blits or kept a temporary");
    state.counters["blits/frame"] = double(blits);
}

void BM_GaussianBlurFrameThroughScript(benchmark::State& state)
{
    EffectBenchWorld& world = g_EffectWorld.Get();
    RunScriptFrames(state, world, [&] { world.blur->OnRenderImage(world.sourceWrapper, world.destinationWrapper); });
}
BENCHMARK(BM_GaussianBlurFrameThroughScript);

// The same engine calls, made directly: pool temporaries of the source's
// format, the direction set by name, the blits with pass 0, the copy and the
// releases.
void BM_GaussianBlurFrameDirect(benchmark::State& state)
{
    EffectBenchWorld& world = g_EffectWorld.Get();
    ShaderPassContext& context = *GetSharedPassContext();
    const uint64_t inUse = GetTemporaryRenderTexturePool()->GetInUseCount();
    int64_t blits = 0;
    for (auto _ : state)
    {
        world.device.calls.clear();
        const int32_t w = world.source->GetWidth(), h = world.source->GetHeight();
        const int32_t format = world.source->GetColorFormat();
        RenderTexture* a = GetTemporaryForScript(w, h, 0, format, 0, 1);
        RenderTexture* b = GetTemporaryForScript(w, h, 0, format, 0, 1);
        // One texel of offset along each axis, carried in the colour's first two components: 1 /
        // 256 = 0.00390625 for this source.
        const ColorRGBA horizontal(1.0f / float(w), 0, 0, 0), vertical(0, 1.0f / float(h), 0, 0);
        Texture* input = world.source;
        // The first pass goes from source to a to b, later ones from b to a to b. The source is
        // only read, and the result ends in b whatever the number of passes, as long as there is
        // at least one.
        for (int i = 0; i < kEffectPasses; ++i)
        {
            FastPropertyName direction;
            direction.Init("_Direction");
            world.reference->SetColor(direction, horizontal);
            ImageFilters::Blit(context, input, a, world.reference, 0, true, -1, Vector2f(1, 1), Vector2f(0, 0));
            direction.Init("_Direction");
            world.reference->SetColor(direction, vertical);
            ImageFilters::Blit(context, a, b, world.reference, 0, true, -1, Vector2f(1, 1), Vector2f(0, 0));
            input = b;
        }
        // Without a material this is the plain copy. It has to precede the release of b, after
        // which the pool may hand that texture out again.
        ImageFilters::Blit(context, b, world.destination);
        ReleaseTemporaryForScript(a);
        ReleaseTemporaryForScript(b);
        blits = world.CountSetPasses();
    }
    if (!EffectFrameDidItsWork(world, inUse) || blits == 0)
        state.SkipWithError("the frame did not draw its blits or kept a temporary");
    state.counters["blits/frame"] = double(blits);
}
BENCHMARK(BM_GaussianBlurFrameDirect);
// bench-target: BM_GaussianBlurFrameThroughScript <= 1.5x BM_GaussianBlurFrameDirect
} // namespace

namespace
{
// The bloom's four shaders and the effect itself, beside the reference's materials.
struct BloomBenchWorld
{
    BloomBenchWorld()
    {
        // Fetched only to make sure the base world exists: the shaders and materials below need
        // its device, shader text builder and caps.
        EffectBenchWorld& base = g_EffectWorld.Get();
        (void)base;
        // The order fixes the indices used elsewhere: materials 0, 2 and 3 are the direct frame's
        // blend, blur and bright. The pass counts cover the highest index it uses: blend pass 10
        // needs 11, blur pass 4 needs 5 and bright pass 1 needs 2.
        const struct
        {
            const char* name;
            int passes;
        } shaders[] = {{"Blend", 11}, {"Flare", 1}, {"Blur", 5}, {"Bright", 2}};
        for (int i = 0; i < 4; ++i)
        {
            made[i] = EffectBenchShader(std::string("Hidden/Bench/Bloom") + shaders[i].name, shaders[i].passes);
            materials[i] = Material::CreateMaterial(made[i], 0);
        }
        KavelEngine::Shader* const wrappers[4] = {
            EffectBenchWrapper<KavelEngine::Shader>(made[0]), EffectBenchWrapper<KavelEngine::Shader>(made[1]),
            EffectBenchWrapper<KavelEngine::Shader>(made[2]), EffectBenchWrapper<KavelEngine::Shader>(made[3])};
        // The wrappers go in with the same order as the shader table, so the effect and the direct
        // frame work with the same four shaders.
        bloom = MakeBenchBloom(wrappers);
        handle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(bloom));
    }
    // Frees the shaders but not the four materials, which the base world's sweep destroys later;
    // this world must therefore be reset before that one.
    ~BloomBenchWorld()
    {
        ScriptingGCHandleFree(handle);
        for (Shader* shader : made)
            DestroySingleObject(shader);
    }
    Shader* made[4] = {};
    Material* materials[4] = {};
    kvfx::BloomEffect* bloom = nullptr;
    ScriptingGCHandle handle{};
};
LazyFixture<BloomBenchWorld> g_BloomWorld;

void BM_BloomFrameThroughScript(benchmark::State& state)
{
    EffectBenchWorld& world = g_EffectWorld.Get();
    BloomBenchWorld& bloom = g_BloomWorld.Get();
    RunScriptFrames(state, world,
                    [&] { bloom.bloom->OnRenderImage(world.sourceWrapper, world.destinationWrapper); });
}
BENCHMARK(BM_BloomFrameThroughScript);

// The bloom frame's engine calls made directly, in the effect's order.
void BM_BloomFrameDirect(benchmark::State& state)
{
    EffectBenchWorld& world = g_EffectWorld.Get();
    BloomBenchWorld& bloomWorld = g_BloomWorld.Get();
    ShaderPassContext& context = *GetSharedPassContext();
    Material* blend = bloomWorld.materials[0];
    Material* blur = bloomWorld.materials[2];
    Material* bright = bloomWorld.materials[3];
    const uint64_t inUse = GetTemporaryRenderTexturePool()->GetInUseCount();
    int64_t blits = 0;
    // All temporaries of the direct frame share format 7 and have no depth, so two requests of
    // equal size can be met by the same pooled texture.
    auto take = [](int32_t w, int32_t h) { return GetTemporaryForScript(w, h, 0, 7, 0, 1); };
    // Writes four floats through SetColor, which serves here for any four-component property. The
    // name is turned into its id on each call, as part of the work being compared.
    auto vec = [](Material* m, const char* name, float x, float y, float z, float w)
    {
        FastPropertyName id;
        id.Init(name);
        m->SetColor(id, ColorRGBA(x, y, z, w));
    };
    auto num = [](Material* m, const char* name, float v)
    {
        FastPropertyName id;
        id.Init(name);
        m->SetFloat(id, v);
    };
    auto blit = [&](Texture* from, RenderTexture* to, Material* m, int32_t pass)
    { ImageFilters::Blit(context, from, to, m, pass, true, -1, Vector2f(1, 1), Vector2f(0, 0)); };
    // The clear acts on the active target, so the target is made active first. The colour is
    // opaque black, with alpha 1.
    auto clear = [&](RenderTexture* target)
    {
        RenderTexture::SetActive(target);
        ClearWithFallbackQuad(1, ColorRGBA(0, 0, 0, 1), 1.0f, 0, &context.m_Properties);
    };
    for (auto _ : state)
    {
        world.device.calls.clear();
        const int32_t w = world.source->GetWidth(), h = world.source->GetHeight();
        // For the 256 x 256 source the aspect is 1 and the step is 1 / 512 = 0.001953125, so
        // horizontal and vertical offsets come out equal.
        const float aspect = float(w) / float(h), step = 1.0f / 512.0f;
        // The quarter-size textures are 64 x 64 and the half-size one 128 x 128. Both a and the
        // texture in b are held to the end of the frame, while t and half go back to the pool as
        // soon as they have been read.
        RenderTexture* a = take(w / 4, h / 4);
        RenderTexture* half = take(w / 2, h / 2);
        blit(world.source, half, blend, 2);
        RenderTexture* t = take(w / 4, h / 4);
        blit(half, t, blend, 2);
        blit(t, a, blend, 6);
        ReleaseTemporaryForScript(t);
        ReleaseTemporaryForScript(half);
        RenderTexture* b = take(w / 4, h / 4);
        vec(bright, "_Threshold", 0.5f, 0.5f, 0.5f, 0.5f);
        blit(a, b, bright, 1);
        for (int i = 0; i < 2; ++i)
        {
            // The spread grows with the round: 2.5 in the first and 1.25 * 2.5 = 3.125 in the
            // second. Times the step, the first vertical offset is 2.5 / 512 = 0.0048828125.
            const float spread = (1.0f + float(i) * 0.25f) * 2.5f;
            t = take(w / 4, h / 4);
            vec(blur, "_Offsets", 0, spread * step, 0, 0);
            blit(b, t, blur, 4);
            // b may be released only now, once t has been drawn from it. The next line takes a
            // fresh quarter-size target under the same name, so b is again the newest result when
            // the round ends.
            ReleaseTemporaryForScript(b);
            b = take(w / 4, h / 4);
            vec(blur, "_Offsets", spread / aspect * step, 0, 0, 0);
            blit(t, b, blur, 4);
            ReleaseTemporaryForScript(t);
            // The first round replaces the contents of a, which still held the downsampled
            // picture; the second draws on top of them.
            if (i == 0)
            {
                clear(a);
                ImageFilters::Blit(context, b, a);
            }
            else
            {
                // a is neither cleared nor discarded here, because it carries the first round's
                // result. The mark tells the engine that loading the old contents is intended.
                a->MarkRestoreExpected();
                blit(b, a, blend, 10);
            }
        }
        // b is cleared and refilled from a, so the accumulated blur now lives in b and a is free
        // to serve as scratch space for the streaks.
        clear(b);
        blit(a, b, blend, 6);
        RenderTexture* f = take(w / 4, h / 4);
        vec(blur, "_Offsets", 1, 0, 0, 0);
        vec(blur, "_Threshold", 0.3f, 1, 0, 0);
        vec(blur, "_TintColor", 0.3f, 0.3f, 0.6f, 0.5625f);
        num(blur, "_Saturation", 0.75f);
        // The old contents of a were copied into b just above, so they can be dropped; discarding
        // before that copy would lose the blur.
        a->DiscardContents();
        blit(b, a, blur, 2);
        f->DiscardContents();
        blit(a, f, blur, 3);
        const float k = 2.5f / aspect * step;
        vec(blur, "_Offsets", k, 0, 0, 0);
        // The count has to stay odd. The three blits go f to a, a to f and f to a, so the last
        // result is in a, where the loop after this one expects it; with an even number it would
        // be in f.
        const float stretches[3] = {2.5f, 5.0f, 10.0f};
        RenderTexture* from = f;
        RenderTexture* to = a;
        for (float stretch : stretches)
        {
            num(blur, "_StretchWidth", stretch);
            to->DiscardContents();
            blit(from, to, blur, 1);
            std::swap(from, to);
        }
        // Each round goes a to f and back to a, so the streaks end in a for any number of rounds.
        // The offset is 2 * 2.5 / 512 = 0.009765625 at aspect 1 and is written again before each
        // blit, although it does not change.
        for (int i = 0; i < 2; ++i)
        {
            vec(blur, "_Offsets", 2.0f * k, 0, 0, 0);
            f->DiscardContents();
            blit(a, f, blur, 4);
            vec(blur, "_Offsets", 2.0f * k, 0, 0, 0);
            a->DiscardContents();
            blit(f, a, blur, 4);
        }
        num(blend, "_Intensity", 1.0f);
        // b still holds the blur from before the streaks, and pass 9 draws the streaks over it, so
        // b is marked and not discarded.
        b->MarkRestoreExpected();
        blit(a, b, blend, 9);
        ReleaseTemporaryForScript(f);
        num(blend, "_Intensity", 0.5f);
        FastPropertyName colorBuffer;
        colorBuffer.Init("_ColorBuffer");
        // The last blit combines two pictures: the bloom comes in as the blit's source u, the
        // original image through this property. It is set on the material beforehand because the
        // blit passes only one texture.
        blend->SetTexture(colorBuffer, world.source);
        RenderTexture* u = take(w / 2, h / 2);
        ImageFilters::Blit(context, b, u);
        blit(u, world.destination, blend, 1);
        // With these three releases the frame has returned everything it took, which
        // EffectFrameDidItsWork checks after the loop.
        ReleaseTemporaryForScript(u);
        ReleaseTemporaryForScript(a);
        ReleaseTemporaryForScript(b);
        blits = world.CountSetPasses();
    }
    if (!EffectFrameDidItsWork(world, inUse) || blits == 0)
        state.SkipWithError("the frame did not draw its blits or kept a temporary");
    state.counters["blits/frame"] = double(blits);
}
BENCHMARK(BM_BloomFrameDirect);
// bench-target: BM_BloomFrameThroughScript <= 1.5x BM_BloomFrameDirect
} // namespace

namespace
{
// With quads of 64 pixels this width gives 20 columns, and 720 / 64 = 11.25 rounds up to 12 rows.
constexpr int32_t kGridWidth = 1280;
constexpr int32_t kGridHeight = 720;

// The grain's source and destination at display size, its noise texture and material.
struct GrainBenchWorld
{
    GrainBenchWorld()
    {
        EffectBenchWorld& base = g_EffectWorld.Get();
        (void)base;
        shader = EffectBenchShader("Hidden/Bench/FilmicNoise", 3);
        material = Material::CreateMaterial(shader, 0);
        noise = Texture2D::CreateForScript(64, 64, kTexFormatRGBA32, false, false, 0);
        // The loop variable is a reference to the pointer, so the assignment fills the array
        // itself.
        for (RenderTexture*& target : targets)
        {
            target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
            target->ResetToDefaults();
            target->SetWidth(kGridWidth);
            target->SetHeight(kGridHeight);
            target->SetDepthFormat(kRTDepthNone);
            target->AwakeAfterLoad(4);
        }
        wrappers[0] = EffectBenchWrapper<KavelEngine::RenderTexture>(targets[0]);
        wrappers[1] = EffectBenchWrapper<KavelEngine::RenderTexture>(targets[1]);
        materialWrapper = EffectBenchWrapper<KavelEngine::Material>(material);
        noiseWrapper = EffectBenchWrapper<KavelEngine::Texture2D>(noise);
        for (int i = 0; i < 2; ++i)
            handles[i] = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(wrappers[i]));
        handles[2] = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(materialWrapper));
        handles[3] = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(noiseWrapper));
    }
    ~GrainBenchWorld()
    {
        // Drawing the grid leaves the destination active, so it is unbound before the targets are
        // destroyed.
        RenderTexture::SetActive(nullptr);
        for (ScriptingGCHandle handle : handles)
            ScriptingGCHandleFree(handle);
        // The list runs from users to used: the material is destroyed before the shader it was
        // made from.
        for (Object* object : std::initializer_list<Object*>{targets[0], targets[1], noise, material, shader})
            DestroySingleObject(object);
    }
    // Every quad's four vertices reached the device.
    bool DrewTheGrid(const EffectBenchWorld& world) const
    {
        // Counts the vertex calls of one frame and wants exactly 4 * 20 * 12 = 960. The caller has
        // to clear the log before the frame, or the vertices of several frames would add up.
        int64_t vertices = 0;
        for (const std::string& call : world.device.calls)
            vertices += call.rfind("ImmediateVertex", 0) == 0 ? 1 : 0;
        return vertices == 4 * 20 * 12;
    }
    Shader* shader = nullptr;
    Material* material = nullptr;
    Texture2D* noise = nullptr;
    RenderTexture* targets[2] = {};
    KavelEngine::RenderTexture* wrappers[2] = {};
    KavelEngine::Material* materialWrapper = nullptr;
    KavelEngine::Texture2D* noiseWrapper = nullptr;
    ScriptingGCHandle handles[4] = {};
};
LazyFixture<GrainBenchWorld> g_GrainWorld;

void BM_NoiseGridThroughScript(benchmark::State& state)
{
    EffectBenchWorld& world = g_EffectWorld.Get();
    GrainBenchWorld& grain = g_GrainWorld.Get();
    // One bad frame turns this false for good, so the check after the loop speaks for all of the
    // frames.
    bool drew = true;
    for (auto _ : state)
    {
        world.device.calls.clear();
        kvfx::FilmicNoiseAndGrainEffect::DrawNoiseGrid(grain.wrappers[0], grain.wrappers[1], grain.materialWrapper,
                                                       grain.noiseWrapper, 0);
        drew = drew && grain.DrewTheGrid(world);
    }
    if (!drew)
        state.SkipWithError("the grid did not reach the device");
    state.counters["vertices/frame"] = double(4 * 20 * 12);
}
BENCHMARK(BM_NoiseGridThroughScript);

// The same grid in C++: the target made active, the source set by name,
// the orthographic projection, the pass, one quad batch with two draws
// from the engine's generator per quad, the matrices put back.
void BM_NoiseGridDirect(benchmark::State& state)
{
    EffectBenchWorld& world = g_EffectWorld.Get();
    GrainBenchWorld& grain = g_GrainWorld.Get();
    ShaderPassContext& context = *GetSharedPassContext();
    GfxDevice& device = *GetGfxDevice();
    bool drew = true;
    for (auto _ : state)
    {
        world.device.calls.clear();
        RenderTexture::SetActive(grain.targets[1]);
        FastPropertyName mainTex;
        mainTex.Init("_MainTex");
        grain.material->SetTexture(mainTex, grain.targets[0]);
        // The grid replaces the view and projection matrices. All three are saved and put back
        // after the batch, so the next frame starts from the same state.
        const Matrix4x4f savedWorld = device.GetWorldMatrix(), savedView = device.GetViewMatrix(),
                         savedProjection = device.GetProjectionMatrix();
        Matrix4x4f ortho, identity;
        // Maps the unit square to the whole target, so the quad positions below are plain
        // fractions of its width and height.
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        identity.SetIdentity();
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(identity);
        const float n = float(grain.noise->GetDataWidth());
        const float cells = float(kGridWidth) / 64.0f;
        // stepX is 64 / 1280 = 0.05 and stepY is 0.05 * 1280 / 720, about 0.0889, which makes the
        // quads square in pixels.
        const float stepX = 1.0f / cells, stepY = stepX * (float(kGridWidth) / float(kGridHeight));
        // With the 64-pixel noise texture n is 64, so a cell is one texel, 0.015625 wide in
        // texture coordinates.
        const float cell = 1.0f / n;
        SetLastScriptedPass(grain.shader->GetInstanceID(), nullptr);
        // SetPass returns the channel bindings that ImmediateBegin takes, so it has to run before
        // the batch is opened.
        const ShaderChannelBindings* channels = grain.material->SetPass(0, context, 0);
        SetLastScriptedPass(grain.shader->GetInstanceID(), channels);
        device.ImmediateBegin(kPrimitiveQuads, channels);
        // Rows start at 0 to 11 * 0.0889 = 0.978, so there are 12, and the last one reaches past
        // the top edge. The positions are summed in floats, so rounding decides whether a 21st
        // column would start; the exact vertex count in DrewTheGrid would reveal it.
        for (float x = 0.0f; x < 1.0f; x += stepX)
            for (float y = 0.0f; y < 1.0f; y += stepY)
            {
                // Snaps the random draw to a texel corner: 0.3 * 64 = 19.2, floored to 19, gives
                // 19 / 64 = 0.296875. The quad then covers one randomly chosen cell of the noise.
                const float u = std::floor(RandomDrawRange(GetGlobalRandom(), 0.0f, 1.0f) * n) / n;
                const float v = std::floor(RandomDrawRange(GetGlobalRandom(), 0.0f, 1.0f) * n) / n;
                // The first two numbers of a row are the corner's place in the noise texture, the
                // last two its place in the quad from 0 to 1. They follow the same corner order as
                // the positions in at.
                const float corners[4][4] = {{u, v, 0, 0}, {u + cell, v, 1, 0}, {u + cell, v + cell, 1, 1},
                                             {u, v + cell, 0, 1}};
                const float at[4][2] = {{x, y}, {x + stepX, y}, {x + stepX, y + stepY}, {x, y + stepY}};
                for (int i = 0; i < 4; ++i)
                {
                    // Both texture coordinates are set before the vertex call, since in immediate
                    // mode a vertex takes the coordinates current at that moment.
                    device.ImmediateTexCoord(0, corners[i][0], corners[i][1], 0.0f);
                    device.ImmediateTexCoord(1, corners[i][2], corners[i][3], 0.0f);
                    // The depth of 0.1 lies within the projection's range of -1 to 100, so the
                    // quads are not clipped.
                    device.ImmediateVertex(at[i][0], at[i][1], 0.1f);
                }
            }
        device.ImmediateEnd();
        device.SetWorldMatrix(savedWorld);
        device.SetViewMatrix(savedView);
        device.SetProjectionMatrix(savedProjection);
        drew = drew && grain.DrewTheGrid(world);
    }
    if (!drew)
        state.SkipWithError("the grid did not reach the device");
    state.counters["vertices/frame"] = double(4 * 20 * 12);
}
BENCHMARK(BM_NoiseGridDirect);
constexpr int32_t kStripSide = 32;
// The strip is 32 tiles of 32 x 32 side by side: the tile number is blue, the column within a tile
// red, and the row, counted from the last one, green.
constexpr int32_t kStripWidth = kStripSide * kStripSide;

// A readable 1024 x 32 strip of distinct texels and the filter that converts it.
struct StripBenchWorld
{
    StripBenchWorld()
    {
        strip = Texture2D::CreateForScript(kStripWidth, kStripSide, kTexFormatRGBA32, false, false, 0);
        strip->SetName("bench strip");
        std::vector<ColorRGBA> texels(size_t(kStripWidth) * kStripSide);
        // Red and green together encode the texel's index: i = 1000 stores red 232 and green 3,
        // since 3 * 256 + 232 = 1000. With 32,768 texels the green part stays at or below 127, so
        // no two texels are alike and a wrong remap can be seen.
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = ColorRGBA(float(i % 256) / 255.0f, float((i / 256) % 256) / 255.0f, 0.5f, 1.0f);
        strip->SetPixels(0, 0, kStripWidth, kStripSide, int(texels.size()), texels.data(), 0, 0);
        strip->Apply(false, false);
        filter = static_cast<kvfx::LookupFilter3D*>(srt::ObjectNew(srt::ClassOf<kvfx::LookupFilter3D>()));
        filter->ctor();
        // Set after the constructor has run. The wrapper is kept alive through this field once the
        // filter has its handle.
        filter->LutStrip = EffectBenchWrapper<KavelEngine::Texture2D>(strip);
        handle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(filter));
    }
    ~StripBenchWorld()
    {
        // The converted volume belongs to the filter's last run and is destroyed while the filter
        // can still be reached through its handle.
        if (filter->convertedVolume)
            KavelEngine::Object::DestroyImmediate(filter->convertedVolume.object());
        ScriptingGCHandleFree(handle);
        if (volume != nullptr)
            DestroySingleObject(volume);
        DestroySingleObject(strip);
    }
    Texture2D* strip = nullptr;
    Texture3D* volume = nullptr; // the reference's last table
    kvfx::LookupFilter3D* filter = nullptr;
    ScriptingGCHandle handle{};
};
LazyFixture<StripBenchWorld> g_StripWorld;

// Entry r + N g + N^2 b of a table is texel (N - 1 - g) W + b N + r.
int32_t StripTexelOf(int32_t entry)
{
    // Entry 3137 = 1 + 2 * 32 + 3 * 1024 gives r = 1, g = 2, b = 3, hence texel 29 * 1024 + 3 * 32
    // + 1 = 29,793. The green axis is flipped, so g = 0 reads the strip's last row.
    const int32_t r = entry % kStripSide, g = (entry / kStripSide) % kStripSide, b = entry / (kStripSide * kStripSide);
    return (kStripSide - 1 - g) * kStripWidth + b * kStripSide + r;
}
// The table's entry 1 + 2N + 3N^2 holds its strip texel.
bool VolumeDidItsWork(Texture3D* volume)
{
    if (volume == nullptr || volume->GetDataWidth() != kStripSide)
        return false;
    // Three different coordinates are used on purpose: swapping two axes or forgetting the green
    // flip would lead to another texel and fail the comparison.
    const int32_t entry = 1 + 2 * kStripSide + 3 * kStripSide * kStripSide;
    const int32_t texel = StripTexelOf(entry);
    const uint8_t* argb = volume->GetWritablePixelData() + 4 * entry;
    // In ARGB32 byte 0 is alpha, so red and green are bytes 1 and 2. For this entry they must be
    // 29,793 % 256 = 97 and 29,793 / 256 = 116.
    return argb[1] == texel % 256 && argb[2] == (texel / 256) % 256;
}

void BM_ConvertStripToVolumeThroughScript(benchmark::State& state)
{
    StripBenchWorld& world = g_StripWorld.Get();
    for (auto _ : state)
    {
        // Reset is timed together with the conversion, so each iteration starts from the same
        // filter state.
        world.filter->Reset();
        try
        {
            world.filter->ConvertStripToVolume();
        }
        catch (const srt::ScriptException& e)
        {
            state.SkipWithError(("the conversion raised " + srt::ExceptionGetMessage(e.Get())).c_str());
            return;
        }
    }
    // Only the table left by the last iteration is examined. The script object is followed to its
    // native texture, since VolumeDidItsWork reads the engine's pixel memory.
    KavelEngine::Texture3D* volume = world.filter->convertedVolume.object();
    if (volume == nullptr || !VolumeDidItsWork(reinterpret_cast<Texture3D*>(volume->m_NativePtr.value)))
        state.SkipWithError("the conversion did not fill its table");
}
BENCHMARK(BM_ConvertStripToVolumeThroughScript);

// The same engine operations in C++, the arrays from the C heap.
void BM_ConvertStripToVolumeDirect(benchmark::State& state)
{
    StripBenchWorld& world = g_StripWorld.Get();
    const size_t stripCount = size_t(kStripWidth) * kStripSide;
    const size_t tableCount = size_t(kStripSide) * kStripSide * kStripSide;
    // aligned_alloc wants a size that is a multiple of the alignment. Both arrays have 32,768
    // elements, itself a multiple of 64, so this holds for any element size.
    auto* texels = static_cast<ColorRGBA*>(std::aligned_alloc(64, stripCount * sizeof(ColorRGBA)));
    auto* table = static_cast<ColorRGBA*>(std::aligned_alloc(64, tableCount * sizeof(ColorRGBA)));
    for (auto _ : state)
    {
        world.strip->GetPixels(0, 0, kStripWidth, kStripSide, 0, texels, 0);
        // Red runs innermost, so each inner loop reads 32 neighbouring texels and writes 32
        // neighbouring entries. The index is the same as in StripTexelOf, with W = 1024 and N =
        // 32.
        for (int32_t b = 0; b < kStripSide; ++b)
            for (int32_t g = 0; g < kStripSide; ++g)
                for (int32_t r = 0; r < kStripSide; ++r)
                    table[r + kStripSide * g + kStripSide * kStripSide * b] =
                        texels[(kStripSide - 1 - g) * kStripWidth + b * kStripSide + r];
        // The previous table is destroyed within the iteration, so at most one exists at a time.
        // The last one stays in the world for the check below, and the destructor frees it.
        if (world.volume != nullptr)
            DestroySingleObject(world.volume);
        world.volume = Texture3D::CreateForScript(kStripSide, kStripSide, kStripSide, kTexFormatARGB32, false);
        world.volume->SetHideFlags(kvfx::kEffectHideFlags);
        world.volume->SetWrapMode(kTexWrapClamp);
        world.volume->SetPixels(int(tableCount), table, 0);
        world.volume->Apply(true, false);
        benchmark::DoNotOptimize(world.volume);
    }
    std::free(texels);
    std::free(table);
    if (!VolumeDidItsWork(world.volume))
        state.SkipWithError("the conversion did not fill its table");
}
BENCHMARK(BM_ConvertStripToVolumeDirect);
// bench-target: BM_ConvertStripToVolumeThroughScript <= 2x BM_ConvertStripToVolumeDirect
} // namespace

namespace
{
// A behaviour of class T on the game object, its fields set by `configure`
// before it wakes.
template <class T, class Configure> T* AddBenchBehaviour(GameObject* gameObject, Configure configure)
{
    const srt::Class* klass = srt::ClassOf<T>();
    auto* scripting = reinterpret_cast<ScriptingClassPtr>(const_cast<srt::Class*>(klass));
    auto* script = static_cast<MonoScript*>(Object::Produce(MonoScript::kClassID));
    script->ResetToDefaults();
    // The class is identified by its name, namespace and image, so the image has to be one that
    // the script manager was told about in main.
    script->Init("", ScriptingClassGetName(scripting), ScriptingClassGetNamespace(scripting), kEffectBenchImage, false);
    script->AwakeAfterLoad(4);
    auto* behaviour = static_cast<MonoBehaviour*>(Object::Produce(MonoBehaviour::kClassID));
    behaviour->ResetToDefaults();
    behaviour->SetEnabled(true);
    // The script instance is asked for only after the script has been set, since until then the
    // behaviour does not know its class.
    behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
    auto* made = reinterpret_cast<T*>(behaviour->GetInstance());
    if (made != nullptr)
        configure(*made);
    // Added last, with the fields already filled in. The behaviour is added even when it has no
    // instance; callers have to test the returned pointer.
    gameObject->AddComponentInternal(behaviour);
    return made;
}

// A camera's game object with two depths of field on it, one per blur path,
// both at half resolution; compute is on while the world lives.
struct DepthOfFieldBenchWorld
{
    DepthOfFieldBenchWorld()
    {
        EffectBenchWorld& base = g_EffectWorld.Get();
        GraphicsCaps& caps = GetGraphicsCaps();
        // These caps are shared with the other benchmarks in the run, so the old values are kept
        // and the destructor puts them back.
        savedLevel = caps.shaderLevel;
        savedCompute = caps.hasComputeShaders;
        savedDepthFormat = caps.renderTextureFormatSupported[1];
        savedInstancing = caps.hasInstancing;
        caps.shaderLevel = 50;
        caps.hasComputeShaders = true;
        caps.hasInstancing = true; // the sprites' indirect draw
        caps.renderTextureFormatSupported[1] = true; // the depth texture both paths read
        shaders[0] = EffectBenchShader("Hidden/Bench/DepthOfField", 22);
        shaders[1] = EffectBenchShader("Hidden/Bench/DepthOfFieldBokeh", 3);
        // The game object is put together while inactive: transform, camera and both effects are
        // added first, and only Activate at the end wakes them.
        eye = static_cast<GameObject*>(Object::Produce(GameObject::kClassID));
        eye->ResetToDefaults();
        eye->AwakeAfterLoad(4);
        auto* transform = static_cast<Component*>(Object::Produce(Transform::kClassID));
        transform->ResetToDefaults();
        eye->AddComponentInternal(transform);
        camera = static_cast<Camera*>(Object::Produce(Camera::kClassID));
        camera->ResetToDefaults();
        eye->AddComponentInternal(camera);
        // The camera draws into the shared 256 x 256 destination, so its size matches that of the
        // source the effects are given.
        camera->SetTargetTexture(base.destination);
        // The index doubles as the blur variant: effects[0] takes the disc path and effects[1] the
        // bokeh path, which is how RunDepthOfFieldFrames picks them.
        for (int variant = 0; variant < 2; ++variant)
            effects[variant] = AddBenchBehaviour<kvfx::DepthOfFieldEffect>(
                eye,
                [&](kvfx::DepthOfFieldEffect& e)
                {
                    // GetOrCreateScriptingWrapper gives both effects the same wrapper for a
                    // shader, where EffectBenchWrapper would make a second one for the same native
                    // object.
                    e.mainShader = reinterpret_cast<KavelEngine::Shader*>(GetOrCreateScriptingWrapper(shaders[0]));
                    e.bokehShader = reinterpret_cast<KavelEngine::Shader*>(GetOrCreateScriptingWrapper(shaders[1]));
                    e.blurVariant = variant;
                });
        // Comes last because waking runs the effects' own code, which should find the caps,
        // shaders, camera and field values in place.
        eye->Activate();
    }
    ~DepthOfFieldBenchWorld()
    {
        // The effects are switched off by a direct call while their shaders, camera and the device
        // still exist. A slot is null if its class gave no instance.
        for (kvfx::DepthOfFieldEffect* effect : effects)
            if (effect != nullptr)
                effect->OnDisable();
        kvfx::EffectQuadMeshes::DestroyQuadMeshes();
        // The scripts are gathered before the game object goes, because they can only be reached
        // through its behaviours, and destroyed after it, when no behaviour uses them any more.
        // The cast passes over the transform and the camera.
        std::vector<Object*> scripts;
        for (int i = 0; i < eye->GetComponentCount(); ++i)
            if (auto* behaviour = dynamic_cast<MonoBehaviour*>(eye->GetComponentPtrAtIndex(i)))
                scripts.push_back(behaviour->GetScript());
        DestroyGameObject(eye);
        for (Object* object : scripts)
            DestroySingleObject(object);
        for (Shader* shader : shaders)
            DestroySingleObject(shader);
        GetGraphicsCaps().shaderLevel = savedLevel;
        GetGraphicsCaps().hasComputeShaders = savedCompute;
        GetGraphicsCaps().renderTextureFormatSupported[1] = savedDepthFormat;
        GetGraphicsCaps().hasInstancing = savedInstancing;
    }
    int32_t savedLevel = 0;
    bool savedCompute = false;
    bool savedDepthFormat = false;
    bool savedInstancing = false;
    Shader* shaders[2] = {};
    GameObject* eye = nullptr;
    Camera* camera = nullptr;
    kvfx::DepthOfFieldEffect* effects[2] = {};
};
LazyFixture<DepthOfFieldBenchWorld> g_DepthOfFieldWorld;

// The bokeh path binds the points as a write target and draws the sprites
// indirectly; the disc path does neither.
void RunDepthOfFieldFrames(benchmark::State& state, int variant)
{
    EffectBenchWorld& world = g_EffectWorld.Get();
    kvfx::DepthOfFieldEffect* effect = g_DepthOfFieldWorld.Get().effects[variant];
    // A null effect means that its script class gave no instance; a disabled one would not be a
    // fair subject for timing. Either way the benchmark is skipped before any frame runs.
    if (effect == nullptr || !effect->get_enabled())
    {
        state.SkipWithError("the depth of field did not wake on the camera");
        return;
    }
    RunScriptFrames(state, world, [&] { effect->OnRenderImage(world.sourceWrapper, world.destinationWrapper); });
    // The device's log still holds the last frame, as RunScriptFrames clears it only before a
    // frame.
    int64_t indirect = 0;
    for (const std::string& call : world.device.calls)
        indirect += call.rfind("DrawNullGeometryIndirect", 0) == 0 ? 1 : 0;
    // Exactly one indirect draw is expected for variant 1 and none for variant 0, so an effect
    // that quietly fell back to the other path is reported instead of being timed under the wrong
    // name.
    if (indirect != (variant == 1 ? 1 : 0))
        state.SkipWithError("the frame did not take its blur path");
}

void BM_DepthOfFieldBokehFrame(benchmark::State& state)
{
    RunDepthOfFieldFrames(state, 1);
}
BENCHMARK(BM_DepthOfFieldBokehFrame);

void BM_DepthOfFieldDiscFrame(benchmark::State& state)
{
    RunDepthOfFieldFrames(state, 0);
}
BENCHMARK(BM_DepthOfFieldDiscFrame);
// Reported, no target: BM_DepthOfFieldBokehFrame against BM_DepthOfFieldDiscFrame.
} // namespace

int main(int argc, char** argv)
{
    // The classes are registered before anything is produced, since the worlds create their
    // objects by class id.
    StartObjectModel({
        {NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr},
        {TextAsset::kClassID, &TextAsset::RegisterClass, nullptr, nullptr},
        {Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, &Behaviour::CleanupClass},
        {MonoBehaviour::kClassID, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass,
         &MonoBehaviour::CleanupClass},
        {MonoScript::kClassID, &MonoScript::RegisterClass, nullptr, nullptr},
        {MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr},
        {Camera::kClassID, &Camera::RegisterClass, nullptr, nullptr},
        {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
        {DelayedCallManager::kClassID, &DelayedCallManager::RegisterClass, nullptr, nullptr},
        {Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr},
        {ScriptMapper::kClassID, &ScriptMapper::RegisterClass, nullptr, nullptr},
        {Material::kClassID, &Material::RegisterClass, &Material::InitializeClass, &Material::CleanupClass},
        {Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, &Texture::CleanupClass},
        {Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr},
        {Texture3D::kClassID, &Texture3D::RegisterClass, nullptr, nullptr},
        {RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
         &RenderTexture::CleanupClass},
    });
    // Both script images, the engine's and the effects', are declared before the runtime starts.
    kvapi::DeclareKavelEngineImage();
    srt::DeclareImage(kEffectBenchImage, kEffectBenchRegistrations, std::size(kEffectBenchRegistrations));
    if (!ScriptingStart("Kavel Effects Benchmark Domain"))
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    RegisterBindingList();
    // Gives the run a loaded, active scene before the depth of field world creates and activates
    // its game object.
    RuntimeScene* scene = GetRuntimeSceneManager().CreateScene("Assets/Effects.scene", "Effects", 0);
    scene->SetLoadState(kSceneLoaded);
    GetRuntimeSceneManager().SetActiveScene(scene);
    // Behaviours register their calls with these when they wake; they live until the end.
    SetManagerInContext(ManagerContext::kTimeManager, Object::Produce(TimeManager::kClassID));
    SetManagerInContext(ManagerContext::kDelayedCallManager, Object::Produce(DelayedCallManager::kClassID));
    // Finds the engine's script classes and the effects' as the player's script manager does; lives until the end.
    auto* scripts = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID));
    // Lists the two images declared above. The names have to be set before the awake call that
    // follows, so that it works with the full list.
    scripts->SetAssemblyNames({"KavelEngine.dll", kEffectBenchImage});
    scripts->AwakeAfterLoad(0);
    InstallScriptingObjectHooks();
    const bool ran = RunBenchmarks(argc, argv);
    // The worlds that build on the effect world go first and the effect world last, since it owns
    // the device, the pool and the pass context, and its sweep frees the materials the others
    // left. All of this precedes StopObjectModel, because the destructors still destroy objects.
    g_DepthOfFieldWorld.Reset();
    g_GrainWorld.Reset();
    g_BloomWorld.Reset();
    g_StripWorld.Reset();
    g_EffectWorld.Reset();
    StopObjectModel();
    return ran ? 0 : 1;
}
