/*
 * Decides which script bindings and engine classes get registered, and gives bindings their way
 * from a managed object to its native one. Both lists combine a fixed part written here with
 * entries that other code adds at run time, so additions have to be made before
 * RegisterBindingList or RegisterClassList runs. Binding families are merged and sorted by name
 * before they run, while classes go to the registry in list order. The accessors at the end read a
 * cached engine pointer or a plain handle, and come in raising and null-returning forms.
 */
#include "Runtime/Scripting/RegisterBindings.h"

#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Assets/PreloadData.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Meshes/TrailRenderer.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Scripting/AssetSceneBindings.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ObjectBindings.h"
#include "Runtime/Scripting/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture/Texture.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/Texture2DArray.h"
#include "Runtime/Textures/Texture/Texture3D.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

// A const at namespace scope is local to its file unless an extern declaration comes first, so the
// header has to stay included above these definitions.
const char* const kPlainHandleMissing = "GetRef";
const char* const kBitStreamHandleMissing = "CHECK_PTR";
const char* const kWWWHandleMissing = "WWW class has already been disposed.";

// The list holds the bindings whose implementations exist; the subsystems that
// implement the rest add theirs here as they land, one family a class.
void RegisterAnimationCurveBindings();
// Declared by hand, so a definition that is missing or renamed shows up as a link error once
// kBridgeFamilies takes its address.
void RegisterApplicationBindings();
void RegisterBoundsBindings();
void RegisterCameraBindings();
void RegisterComputeBufferBindings();
void RegisterCullingGroupBindings();
void RegisterCoroutineBindings();
void RegisterCursorBindings();
void RegisterDebugBindings();
void RegisterDebugLogHandlerBindings();
void RegisterGradientBindings();
void RegisterGLBindings();
void RegisterGraphicsBindings();
void RegisterInputBindings();
void RegisterLayerMaskBindings();
void RegisterMaterialBindings();
void RegisterMatrix4x4Bindings();
void RegisterMeshBindings();
void RegisterMonoBehaviourBindings();
void RegisterQualitySettingsBindings();
void RegisterQuaternionBindings();
void RegisterRandomBindings();
void RegisterRectOffsetBindings();
void RegisterRenderTextureBindings();
void RegisterRendererBindings();
void RegisterScreenBindings();
void RegisterScriptableObjectBindings();
void RegisterShaderBindings();
void RegisterSortingLayerBindings();
void RegisterSpriteBindings();
void RegisterSpriteDataUtilityBindings();
void RegisterSpriteRendererBindings();
void RegisterSystemInfoBindings();
void RegisterTextAssetBindings();
void RegisterTexture2DBindings();
void RegisterTexture3DBindings();
void RegisterTextureBindings();
void RegisterTimeBindings();
void RegisterTransformBindings();
void RegisterUnhandledExceptionHandlerBindings();

