/*
 * Answers the engine's internal calls from one global, g_Engine, so that game scripts run in a
 * test without the engine. Tests fill its maps and queues with the answers they want, and read
 * from its lists what the scripts asked for or did. StartGameTestEngine registers the fakes once
 * for the process, starts the script runtime and gives the caller a fresh FakeEngine, so it has to
 * run before a test changes g_Engine. Objects are known by their wrapper's address, and ownerOf
 * leads from a component to its game object. TestActor and TestListener are script classes that
 * record turns and events in the same place.
 */
#include "Game/Tests/GameTestEngine.h"

#include "Game/Core/TurnTaker.h"
#include "Game/GameImage.h"
#include "UIToolkit/UIToolkitImage.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/AsyncOperation.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/ScriptableObject.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "ScriptAPI/Tests/FakeRealtimeClock.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"
#include "UIToolkit/UIToolkitImage.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace game_test
{
// StartGameTestEngine assigns a new value to this object in place, so its address, and that of
// defaultTransform inside it, stays the same for the whole process.
FakeEngine g_Engine;

namespace
{
using KavelEngine::Vector3;
using kvapi::FromBinding;

// The game's image joins the engine's before the runtime starts.
const bool g_GameImageAtStart = (kvui::DeclareUIToolkitImage(), kvgame::DeclareGameImage(), true);

// The wrapper's native pointer holds the address of a FakeTransform, as NewTransform stores it; a
// wrapper made in another way must not come here. Position reads and writes count in
// transformCalls, as transform lookups do.
FakeTransform& EngineTransform(ScriptingObject* transform)
{
    ++g_Engine.transformCalls;
    return *reinterpret_cast<FakeTransform*>(FromBinding<KavelEngine::Transform>(transform)->m_NativePtr.value);
}
// Something without an owner stands for itself, so a game object or a lone component can serve as
// its own key.
const void* EngineOwner(const void* component)
{
    const auto owner = g_Engine.ownerOf.find(component);
    return owner != g_Engine.ownerOf.end() ? owner->second : component;
}
// Looks in four places, the most specific first: a transform listed for the component itself, one
// listed for its owner, a new one if ownTransforms is set, and last the shared g_Engine.transform.
ScriptingObject* EngineGetTransform(ScriptingObject* component)
{
    ++g_Engine.transformCalls;
    auto found = g_Engine.transforms.find(component);
    if (found == g_Engine.transforms.end())
        found = g_Engine.transforms.find(EngineOwner(component));
    // The new transform is filed under the owner, so a second component of the same object finds
    // it instead of making another. The wrapper keeps the address of the element in
    // madeTransforms, so that container must not move its elements as it grows.
    if (found == g_Engine.transforms.end() && g_Engine.ownTransforms)
        found = g_Engine.transforms
                    .emplace(EngineOwner(component), NewTransform(g_Engine.madeTransforms.emplace_back()))
                    .first;
    return kvapi::ToBinding(found != g_Engine.transforms.end() ? found->second : g_Engine.transform);
}
// Without a listed owner or a gameObjectOf hook, the component passes for its own game object.
ScriptingObject* EngineGetGameObject(ScriptingObject* component)
{
    if (const auto owner = g_Engine.ownerOf.find(component); owner != g_Engine.ownerOf.end())
        return owner->second;
    return g_Engine.gameObjectOf != nullptr ? g_Engine.gameObjectOf(component) : component;
}
// Local and world position are stored apart: setting one leaves the other as it was, and a parent
// has no influence on either.
void EngineSetLocalPosition(ScriptingObject* transform, const Vector3f* value)
{
    EngineTransform(transform).localPosition = *reinterpret_cast<const Vector3*>(value);
}
void EngineGetLocalPosition(ScriptingObject* transform, Vector3f* value)
{
    *reinterpret_cast<Vector3*>(value) = EngineTransform(transform).localPosition;
}
void EngineGetPosition(ScriptingObject* transform, Vector3f* value)
{
    *reinterpret_cast<Vector3*>(value) = EngineTransform(transform).position;
}
void EngineSetPosition(ScriptingObject* transform, const Vector3f* value)
{
    EngineTransform(transform).position = *reinterpret_cast<const Vector3*>(value);
}
float EngineGetTime()
{
    return g_Engine.time;
}
float EngineGetDeltaTime()
{
    return g_Engine.deltaTime;
}
// Keeps the type as a number beside the text, which is what LogsOfType counts by. The context
// object is dropped.
void EngineLog(int32_t type, ScriptingObject* message, ScriptingObject*)
{
    g_Engine.logs.emplace_back(type, srt::StringToUTF8(FromBinding<srt::String>(message)));
}
// Only records the request. The delay is dropped and the wrapper's native pointer stays, so the
// object still looks alive to the script afterwards.
void EngineDestroy(ScriptingObject* object, float)
{
    g_Engine.destroyed.push_back(object);
}
void EngineDontDestroyOnLoad(ScriptingObject* object)
{
    g_Engine.keptAcrossLoads.push_back(object);
}
// An object whose flags were not set answers 0.
int32_t EngineGetHideFlags(ScriptingObject* object)
{
    const auto found = g_Engine.hideFlags.find(object);
    return found != g_Engine.hideFlags.end() ? found->second : 0;
}
void EngineSetHideFlags(ScriptingObject* object, int32_t flags)
{
    g_Engine.hideFlags[object] = flags;
}
// An object without a listed name is called actor, so the script gets a usable string either way.
ScriptingObject* EngineGetName(ScriptingObject* object)
{
    const auto found = g_Engine.names.find(object);
    return kvapi::ToBinding(srt::StringNew(found != g_Engine.names.end() ? found->second.c_str() : "actor"));
}
// A missing key gives the caller's default. Whole numbers and floats live in separate maps, so a
// key saved as one kind is not found as the other.
int32_t EngineGetInt(ScriptingObject* key, int32_t defaultValue)
{
    const auto found = g_Engine.intPrefs.find(srt::StringToUTF8(FromBinding<srt::String>(key)));
    return found != g_Engine.intPrefs.end() ? found->second : defaultValue;
}
float EngineGetFloat(ScriptingObject* key, float defaultValue)
{
    const auto found = g_Engine.floatPrefs.find(srt::StringToUTF8(FromBinding<srt::String>(key)));
    return found != g_Engine.floatPrefs.end() ? found->second : defaultValue;
}
// Reports success every time, so a script sees no refused write.
bool EngineSetInt(ScriptingObject* key, int32_t value)
{
    g_Engine.intPrefs[srt::StringToUTF8(FromBinding<srt::String>(key))] = value;
    return true;
}
bool EngineSetFloat(ScriptingObject* key, float value)
{
    g_Engine.floatPrefs[srt::StringToUTF8(FromBinding<srt::String>(key))] = value;
    return true;
}
ScriptingObject* EngineGetComponents(ScriptingObject* self, ScriptingObject* type, bool, bool, bool includeInactive,
                                     bool, ScriptingObject*)
{
    // Holds the flag of the latest search only. The flag does not filter the answer: listed
    // children are returned whether active or not.
    g_Engine.childrenIncludedInactive = includeInactive;
    // An object with listed children answers those of the asked class.
    if (const auto listed = g_Engine.inChildren.find(self); listed != g_Engine.inChildren.end())
    {
        // The script type object carries its class pointer in _impl.
        const auto* klass = reinterpret_cast<const srt::Class*>(FromBinding<srt::SystemType>(type)->_impl.value);
        std::vector<srt::Object*> matches;
        for (srt::Object* component : listed->second)
            if (srt::ClassIsSubclassOf(component->klass, klass))
                matches.push_back(component);
        // The array has the asked class as its element type and keeps the order of the list. A
        // listed object without a match answers an empty array, not null.
        auto* result = srt::ArrayNew(klass, static_cast<intptr_t>(matches.size()));
        for (size_t i = 0; i < matches.size(); ++i)
            reinterpret_cast<srt::Object**>(static_cast<srt::Array<srt::Object*>*>(result)->data())[i] = matches[i];
        return reinterpret_cast<ScriptingObject*>(result);
    }
    // An object without a list gets the array the test put in children, whatever type was asked
    // for, or null if there is none.
    return reinterpret_cast<ScriptingObject*>(g_Engine.children);
}
// Remembers the latest value for each object; parents and children are not affected.
void EngineSetActive(ScriptingObject* gameObject, bool value)
{
    g_Engine.active[gameObject] = value;
}
// The caller passes the address just past the slot for its result, so the answer goes to index -1.
// An owner with a component list is searched first; otherwise componentOf and then
// componentFallback decide.
void EngineFastPath(ScriptingObject* self, ScriptingObject* type, void* oneFurther)
{
    if (const auto listed = g_Engine.components.find(EngineOwner(self)); listed != g_Engine.components.end())
    {
        const auto* klass =
            reinterpret_cast<const srt::Class*>(FromBinding<srt::SystemType>(type)->_impl.value);
        srt::Object* match = nullptr;
        // The first component in list order that is of the asked class or derived from it wins. If
        // none is, the answer is null and the fallbacks below are not tried.
        for (srt::Object* component : listed->second)
            if (match == nullptr && srt::ClassIsSubclassOf(component->klass, klass))
                match = component;
        static_cast<srt::Object**>(oneFurther)[-1] = match;
        return;
    }
    // This component is answered without a look at its class, and it is found under the object
    // itself, not under its owner.
    const auto found = g_Engine.componentOf.find(self);
    srt::Object* component = found != g_Engine.componentOf.end() ? found->second : nullptr;
    if (component == nullptr && g_Engine.componentFallback != nullptr)
        component = g_Engine.componentFallback(
            reinterpret_cast<const srt::Class*>(FromBinding<srt::SystemType>(type)->_impl.value));
    static_cast<srt::Object**>(oneFurther)[-1] = component;
}
// A transform without an entry has no parent, which makes it a root.
ScriptingObject* EngineGetParent(ScriptingObject* transform)
{
    const auto found = g_Engine.parents.find(transform);
    return kvapi::ToBinding(found != g_Engine.parents.end() ? found->second : nullptr);
}
// Records the bounds of every call, then takes the next scripted draw. Draws are not held to the
// bounds: with 7 and 2 queued, three calls for 0 to 3 answer 7, 2 and then 0, the minimum, once
// the queue is empty.
int32_t EngineRandomRange(int32_t min, int32_t max)
{
    g_Engine.ranges.emplace_back(min, max);
    if (g_Engine.draws.empty())
        return min;
    const int32_t draw = g_Engine.draws.front();
    g_Engine.draws.erase(g_Engine.draws.begin());
    return draw;
}
// Takes the next scripted value, or the middle of the range when none is queued.
float EngineRandomValue()
{
    if (g_Engine.values.empty())
        return 0.5f;
    const float value = g_Engine.values.front();
    g_Engine.values.erase(g_Engine.values.begin());
    return value;
}
ScriptingObject* EngineLoad(ScriptingObject* path, ScriptingObject*)
{
    const std::string text = srt::StringToUTF8(FromBinding<srt::String>(path));
    // The path is recorded before the lookup, so a load that finds nothing shows up too. The asked
    // type is ignored.
    g_Engine.loads.push_back(text);
    const auto found = g_Engine.resources.find(text);
    return reinterpret_cast<ScriptingObject*>(found != g_Engine.resources.end() ? found->second : nullptr);
}
ScriptingObject* EngineLoadAll(ScriptingObject* path, ScriptingObject*)
{
    const std::string text = srt::StringToUTF8(FromBinding<srt::String>(path));
    // The prefix sets loads of a whole folder apart from single loads in the same list.
    g_Engine.loads.push_back("all:" + text);
    const auto found = g_Engine.resourceSets.find(text);
    return reinterpret_cast<ScriptingObject*>(found != g_Engine.resourceSets.end() ? found->second : nullptr);
}
// Records the method and its delay without calling it; a test that wants the effect calls the
// method itself.
void EngineInvoke(ScriptingObject*, ScriptingObject* method, float time)
{
    g_Engine.invokes.emplace_back(srt::StringToUTF8(FromBinding<srt::String>(method)), time);
}
ScriptingObject* EngineMainCamera()
{
    return kvapi::ToBinding(g_Engine.mainCamera);
}
ScriptingObject* EngineAllCameras()
{
    // A test that sets only the main camera still gets it listed here. With no camera at all the
    // array is empty, not null.
    std::vector<KavelEngine::Object*> all = g_Engine.cameras;
    if (all.empty() && g_Engine.mainCamera != nullptr)
        all.push_back(g_Engine.mainCamera);
    auto* cameras = srt::Array<kvapi::Ref<KavelEngine::Camera>>::New(static_cast<intptr_t>(all.size()));
    for (size_t i = 0; i < all.size(); ++i)
        (*cameras)[static_cast<intptr_t>(i)] = static_cast<KavelEngine::Camera*>(all[i]);
    return reinterpret_cast<ScriptingObject*>(cameras);
}
void EngineSetOrthographicSize(ScriptingObject*, float size)
{
    // Sizes are kept in call order, without the camera they were set on.
    g_Engine.orthographicSizes.push_back(size);
}
// The scene's objects of the type, in their order; none without a match.
ScriptingObject* EngineFindObjects(ScriptingObject* type)
{
    const auto* klass = reinterpret_cast<const srt::Class*>(FromBinding<srt::SystemType>(type)->_impl.value);
    std::vector<srt::Object*> matches;
    // A search for a base class also finds the objects of derived classes.
    for (srt::Object* object : g_Engine.sceneObjects)
        if (srt::ClassIsSubclassOf(object->klass, klass))
            matches.push_back(object);
    // No match answers null, not an empty array.
    if (matches.empty())
        return nullptr;
    auto* array = srt::Array<kvapi::Ref<KavelEngine::Object>>::New(static_cast<intptr_t>(matches.size()));
    for (size_t i = 0; i < matches.size(); ++i)
        array->data()[i] = static_cast<KavelEngine::Object*>(matches[i]);
    return kvapi::ToBinding(array);
}
// The name must match a key of found exactly.
ScriptingObject* EngineFind(ScriptingObject* name)
{
    const auto found = g_Engine.found.find(srt::StringToUTF8(FromBinding<srt::String>(name)));
    return kvapi::ToBinding(found != g_Engine.found.end() ? found->second : nullptr);
}
void EngineActiveScene(int32_t* handle)
{
    *handle = 77;
}
int32_t EngineSceneBuildIndex(int32_t handle)
{
    // Only the handle given out by EngineActiveScene has a build index; any other answers -1.
    return handle == 77 ? g_Engine.activeBuildIndex : -1;
}
// Every load answers an operation of its own, done when the test says so.
ScriptingObject* EngineLoadScene(ScriptingObject*, int32_t index, bool additive, bool)
{
    g_Engine.sceneLoads.emplace_back(index, additive);
    // One flag serves all operations, so a new load also makes an earlier operation read as
    // unfinished.
    g_Engine.sceneLoadDone = false;
    auto* operation = static_cast<KavelEngine::AsyncOperation*>(srt::ObjectNew(srt::ClassOf<KavelEngine::AsyncOperation>()));
    // A handle other than zero makes the operation look started. It is not a real address, and
    // EngineSceneLoadDone does not look at the operation.
    operation->m_NativeHandle.value = 1;
    return kvapi::ToBinding(operation);
}
bool EngineSceneLoadDone(ScriptingObject*)
{
    return g_Engine.sceneLoadDone;
}
void EngineOpenUrl(ScriptingObject* url)
{
    g_Engine.openedUrls.push_back(srt::StringToUTF8(FromBinding<srt::String>(url)));
}
void EngineSetParent(ScriptingObject* transform, ScriptingObject* parent, bool worldPositionStays)
{
    // A null parent is stored as null, which EngineGetParent answers just as it does for a root.
    // Positions are not recalculated; keptWorldPose tells what the latest caller asked for.
    g_Engine.parents[transform] = FromBinding<KavelEngine::Transform>(parent);
    g_Engine.keptWorldPose = worldPositionStays;
}
// A member-by-member copy of a script object, as instantiation copies assets
// and the components of a prefab.
srt::Object* EngineCopyScriptObject(srt::Object* original)
{
    const srt::Class* klass = original->klass;
    srt::Object* copy = srt::ObjectNew(klass);
    // The copy starts after the object header, so the new object keeps the header ObjectNew gave
    // it. References are copied as they are: both objects then share what they point to, and a
    // copied native pointer makes the copy as alive as its original.
    std::memcpy(reinterpret_cast<char*>(copy) + sizeof(srt::Object),
                reinterpret_cast<const char*>(original) + sizeof(srt::Object), klass->instanceSize - sizeof(srt::Object));
    return copy;
}
// Assets are copied; a game object becomes a new live one that carries a
// copy of the original's one component.
ScriptingObject* EngineClone(ScriptingObject* original)
{
    auto* source = FromBinding<srt::Object>(original);
    // Only scriptable objects take this way; anything else, null included, becomes a game object
    // below.
    if (source != nullptr && srt::ObjectIsInstanceOf(source, srt::ClassOf<KavelEngine::ScriptableObject>()))
    {
        srt::Object* copy = EngineCopyScriptObject(source);
        g_Engine.clones.push_back(copy);
        return kvapi::ToBinding(copy);
    }
    auto* clone = NewAlive<KavelEngine::GameObject>();
    // This copy gets no entry in ownerOf, so its game object comes from the gameObjectOf hook or
    // is the copy itself.
    if (const auto found = g_Engine.componentOf.find(original); found != g_Engine.componentOf.end())
        g_Engine.componentOf[clone] = EngineCopyScriptObject(found->second);
    if (const auto listed = g_Engine.components.find(original); listed != g_Engine.components.end())
    {
        std::vector<srt::Object*> copies;
        for (srt::Object* component : listed->second)
        {
            copies.push_back(EngineCopyScriptObject(component));
            // Without this link a copied component would name itself as its game object and would
            // not share a transform with its siblings.
            g_Engine.ownerOf[copies.back()] = kvapi::ToBinding(clone);
        }
        g_Engine.components[clone] = std::move(copies);
    }
    // Clones of both kinds are kept in the order they were made.
    g_Engine.clones.push_back(clone);
    return kvapi::ToBinding(clone);
}
void EngineCreateGameObject(ScriptingObject* wrapper, ScriptingObject*)
{
    // The wrapper exists already and lacks only a native object, without which it would look
    // destroyed. All game objects made here share this one, which is static because the wrappers
    // outlive the call.
    static scriptapi_test::FakeNativeObject native{0, -40};
    FromBinding<KavelEngine::GameObject>(wrapper)->m_NativePtr.value = reinterpret_cast<intptr_t>(&native);
    g_Engine.createdGameObjects.push_back(wrapper);
}
// A game object's sprite renderer: one shared renderer stands in for all.
void EngineGameObjectFastPath(ScriptingObject* self, ScriptingObject* type, void* oneFurther)
{
    static KavelEngine::SpriteRenderer* renderer = nullptr;
    // The renderer is kept between calls and made anew if its class is no longer the current
    // SpriteRenderer class.
    if (renderer == nullptr || renderer->klass != srt::ClassOf<KavelEngine::SpriteRenderer>())
        renderer = NewAlive<KavelEngine::SpriteRenderer>();
    EngineFastPath(self, type, oneFurther);
    // The renderer fills in whenever the ordinary lookup finds nothing, whatever type was asked
    // for, so a component search on a game object does not answer null here.
    if (static_cast<srt::Object**>(oneFurther)[-1] == nullptr)
        static_cast<srt::Object**>(oneFurther)[-1] = renderer;
}
// A game object and its components thus reach the same transform, through the same tables.
ScriptingObject* EngineGameObjectTransform(ScriptingObject* gameObject)
{
    return EngineGetTransform(gameObject);
}
ScriptingObject* EngineTransformFind(ScriptingObject* transform, ScriptingObject* name)
{
    // The key is the pair of parent and name. A path with several steps is matched as one string,
    // not walked.
    const auto found = g_Engine.childNamed.find(
        {FromBinding<KavelEngine::Transform>(transform), srt::StringToUTF8(FromBinding<srt::String>(name))});
    return kvapi::ToBinding(found != g_Engine.childNamed.end() ? found->second : nullptr);
}
// Answers the first listed child component of the asked class, or null when the object has no list
// or no match. The flag for inactive children is ignored.
ScriptingObject* EngineNoChildComponent(ScriptingObject* gameObject, ScriptingObject* type, bool)
{
    const auto listed = g_Engine.inChildren.find(gameObject);
    if (listed == g_Engine.inChildren.end())
        return nullptr;
    const auto* klass = reinterpret_cast<const srt::Class*>(FromBinding<srt::SystemType>(type)->_impl.value);
    for (srt::Object* component : listed->second)
        if (srt::ClassIsSubclassOf(component->klass, klass))
            return kvapi::ToBinding(component);
    return nullptr;
}
// A search of the parents finds the object's one component when it is of
// the class asked for, and none otherwise.
ScriptingObject* EngineComponentInParent(ScriptingObject* gameObject, ScriptingObject* type)
{
    // Looks at this object only: neither the parents map nor the component lists are consulted.
    const auto found = g_Engine.componentOf.find(gameObject);
    if (found == g_Engine.componentOf.end() || found->second == nullptr)
        return nullptr;
    const auto* klass = reinterpret_cast<const srt::Class*>(FromBinding<srt::SystemType>(type)->_impl.value);
    return srt::ClassIsSubclassOf(found->second->klass, klass) ? kvapi::ToBinding(found->second) : nullptr;
}
// spritesSet keeps every assignment in order over all renderers, a null sprite included, while
// rendererSprites holds the latest one of each.
void EngineSetSprite(ScriptingObject* renderer, ScriptingObject* sprite)
{
    g_Engine.spritesSet.push_back(FromBinding<srt::Object>(sprite));
    g_Engine.rendererSprites[renderer] = FromBinding<srt::Object>(sprite);
}
// A renderer that was given no sprite answers null.
ScriptingObject* EngineGetSprite(ScriptingObject* renderer)
{
    const auto found = g_Engine.rendererSprites.find(renderer);
    return found != g_Engine.rendererSprites.end() ? kvapi::ToBinding(found->second) : nullptr;
}
void EngineSetRendererEnabled(ScriptingObject* renderer, bool value)
{
    g_Engine.rendererEnabled[renderer] = value;
}
bool EngineGetRendererEnabled(ScriptingObject* renderer)
{
    const auto found = g_Engine.rendererEnabled.find(renderer);
    // A renderer counts as enabled until a script or test turns it off.
    return found == g_Engine.rendererEnabled.end() || found->second;
}
bool EngineIsEditor()
{
    return g_Engine.isEditor;
}
int32_t EnginePlatform()
{
    return g_Engine.platform;
}
bool EngineIsDebugBuild()
{
    return g_Engine.isDebugBuild;
}

// Both classes need to be part of an image so that script objects of them can be made and their
// methods looked up by name.
const srt::ImageRegistration kGameTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<TestActor>("GameTest", "TestActor");
        image.add<TestListener>("GameTest", "TestListener");
    },
};
// Runs during static initialization, before the runtime starts; StartGameTestEngine checks the
// flag.
const bool g_GameTestImageAtStart = (srt::DeclareImage("GameTests.dll", kGameTestImage, 1), true);

