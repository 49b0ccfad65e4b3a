/*
 * Connects the script handles of long-running loads to the engine's operations, and registers the
 * loading and scene types. Nearly every method converts the wrapper with ToBinding and makes one
 * engine call, so progress and results are read from the engine each time and not stored here.
 * ResourceRequest differs: it finds its asset through Resources::Load, using the path and type it
 * carries. When a handle is collected, its finalizer releases the engine's operation, and the
 * other bindings must not be used after that.
 */
#include "ScriptAPI/Core/AsyncOperation.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/SceneManagement.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

// Ends the tie to the engine's operation. Finalize makes this call, so it belongs at the very end
// of the handle's life.
void AsyncOperation::InternalDestroy()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.AsyncOperation::InternalDestroy()")(ToBinding(this));
}

bool AsyncOperation::get_isDone()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.AsyncOperation::get_isDone()")(ToBinding(this));
}

float AsyncOperation::get_progress()
{
    return KV_BINDING(float(ScriptingObject*), "KavelEngine.AsyncOperation::get_progress()")(ToBinding(this));
}

int32_t AsyncOperation::get_priority()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.AsyncOperation::get_priority()")(ToBinding(this));
}

void AsyncOperation::set_priority(int32_t value)
{
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.AsyncOperation::set_priority(System.Int32)")
    (ToBinding(this), value);
}

bool AsyncOperation::get_allowSceneActivation()
{
    return KV_BINDING(bool(ScriptingObject*),
                      "KavelEngine.AsyncOperation::get_allowSceneActivation()")(ToBinding(this));
}

void AsyncOperation::set_allowSceneActivation(bool value)
{
    KV_BINDING(void(ScriptingObject*, bool), "KavelEngine.AsyncOperation::set_allowSceneActivation(System.Boolean)")
    (ToBinding(this), value);
}

// Runs on the runtime's finalizer pass; the base finalizer has nothing to do,
// so an exception of the binding leaves to the finalizer's caller.
void AsyncOperation::Finalize()
{
    InternalDestroy();
}

// The bundle comes back typed as the base Object, so the caller sees only what that class offers.
Ref<KavelEngine::Object> AssetBundleCreateRequest::get_assetBundle()
{
    return FromBinding<KavelEngine::Object>(
        KV_BINDING(ScriptingObject * (ScriptingObject*),
                   "KavelEngine.AssetBundleCreateRequest::get_assetBundle()")(ToBinding(this)));
}

// The enum crosses the binding as its underlying int32_t. The values are bit flags, so a result
// may combine them: 5 is TypeTree (1) plus ClassVersion (4), and the cast keeps it although no
// enumerator has that value.
AssetBundleCreateRequest::CompatibilityCheck AssetBundleCreateRequest::get_compatibilityChecks()
{
    return static_cast<CompatibilityCheck>(KV_BINDING(
        int32_t(ScriptingObject*), "KavelEngine.AssetBundleCreateRequest::get_compatibilityChecks()")(ToBinding(this)));
}

void AssetBundleCreateRequest::set_compatibilityChecks(CompatibilityCheck value)
{
    // The two literals join into one name, in which a slash separates the nested enum from its
    // enclosing class. The name has the enum as parameter type while the C++ side passes int32_t.
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.AssetBundleCreateRequest::set_compatibilityChecks("
                                                "KavelEngine.AssetBundleCreateRequest/CompatibilityCheck)")
    (ToBinding(this), static_cast<int32_t>(value));
}

Ref<KavelEngine::Object> AssetBundleRequest::get_asset()
{
    return FromBinding<KavelEngine::Object>(KV_BINDING(ScriptingObject * (ScriptingObject*),
                                                       "KavelEngine.AssetBundleRequest::get_asset()")(ToBinding(this)));
}

// The result is an array object, so FromBinding is given the array type here and not the element
// type.
srt::Array<Ref<KavelEngine::Object>>* AssetBundleRequest::get_allAssets()
{
    return FromBinding<srt::Array<Ref<KavelEngine::Object>>>(KV_BINDING(
        ScriptingObject * (ScriptingObject*), "KavelEngine.AssetBundleRequest::get_allAssets()")(ToBinding(this)));
}