namespace
{
// The name is both the sort key and the identity that AddBindingFamily compares. It is held as a
// string, so the caller's text need not outlive the call.
struct BindingFamily
{
    std::string className;
    BindingFamilyFunction registerFunction;
};

// The order of the rows does not decide the order of the calls, because RegisterBindingList sorts
// a copy: Gradient stands before GL here, yet GL runs first. The names are std::string objects
// built during static initialization, so RegisterBindingList must not be called from another
// file's static initializer, where this table may still be unbuilt.
const BindingFamily kBridgeFamilies[] = {
    {"AnimationCurve", &RegisterAnimationCurveBindings},
    {"Application", &RegisterApplicationBindings},
    {"AssetBundleRequest", &RegisterAssetBundleRequestBindings},
    {"AsyncOperation", &RegisterAsyncOperationBindings},
    {"Behaviour", &RegisterBehaviourBindings},
    {"Bounds", &RegisterBoundsBindings},
    {"Camera", &RegisterCameraBindings},
    {"Component", &RegisterComponentBindings},
    {"ComputeBuffer", &RegisterComputeBufferBindings},
    {"Coroutine", &RegisterCoroutineBindings},
    {"CullingGroup", &RegisterCullingGroupBindings},
    {"Cursor", &RegisterCursorBindings},
    {"Debug", &RegisterDebugBindings},
    {"DebugLogHandler", &RegisterDebugLogHandlerBindings},
    {"GameObject", &RegisterGameObjectBindings},
    {"Gradient", &RegisterGradientBindings},
    {"GL", &RegisterGLBindings},
    {"Graphics", &RegisterGraphicsBindings},
    {"Hash128", &RegisterHash128Bindings},
    {"Input", &RegisterInputBindings},
    {"LayerMask", &RegisterLayerMaskBindings},
    {"Material", &RegisterMaterialBindings},
    {"Matrix4x4", &RegisterMatrix4x4Bindings},
    {"Mesh", &RegisterMeshBindings},
    {"MonoBehaviour", &RegisterMonoBehaviourBindings},
    {"Object", &RegisterObjectBindings},
    {"QualitySettings", &RegisterQualitySettingsBindings},
    {"Quaternion", &RegisterQuaternionBindings},
    {"Random", &RegisterRandomBindings},
    {"RectOffset", &RegisterRectOffsetBindings},
    {"RenderTexture", &RegisterRenderTextureBindings},
    {"Renderer", &RegisterRendererBindings},
    {"Resources", &RegisterResourcesBindings},
    {"Scene", &RegisterSceneBindings},
    {"Screen", &RegisterScreenBindings},
    {"ScriptableObject", &RegisterScriptableObjectBindings},
    {"Shader", &RegisterShaderBindings},
    {"SortingLayer", &RegisterSortingLayerBindings},
    {"Sprite", &RegisterSpriteBindings},
    {"SpriteRenderer", &RegisterSpriteRendererBindings},
    {"Sprites.DataUtility", &RegisterSpriteDataUtilityBindings},
    {"SystemInfo", &RegisterSystemInfoBindings},
    {"TextAsset", &RegisterTextAssetBindings},
    {"Texture", &RegisterTextureBindings},
    {"Texture2D", &RegisterTexture2DBindings},
    {"Texture3D", &RegisterTexture3DBindings},
    {"Time", &RegisterTimeBindings},
    {"Transform", &RegisterTransformBindings},
    {"UnhandledExceptionHandler", &RegisterUnhandledExceptionHandlerBindings},
};

// Built on the first call, which lets AddBindingFamily be used even from static initializers of
// other files. Only the construction is synchronized by the language; calls that change or read
// the vector must not overlap.
std::vector<BindingFamily>& AddedBindingFamilies()
{
    static std::vector<BindingFamily> families;
    return families;
}

// Ignores case, and a name that is a prefix of another comes first: Sprite before SpriteRenderer,
// and that before Sprites.DataUtility because r precedes s. The lambda takes unsigned char since
// std::tolower is undefined for negative values other than EOF.
bool ClassNameLess(const BindingFamily& a, const BindingFamily& b)
{
    return std::lexicographical_compare(a.className.begin(), a.className.end(), b.className.begin(), b.className.end(),
                                        [](unsigned char l, unsigned char r)
                                        { return std::tolower(l) < std::tolower(r); });
}
} // namespace

// Adding a name again replaces its function and keeps its place. The comparison is exact, unlike
// the sort, and looks only at added families: a name that is also in kBridgeFamilies yields two
// entries, and both run, the fixed one first. `className` must not be null.
void AddBindingFamily(const char* className, BindingFamilyFunction registerFunction)
{
    std::vector<BindingFamily>& families = AddedBindingFamilies();
    for (BindingFamily& family : families)
    {
        if (family.className == className)
        {
            family.registerFunction = registerFunction;
            return;
        }
    }
    families.push_back({className, registerFunction});
}

namespace
{
std::vector<BindingRegistration>& BindingRegistrations()
{
    static std::vector<BindingRegistration> registrations;
    return registrations;
}
} // namespace

// Returns the live vector and not a snapshot; the next RegisterBindingList empties it, and further
// notes may move its elements.
const std::vector<BindingRegistration>& GetBindingRegistrations()
{
    return BindingRegistrations();
}

void NoteBindingRegistration(const char* name, const std::type_info& signature)
{
    // Keeping the address is enough, because a type_info that comes from typeid lives until the
    // program ends and cannot be copied.
    BindingRegistrations().push_back({name, &signature});
}

void RegisterBindingList()
{
    // Starts the record afresh, so a second run does not list every binding twice.
    BindingRegistrations().clear();
    // Works on a copy, which leaves the fixed table untouched and lets a registration function
    // call AddBindingFamily without disturbing the loop below. Such a late family first runs with
    // the next call.
    std::vector<BindingFamily> families(std::begin(kBridgeFamilies), std::end(kBridgeFamilies));
    families.insert(families.end(), AddedBindingFamilies().begin(), AddedBindingFamilies().end());
    // Stable, so families whose names compare equal keep the order in which they were put
    // together: fixed ones before added ones.
    std::stable_sort(families.begin(), families.end(), &ClassNameLess);
    for (const BindingFamily& family : families)
        family.registerFunction();
}