// Binds the fakes by the full name of the internal call. They read g_Engine when they are called,
// so one registration serves every test although the state behind it is replaced.
void RegisterFakes()
{
    srt::RegisterInternalCall("KavelEngine.Component::get_transform", &EngineGetTransform);
    srt::RegisterInternalCall("KavelEngine.Component::get_gameObject", &EngineGetGameObject);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_localPosition", &EngineSetLocalPosition);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_localPosition", &EngineGetLocalPosition);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_position", &EngineGetPosition);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_position", &EngineSetPosition);
    srt::RegisterInternalCall("KavelEngine.Time::get_time", &EngineGetTime);
    srt::RegisterInternalCall("KavelEngine.Time::get_deltaTime", &EngineGetDeltaTime);
    srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &EngineLog);
    srt::RegisterInternalCall("KavelEngine.Object::Destroy", &EngineDestroy);
    srt::RegisterInternalCall("KavelEngine.Object::DontDestroyOnLoad", &EngineDontDestroyOnLoad);
    srt::RegisterInternalCall("KavelEngine.Object::get_name", &EngineGetName);
    srt::RegisterInternalCall("KavelEngine.Object::get_hideFlags", &EngineGetHideFlags);
    srt::RegisterInternalCall("KavelEngine.Object::set_hideFlags", &EngineSetHideFlags);
    srt::RegisterInternalCall("KavelEngine.PlayerPrefs::GetInt", &EngineGetInt);
    srt::RegisterInternalCall("KavelEngine.PlayerPrefs::GetFloat", &EngineGetFloat);
    srt::RegisterInternalCall("KavelEngine.PlayerPrefs::TrySetInt", &EngineSetInt);
    srt::RegisterInternalCall("KavelEngine.PlayerPrefs::TrySetFloat", &EngineSetFloat);
    srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentsInternal", &EngineGetComponents);
    srt::RegisterInternalCall("KavelEngine.GameObject::SetActive", &EngineSetActive);
    srt::RegisterInternalCall("KavelEngine.Component::GetComponentFastPath", &EngineFastPath);
    srt::RegisterInternalCall("KavelEngine.Transform::get_parentInternal", &EngineGetParent);
    srt::RegisterInternalCall("KavelEngine.Random::RandomRangeInt", &EngineRandomRange);
    srt::RegisterInternalCall("KavelEngine.Random::get_value", &EngineRandomValue);
    // The fakes' coroutine handles hold no engine routine to free; a handle
    // the collector finalizes must not raise in whichever test it meets.
    srt::RegisterInternalCall("KavelEngine.Coroutine::ReleaseCoroutine()", +[](ScriptingObject*) {});
    srt::RegisterInternalCall("KavelEngine.Resources::Load", &EngineLoad);
    srt::RegisterInternalCall("KavelEngine.Resources::LoadAll", &EngineLoadAll);
    srt::RegisterInternalCall("KavelEngine.MonoBehaviour::Invoke", &EngineInvoke);
    srt::RegisterInternalCall("KavelEngine.Camera::get_main", &EngineMainCamera);
    srt::RegisterInternalCall("KavelEngine.Camera::get_allCameras", &EngineAllCameras);
    srt::RegisterInternalCall("KavelEngine.Camera::set_orthographicSize", &EngineSetOrthographicSize);
    srt::RegisterInternalCall("KavelEngine.GameObject::Find", &EngineFind);
    srt::RegisterInternalCall("KavelEngine.Object::FindObjectsOfType", &EngineFindObjects);
    srt::RegisterInternalCall("KavelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene",
                              &EngineActiveScene);
    srt::RegisterInternalCall("KavelEngine.SceneManagement.Scene::GetBuildIndexInternal", &EngineSceneBuildIndex);
    srt::RegisterInternalCall("KavelEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
                              &EngineLoadScene);
    srt::RegisterInternalCall("KavelEngine.AsyncOperation::get_isDone", &EngineSceneLoadDone);
    srt::RegisterInternalCall("KavelEngine.Application::OpenURL", &EngineOpenUrl);
    srt::RegisterInternalCall("KavelEngine.Transform::SetParent", &EngineSetParent);
    srt::RegisterInternalCall("KavelEngine.Object::Internal_CloneSingle", &EngineClone);
    srt::RegisterInternalCall("KavelEngine.GameObject::Internal_CreateGameObject", &EngineCreateGameObject);
    // Component and GameObject have a call of their own for the same lookup. Only this one falls
    // back on the shared sprite renderer.
    srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentFastPath", &EngineGameObjectFastPath);
    srt::RegisterInternalCall("KavelEngine.GameObject::get_transform", &EngineGameObjectTransform);
    srt::RegisterInternalCall("KavelEngine.Transform::Find", &EngineTransformFind);
    srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentInChildren", &EngineNoChildComponent);
    srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentInParent", &EngineComponentInParent);
    srt::RegisterInternalCall("KavelEngine.SpriteRenderer::SetSprite_INTERNAL", &EngineSetSprite);
    srt::RegisterInternalCall("KavelEngine.SpriteRenderer::GetSprite_INTERNAL", &EngineGetSprite);
    srt::RegisterInternalCall("KavelEngine.Renderer::set_enabled", &EngineSetRendererEnabled);
    srt::RegisterInternalCall("KavelEngine.Renderer::get_enabled", &EngineGetRendererEnabled);
    srt::RegisterInternalCall("KavelEngine.Application::get_isEditor", &EngineIsEditor);
    srt::RegisterInternalCall("KavelEngine.Application::get_platform", &EnginePlatform);
    srt::RegisterInternalCall("KavelEngine.Debug::get_isDebugBuild", &EngineIsDebugBuild);
}