// Does not touch the native handle or check get_isDone. Each call asks Resources::Load again, so
// the path and type have to stay set for as long as the request is in use.
Ref<KavelEngine::Object> ResourceRequest::get_asset()
{
    return Resources::Load(m_AssetPath, m_Type);
}

// The request classes below extend this one and get the polling members from here, which is why
// they do not register them again.
void AsyncOperation::RegisterClass(srt::ClassBuilder<AsyncOperation>& c)
{
    c.extends<CoroutineYield>();
    c.field<&AsyncOperation::m_NativeHandle>("m_NativeHandle", srt::Private);
    c.constructor<&AsyncOperation::ctor>();
    c.method<&AsyncOperation::InternalDestroy>("InternalDestroy", srt::Private);
    c.method<&AsyncOperation::get_isDone>("get_isDone");
    c.method<&AsyncOperation::get_progress>("get_progress");
    c.method<&AsyncOperation::get_priority>("get_priority");
    c.method<&AsyncOperation::set_priority>("set_priority");
    c.method<&AsyncOperation::get_allowSceneActivation>("get_allowSceneActivation");
    c.method<&AsyncOperation::set_allowSceneActivation>("set_allowSceneActivation");
    // This line makes Finalize known to the runtime as the finalizer; without it, collecting a
    // handle would not release the engine's operation.
    c.finalizer<&AsyncOperation::Finalize>();
}

void AssetBundleCreateRequest::RegisterClass(srt::ClassBuilder<AssetBundleCreateRequest>& c)
{
    c.extends<AsyncOperation>();
}

void AssetBundleRequest::RegisterClass(srt::ClassBuilder<AssetBundleRequest>& c)
{
    c.extends<AsyncOperation>();
}

void ResourceRequest::RegisterClass(srt::ClassBuilder<ResourceRequest>& c)
{
    c.extends<AsyncOperation>();
    // Both fields are the arguments of the later Resources::Load call in get_asset.
    c.field<&ResourceRequest::m_AssetPath>("m_AssetPath", srt::Private);
    c.field<&ResourceRequest::m_Type>("m_Type", srt::Private);
}

void Resources::RegisterClass(srt::ClassBuilder<Resources>& c)
{
    // Abstract and sealed together mark a static class: it can be neither instantiated nor derived
    // from.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
}
} // namespace KavelEngine

namespace kvapi
{
// Adds the base AsyncOperation ahead of the three request classes that extend it, then the
// resource and scene types.
void RegisterLoadingTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    using namespace KavelEngine::SceneManagement;
    image.add<AsyncOperation>("KavelEngine", "AsyncOperation");
    image.add<AssetBundleCreateRequest>("KavelEngine", "AssetBundleCreateRequest");
    image.add<AssetBundleRequest>("KavelEngine", "AssetBundleRequest");
    image.add<ResourceRequest>("KavelEngine", "ResourceRequest");
    image.add<Resources>("KavelEngine", "Resources");
    image.add<Scene>("KavelEngine.SceneManagement", "Scene");
    // Names and values are listed by hand, so a new LoadSceneMode enumerator needs its own line
    // here before scripts can find it by name.
    image.add_enum<LoadSceneMode>("KavelEngine.SceneManagement", "LoadSceneMode",
                                  [](srt::EnumBuilder<LoadSceneMode>& e)
                                  {
                                      e.value("Single", LoadSceneMode::Single);
                                      e.value("Additive", LoadSceneMode::Additive);
                                  });
    image.add<SceneManager>("KavelEngine.SceneManagement", "SceneManager");
    // Each combination of arguments is a separate delegate type and is added on its own: a scene
    // alone, a scene with its load mode, and a pair of scenes.
    image.add_generic<EventAction<Scene>>();
    image.add_generic<EventAction<Scene, LoadSceneMode>>();
    image.add_generic<EventAction<Scene, Scene>>();
}
} // namespace kvapi