namespace
{
struct AddedClass
{
    int32_t classID;
    ClassCallbacks callbacks;
};

std::vector<AddedClass>& AddedClasses()
{
    static std::vector<AddedClass> classes;
    return classes;
}
} // namespace

// Keeps at most one entry per class id: a second call for the same id replaces all four callbacks,
// and a call with four nulls withdraws the entry. The change reaches the registry only when
// RegisterClassList next runs.
void AddClassRegistration(int32_t classID, ClassCallbackFunction registerClass, ClassCallbackFunction initialize,
                          ClassCallbackFunction postInitialize, ClassCallbackFunction cleanup)
{
    const ClassCallbacks callbacks{registerClass, initialize, postInitialize, cleanup};
    const bool remove = !registerClass && !initialize && !postInitialize && !cleanup;
    std::vector<AddedClass>& classes = AddedClasses();
    for (auto it = classes.begin(); it != classes.end(); ++it)
    {
        if (it->classID == classID)
        {
            if (remove)
                classes.erase(it);
            else
                it->callbacks = callbacks;
            // Has to leave the loop here, since erase has invalidated the iterator that the next
            // step would use.
            return;
        }
    }
    // Withdrawing an id that was never added does nothing, instead of storing an entry with four
    // nulls.
    if (!remove)
        classes.push_back({classID, callbacks});
}