// Saved games.
// A folder of this process, removed at its exit.
char g_ProcessDataPath[64] = "";
// The first call makes the folder and later calls return the same path, so files saved by one test
// are still there for the next in this process.
const std::string& ProcessDataPath()
{
    static const std::string path = []
    {
        // mkdtemp writes the folder's real name over the X characters, so it needs a writable
        // buffer. The template takes 29 of the 64 bytes with its end mark. The buffer is global
        // because the exit handler captures nothing.
        std::strcpy(g_ProcessDataPath, "/tmp/kavel-game-tests-XXXXXX");
        // On failure the common temporary folder serves instead. Returning before the exit handler
        // is registered matters, as it would otherwise delete by this buffer's name.
        if (mkdtemp(g_ProcessDataPath) == nullptr)
            return std::string("/tmp");
        std::atexit(
            []
            {
                std::error_code ignored;
                // The overload with an error code reports a failed removal without throwing, which
                // would end the process during exit.
                std::filesystem::remove_all(g_ProcessDataPath, ignored);
            });
        return std::string(g_ProcessDataPath);
    }();
    return path;
}
// Read from g_Engine on each call, so a test can point saved games at a folder of its own.
ScriptingObject* EnginePersistentDataPath()
{
    return kvapi::ToBinding(srt::StringNew(g_Engine.dataPath.c_str()));
}
// Recorded as a log of the exception type with the exception's text.
void EngineLogException(ScriptingObject* exception, ScriptingObject*)
{
    g_Engine.logs.emplace_back(4, srt::StringToUTF8(srt::ObjectToString(FromBinding<srt::Object>(exception))));
}
void RegisterSaveFakes()
{
    srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_LogException", &EngineLogException);
    srt::RegisterInternalCall("KavelEngine.Application::get_persistentDataPath", &EnginePersistentDataPath);
    // Real time follows the same value as game time, so a test that advances time moves both
    // clocks together.
    scriptapi_test::UseFakeRealtime([] { return g_Engine.time; });
}
} // namespace

