#pragma once

#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Object.h"

#include <cstdint>

namespace srt
{
class ImageBuilder;
}

namespace KavelEngine
{

// The handle of a load or unload that the engine runs over several frames;
// scripts poll it or yield it from a coroutine. Only the engine creates
// operations; the script object owns the engine's and releases it when it is
// collected.
struct AsyncOperation : CoroutineYield
{
    KV_CLASS(AsyncOperation);

    srt::IntPtr m_NativeHandle;

    void ctor() { CoroutineYield::ctor(); }
    // Bindings. Each raises NullReferenceException "GetRef" once the engine
    // operation is gone.
    void InternalDestroy();
    bool get_isDone();
    float get_progress();
    int32_t get_priority();
    // A negative value is logged by the engine, which uses 0.
    void set_priority(int32_t value);
    bool get_allowSceneActivation();
    void set_allowSceneActivation(bool value);

    void Finalize();
};
static_assert(sizeof(AsyncOperation) == 24);

struct AssetBundleCreateRequest : AsyncOperation
{
    KV_CLASS(AssetBundleCreateRequest);

    enum class CompatibilityCheck : int32_t
    {
        None = 0,
        TypeTree = 1,
        RuntimeVersion = 2,
        ClassVersion = 4,
        All = 7,
    };

    Ref<KavelEngine::Object> get_assetBundle();
    CompatibilityCheck get_compatibilityChecks();
    void set_compatibilityChecks(CompatibilityCheck value);
};

struct AssetBundleRequest : AsyncOperation
{
    KV_CLASS(AssetBundleRequest);

    Ref<KavelEngine::Object> get_asset();
    srt::Array<Ref<KavelEngine::Object>>* get_allAssets();
};

// A resource load by path and type; its asset is looked up when asked for.
struct ResourceRequest : AsyncOperation
{
    KV_CLASS(ResourceRequest);

    srt::String* m_AssetPath;
    srt::SystemType* m_Type;

    Ref<KavelEngine::Object> get_asset();
};
} // namespace KavelEngine

namespace kvapi
{
// The operation classes, resources and scene management.
void RegisterLoadingTypes(srt::ImageBuilder& image);
} // namespace kvapi