// The build's classes in list order, then those handed down from above; the
// registry runs them by ascending id. Classes whose code has not landed yet are
// not listed.
void RegisterClassList()
{
    // After the id, the arguments are register, initialize, post-initialize and cleanup. A null
    // leaves out that step; each class listed here has at least the first.
    RegisterClassCallbacks(QualitySettings::kClassID, &QualitySettings::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Component::kClassID, &Component::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    // The null in third place matters: the callbacks share one function type, so without care for
    // position CleanupClass could land in the post-initialize slot and still compile.
    RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr,
                           &Behaviour::CleanupClass);
    RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, &Material::InitializeClass, nullptr,
                           &Material::CleanupClass);
    RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                           &Texture::CleanupClass);
    // Nulls are passed where a class has no such step of its own. Static members are inherited, so
    // for a class derived from Texture the name Texture2D::InitializeClass could compile and mean
    // the base's function, which would then be registered twice.
    RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Cubemap::kClassID, &Cubemap::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Texture3D::kClassID, &Texture3D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Texture2DArray::kClassID, &Texture2DArray::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
                           nullptr, &RenderTexture::CleanupClass);
    RegisterClassCallbacks(Transform::kClassID, &Transform::RegisterClass, nullptr, nullptr, nullptr);
    // Uses all four steps, as RenderSettings does further down; PlayerSettings is the only other
    // class here with a post-initialize step.
    RegisterClassCallbacks(Renderer::kClassID, &Renderer::RegisterClass, &Renderer::InitializeClass,
                           &Renderer::PostInitializeClass, &Renderer::CleanupClass);
    RegisterClassCallbacks(TextAsset::kClassID, &TextAsset::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
    // Initializes without a matching cleanup, as Camera and PlayerSettings do.
    RegisterClassCallbacks(MeshFilter::kClassID, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass, nullptr,
                           nullptr);
    RegisterClassCallbacks(MeshRenderer::kClassID, &MeshRenderer::RegisterClass, &MeshRenderer::InitializeClass,
                           nullptr, &MeshRenderer::CleanupClass);
    RegisterClassCallbacks(Sprite::kClassID, &Sprite::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(SpriteRenderer::kClassID, &SpriteRenderer::RegisterClass, &SpriteRenderer::InitializeClass,
                           nullptr, &SpriteRenderer::CleanupClass);
    RegisterClassCallbacks(TrailRenderer::kClassID, &TrailRenderer::RegisterClass, &TrailRenderer::InitializeClass,
                           nullptr, &TrailRenderer::CleanupClass);
    RegisterClassCallbacks(ScriptMapper::kClassID, &ScriptMapper::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(MonoBehaviour::kClassID, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass,
                           nullptr, &MonoBehaviour::CleanupClass);
    RegisterClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr,
                           &GameObject::CleanupClass);
    RegisterClassCallbacks(PreloadData::kClassID, &PreloadData::RegisterClass, &PreloadData::InitializeClass, nullptr,
                           &PreloadData::CleanupClass);
    RegisterClassCallbacks(LevelGameManager::kClassID, &LevelGameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(RenderSettings::kClassID, &RenderSettings::RegisterClass, &RenderSettings::InitializeClass,
                           &RenderSettings::PostInitializeClass, &RenderSettings::CleanupClass);
    RegisterClassCallbacks(LightProbes::kClassID, &LightProbes::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(LightmapSettings::kClassID, &LightmapSettings::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(InputManager::kClassID, &InputManager::RegisterClass, &InputManager::InitializeClass,
                           nullptr, &InputManager::CleanupClass);
    RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(FlareLayer::kClassID, &FlareLayer::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GraphicsSettings::kClassID, &GraphicsSettings::RegisterClass,
                           &GraphicsSettings::InitializeClass, nullptr, &GraphicsSettings::CleanupClass);
    RegisterClassCallbacks(TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(DelayedCallManager::kClassID, &DelayedCallManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(MonoScript::kClassID, &MonoScript::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(PlayerSettings::kClassID, &PlayerSettings::RegisterClass, &PlayerSettings::InitializeClass,
                           &PlayerSettings::PostInitializeClass, nullptr);
    RegisterClassCallbacks(BuildSettings::kClassID, &BuildSettings::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ResourceManager::kClassID, &ResourceManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(RuntimeInitializeOnLoadManager::kClassID, &RuntimeInitializeOnLoadManager::RegisterClass,
                           &RuntimeInitializeOnLoadManager::InitializeClass, nullptr,
                           &RuntimeInitializeOnLoadManager::CleanupClass);
    // Added classes come after the fixed ones, so an id that is also listed above reaches the
    // registry a second time, with the added callbacks.
    for (const AddedClass& added : AddedClasses())
        RegisterClassCallbacks(added.classID, added.callbacks.registerClass, added.callbacks.initialize,
                               added.callbacks.postInitialize, added.callbacks.cleanup);
}

Object* GetEngineObjectOrRaise(ScriptingObjectPtr wrapper)
{
    Object* object = ScriptingObjectGetCachedPtr(wrapper);
    // The callers take the result as non-null, so RaiseNullExceptionForObject must not return.
    if (object == nullptr)
        RaiseNullExceptionForObject(wrapper);
    return object;
}

Object* GetEngineObjectOfClassOrRaise(ScriptingObjectPtr wrapper, int32_t classID)
{
    Object* object = GetEngineObjectOrRaise(wrapper);
    // An object of the wrong class raises the same exception as a missing one. Derived classes
    // pass: asking for Renderer's id accepts a MeshRenderer if that class derives from it.
    if (!object->IsDerivedFrom(classID))
        RaiseNullExceptionForObject(wrapper);
    return object;
}

Object* GetEngineObjectOrNull(ScriptingObjectPtr wrapper)
{
    return ScriptingObjectGetCachedPtr(wrapper);
}

Object* GetEngineObjectOfClassOrNull(ScriptingObjectPtr wrapper, int32_t classID)
{
    Object* object = ScriptingObjectGetCachedPtr(wrapper);
    // The null test has to come first, as IsDerivedFrom is called on the object. The caller cannot
    // tell a missing object from one of another class; both give null.
    return object != nullptr && object->IsDerivedFrom(classID) ? object : nullptr;
}

// The handle is read from the bytes directly after the object header, so the managed class must
// keep its native pointer as its first instance field. With a header of 16 bytes, for example, the
// pointer would be at offset 16. A field placed before it would be taken for the handle.
void* GetPlainHandle(ScriptingObjectPtr object)
{
    return object != nullptr ? *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize)
                             : nullptr;
}

void* GetPlainHandleOrRaise(ScriptingObjectPtr object, const char* message)
{
    void* handle = GetPlainHandle(object);
    if (handle == nullptr)
        RaiseNullException("%s", message);
    return handle;
}

// `object` must not be null, as nothing here tests it. The old handle is overwritten without being
// freed, so its owner has to release it, as FreeHandle does by reading the pointer first.
void SetPlainHandle(ScriptingObjectPtr object, void* handle)
{
    *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize) = handle;
}