// Script exceptions are filed under 4, so LogsOfType(4) gives their number.
int FakeEngine::LogsOfType(int type) const
{
    return static_cast<int>(
        std::count_if(logs.begin(), logs.end(), [type](const auto& entry) { return entry.first == type; }));
}

namespace
{
// A local static exists from its first use on, whatever the order in which other files initialize
// theirs.
std::vector<uint32_t>& KeptForTest()
{
    static std::vector<uint32_t> kept;
    return kept;
}
} // namespace

// Holds a collector handle on the object, so it survives a collection even if only native test
// code refers to it. The handle lasts until the next StartGameTestEngine. Null is ignored, and an
// object passed twice gets two handles, both of them freed.
void KeepForTest(srt::Object* object)
{
    if (object != nullptr)
        KeptForTest().push_back(srt::GCHandleNew(object));
}

// Returns false if the runtime does not start, in which case g_Engine and the kept objects stay as
// they were.
bool StartGameTestEngine()
{
    // Registration happens in the first call only, and before the runtime starts.
    static const bool registered = (RegisterFakes(), RegisterSaveFakes(), true);
    if (!registered || !g_GameImageAtStart || !g_GameTestImageAtStart || !scriptapi_test::StartScriptAPIRuntime())
        return false;
    // The objects kept for the previous test are released here; the list is cleared at once so
    // that no handle is freed twice.
    for (uint32_t handle : KeptForTest())
        srt::GCHandleFree(handle);
    KeptForTest().clear();
    // The reset comes before the two assignments below, which it would otherwise wipe out.
    // Whatever a test put into g_Engine earlier is gone after this.
    g_Engine = FakeEngine{};
    // The wrapper has to be made after the runtime is up. It serves every component without a
    // transform of its own.
    g_Engine.transform = NewTransform(g_Engine.defaultTransform);
    g_Engine.dataPath = ProcessDataPath();
    return true;
}

