// Script-side material and texture calls through their bindings beside the
// engine's own calls: a float property by id (the binding frame's cost) and by
// name (one name-to-id conversion more per call), and a 256 x 256 pixel read
// into a new script array beside a read into a plain buffer.
#include "GameObjectBenchmarkSupport.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture/Texture.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Texture.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace
{
constexpr int kPixelSide = 256;

// An engine object bound to a new wrapper of the script class T.
template <class T> T* BoundWrapper(Object* object)
{
    auto* wrapper = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    BindScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper), object);
    return wrapper;
}

struct RenderingBenchObjects
{
    Material* material = Material::CreateMaterial(nullptr, 0);
    Texture2D* texture = Texture2D::CreateForScript(kPixelSide, kPixelSide, kTexFormatRGBA32, false, false, 0);
    KavelEngine::Material* materialWrapper = BoundWrapper<KavelEngine::Material>(material);
    KavelEngine::Texture2D* textureWrapper = BoundWrapper<KavelEngine::Texture2D>(texture);
    // Held by a strong handle: the benchmark keeps the name across collections.
    srt::String* name = srt::StringNew("_Glossiness");
    ScriptingGCHandle nameHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(name));
    FastPropertyName id;

    RenderingBenchObjects() { id.Init("_Glossiness"); }
    ~RenderingBenchObjects()
    {
        ScriptingGCHandleFree(nameHandle);
        DestroySingleObject(material);
        DestroySingleObject(texture);
    }
};
LazyFixture<RenderingBenchObjects> g_Objects;

// Finds the engine's script classes (the colour of pixel arrays among them)
// in "KavelEngine.dll", as the player's script manager does.
class RenderingBenchAssemblies : public ScriptingManager
{
public:
    RenderingBenchAssemblies() : ScriptingManager(kMemBaseObject, kCreateObjectDefault)
    {
        m_AssemblyImages.push_back(ScriptingImageOpen("KavelEngine.dll"));
    }
};

void BM_MaterialSetFloatByIdThroughBinding(benchmark::State& state)
{
    RenderingBenchObjects& objects = g_Objects.Get();
    const int32_t id = objects.id.index;
    float value = 0.0f;
    for (auto _ : state)
    {
        objects.materialWrapper->SetFloat(id, value);
        value += 1.0f;
    }
    if (objects.material->GetFloat(objects.id) != value - 1.0f)
        state.SkipWithError("the material does not hold the value last set");
}
BENCHMARK(BM_MaterialSetFloatByIdThroughBinding);

void BM_MaterialSetFloatDirect(benchmark::State& state)
{
    RenderingBenchObjects& objects = g_Objects.Get();
    float value = 0.0f;
    for (auto _ : state)
    {
        objects.material->SetFloat(objects.id, value);
        value += 1.0f;
    }
}
BENCHMARK(BM_MaterialSetFloatDirect);
// bench-target: BM_MaterialSetFloatByIdThroughBinding <= 1.3x BM_MaterialSetFloatDirect

// By id plus the conversion of the name, made anew on every call.
void BM_MaterialSetFloatByNameThroughBinding(benchmark::State& state)
{
    RenderingBenchObjects& objects = g_Objects.Get();
    float value = 0.0f;
    for (auto _ : state)
    {
        objects.materialWrapper->SetFloat(objects.name, value);
        value += 1.0f;
    }
    if (objects.material->GetFloat(objects.id) != value - 1.0f)
        state.SkipWithError("the material does not hold the value last set");
}
BENCHMARK(BM_MaterialSetFloatByNameThroughBinding);

// Each call makes a new script array of 65536 colours, as scripts get it.
void BM_Texture2DGetPixelsThroughBinding(benchmark::State& state)
{
    RenderingBenchObjects& objects = g_Objects.Get();
    int32_t length = 0;
    for (auto _ : state)
    {
        auto* pixels = objects.textureWrapper->GetPixels();
        benchmark::DoNotOptimize(std::as_const(pixels));
        length = pixels != nullptr ? pixels->Length() : 0;
    }
    if (length != kPixelSide * kPixelSide)
        state.SkipWithError("GetPixels gave another number of colours");
    state.SetItemsProcessed(state.iterations() * kPixelSide * kPixelSide);
}
BENCHMARK(BM_Texture2DGetPixelsThroughBinding);

void BM_Texture2DGetPixelsDirect(benchmark::State& state)
{
    RenderingBenchObjects& objects = g_Objects.Get();
    std::vector<ColorRGBA> pixels(kPixelSide * kPixelSide);
    for (auto _ : state)
    {
        objects.texture->GetPixels(0, 0, kPixelSide, kPixelSide, 0, pixels.data(), 0);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixelSide * kPixelSide);
}
BENCHMARK(BM_Texture2DGetPixelsDirect);
// bench-target: BM_Texture2DGetPixelsThroughBinding <= 1.5x BM_Texture2DGetPixelsDirect
} // namespace

int main(int argc, char** argv)
{
    StartObjectModel(
        {{Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr},
         {Material::kClassID, &Material::RegisterClass, &Material::InitializeClass, &Material::CleanupClass},
         {Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, &Texture::CleanupClass},
         {Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr}});
    kvapi::DeclareKavelEngineImage();
    if (!ScriptingStart("Kavel Root Domain"))
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    // Lives until the process ends.
    new RenderingBenchAssemblies();
    RegisterBindingList();
    const bool ran = RunBenchmarks(argc, argv);
    g_Objects.Reset();
    StopObjectModel();
    return ran ? 0 : 1;
}