void TestActor::AddTurnEndedHandler(kvgame::TurnEndedHandler* handler)
{
    kvgame::AddTurnEnded(turnEnded, handler);
}
void TestActor::RemoveTurnEndedHandler(kvgame::TurnEndedHandler* handler)
{
    kvgame::RemoveTurnEnded(turnEnded, handler);
}
// Unless holdTurn is set, the turn ends inside this call, so the handlers run before StartTurn
// returns. With holdTurn the test ends the turn itself through EndTurn.
void TestActor::StartTurn()
{
    g_Engine.actorStarts.push_back(id);
    if (!holdTurn)
        EndTurn();
}
// Passes the actor along, so that a handler can tell whose turn is over.
void TestActor::EndTurn()
{
    kvgame::RaiseTurnEnded(turnEnded, this);
}
// Declares the interface as well as the methods, so the game can treat the actor as a turn taker.
// The fields id, canAct and holdTurn are not registered; tests set them directly.
void TestActor::RegisterClass(srt::ClassBuilder<TestActor>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.implements<kvgame::ITurnTaker>();
    c.field<&TestActor::turnEnded>("turnEnded", srt::Private);
    c.method<&TestActor::AddTurnEndedHandler>("AddTurnEndedHandler");
    c.method<&TestActor::RemoveTurnEndedHandler>("RemoveTurnEndedHandler");
    c.method<&TestActor::CanAct>("CanAct");
    c.method<&TestActor::StartTurn>("StartTurn");
}
TestActor* NewTestActor(int32_t id)
{
    auto* actor = NewAlive<TestActor>();
    actor->id = id;
    // A new actor can act from the start; a test that wants it skipped clears this.
    actor->canAct = true;
    return actor;
}

// Like the other handlers of this class, it only appends its argument to a list in g_Engine, so a
// test can check both the number and the order of events.
void TestListener::OnMapStarted(kvgame::WorldMap* map)
{
    g_Engine.startedMaps.push_back(map);
}
void TestListener::OnYearChanged(int32_t year)
{
    g_Engine.years.push_back(year);
}
void TestListener::OnOpenChanged(bool open)
{
    g_Engine.openChanges.push_back(open);
}
void TestListener::OnTilePlaced(kvgame::MapTile* tile)
{
    g_Engine.placedTiles.push_back(tile);
}
// NewListener finds the handlers by these names, so a handler that is not registered here cannot
// be attached.
void TestListener::RegisterClass(srt::ClassBuilder<TestListener>& c)
{
    c.method<&TestListener::OnTilePlaced>("OnTilePlaced");
    c.method<&TestListener::OnOpenChanged>("OnOpenChanged");
    c.method<&TestListener::OnMapStarted>("OnMapStarted");
    c.method<&TestListener::OnYearChanged>("OnYearChanged");
}
// Makes a delegate on one of TestListener's one-parameter methods, without a target object. The
// delegate class must take the argument type of the named handler.
srt::Delegate* NewListener(const srt::Class* delegateClass, const char* name)
{
    return srt::DelegateNew(delegateClass, nullptr, srt::ClassGetMethodByName(srt::ClassOf<TestListener>(), name, 1));
}

// Stores the address of the given transform, which EngineTransform reads back, so the
// FakeTransform must live as long as the wrapper is used.
KavelEngine::Transform* NewTransform(FakeTransform& transform)
{
    return scriptapi_test::NewWrapper<KavelEngine::Transform>(&transform);
}
} // namespace game_test
