/*
 * Replaces the script engine's internal calls with fakes that read and write g_World, so tests can
 * arrange a world and then see what the localization asked of it. StartLocalizationTestEngine
 * comes first in every test: it registers the fakes once, starts the runtime, and gives each test
 * a new world and reset localization state. NewGameObject, AddScriptOfClass and NewSource then
 * fill that world, and the game's own code reaches the same maps and lists through the registered
 * calls. The images with the script classes are declared during static initialization, before any
 * test runs.
 */
#include "Game/Localization/Tests/LocalizationTestEngine.h"

#include "Game/Localization/LocalizationCore.h"
#include "Game/Localization/LocalizationRegistration.h"
#include "Game/Localization/LocalizedComponent.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <algorithm>
#include <deque>

namespace l10n_test
{
// Shared by the fakes, the builders and the tests. It is replaced as a whole at each start, so
// pointers taken from it do not outlast a test.
FakeWorld g_World;

namespace
{
using KavelEngine::GameObject;
using KavelEngine::Transform;
using kvapi::FromBinding;

// The localization's classes stand for the game's image in these tests.
const srt::ImageRegistration kLocalizationTestImage[] = {&kvgame::RegisterLocalizationTypes};
// Initializing the flag is what declares the image; the comma expression makes the result true.
// StartLocalizationTestEngine reads the flag.
const bool g_ImageAtStart =
    (srt::DeclareImage(srt::kGameImageName, kLocalizationTestImage, std::size(kLocalizationTestImage)), true);
// The listener class goes into an image of its own, so the game's image holds only what
// RegisterLocalizationTypes adds.
const srt::ImageRegistration kLocalizationListenerImage[] = {
    [](srt::ImageBuilder& image) { image.add<TestLocalizeListener>("LocalizationTest", "TestLocalizeListener"); },
};
const bool g_ListenerImageAtStart = (srt::DeclareImage("LocalizationTests.dll", kLocalizationListenerImage, 1), true);

// Engine objects of transforms: stable addresses for the whole run.
std::deque<FakePose>& Poses()
{
    // A deque does not move its elements when it grows at the end. Transforms keep the raw address
    // of their pose, which a vector would leave dangling on its next growth. The list is not
    // emptied between tests.
    static std::deque<FakePose> poses;
    return poses;
}

std::string KeyText(ScriptingObject* s)
{
    return srt::StringToUTF8(FromBinding<srt::String>(s));
}
// Turns the System.Type object back into its class; objects of derived classes match too, and null
// matches nothing.
bool IsOfClass(const srt::Object* object, ScriptingObject* type)
{
    return object != nullptr &&
           srt::ClassIsSubclassOf(object->klass, srt::ClassFromSystemType(FromBinding<srt::Object>(type)));
}
// Collects first, because a script array needs its length when it is made. The order of the list
// is kept, so a test can steer search results by reordering g_World.inMemory. With no match the
// result is an empty array, not null.
ScriptingObject* ObjectArrayOf(const std::vector<srt::Object*>& objects, ScriptingObject* type)
{
    std::vector<srt::Object*> matching;
    for (srt::Object* o : objects)
        if (IsOfClass(o, type))
            matching.push_back(o);
    auto* array = kvapi::NewArray<kvapi::Ref<KavelEngine::Object>>(static_cast<intptr_t>(matching.size()));
    for (size_t i = 0; i < matching.size(); ++i)
        array->data()[i] = static_cast<KavelEngine::Object*>(matching[i]);
    return reinterpret_cast<ScriptingObject*>(array);
}
// Accepts a game object, which is its own owner, a script, found in gameObjectOf, or a transform,
// found in ownerOf. Anything else, null included, gives null.
GameObject* OwnerOf(ScriptingObject* object)
{
    srt::Object* o = FromBinding<srt::Object>(object);
    if (o != nullptr && o->klass == srt::ClassOf<GameObject>())
        return static_cast<GameObject*>(o);
    const auto found = g_World.gameObjectOf.find(o);
    if (found != g_World.gameObjectOf.end())
        return found->second;
    const auto owner = g_World.ownerOf.find(o);
    return owner != g_World.ownerOf.end() ? owner->second : nullptr;
}
// A transform's native pointer holds the address of its FakePose, so this works only for
// transforms made by FakeCreateGameObject.
FakePose& PoseOfTransform(ScriptingObject* transform)
{
    return *reinterpret_cast<FakePose*>(FromBinding<Transform>(transform)->m_NativePtr.value);
}

// Registered for components and game objects alike, since OwnerOf takes both.
ScriptingObject* FakeGetTransform(ScriptingObject* component)
{
    GameObject* owner = OwnerOf(component);
    return kvapi::ToBinding(owner != nullptr ? g_World.transformOf[owner] : nullptr);
}
ScriptingObject* FakeGetGameObject(ScriptingObject* component)
{
    return kvapi::ToBinding(OwnerOf(component));
}
// A transform or component is named as its game object.
ScriptingObject* FakeGetName(ScriptingObject* object)
{
    // An object's own name goes before its owner's. An unknown object gets an empty string rather
    // than null.
    auto found = g_World.names.find(object);
    if (found == g_World.names.end())
        found = g_World.names.find(OwnerOf(object));
    return kvapi::ToBinding(srt::StringNew(found != g_World.names.end() ? found->second.c_str() : ""));
}
// Only records the request: the object keeps its native pointer and stays in the world. A test
// that needs a destroyed object calls Kill.
void FakeDestroy(ScriptingObject* object, float)
{
    g_World.destroyed.push_back(object);
}
void FakeDontDestroyOnLoad(ScriptingObject* object)
{
    g_World.keptAcrossLoads.push_back(object);
}
int32_t FakeGetHideFlags(ScriptingObject* object)
{
    // An object whose flags were not set reads as 0, since operator[] adds a zero entry.
    return g_World.hideFlags[object];
}
void FakeSetHideFlags(ScriptingObject* object, int32_t flags)
{
    g_World.hideFlags[object] = flags;
}
// Searches inScene, while the variant below searches inMemory. New objects enter both lists, and a
// test edits one of them to make the two searches differ.
ScriptingObject* FakeFindObjectsOfType(ScriptingObject* type)
{
    return ObjectArrayOf(g_World.inScene, type);
}
ScriptingObject* FakeFindObjectsOfTypeAll(ScriptingObject* type)
{
    // Counted so that a test can prove that a lookup did not search again.
    ++g_World.findAllCalls;
    return ObjectArrayOf(g_World.inMemory, type);
}
ScriptingObject* FakeLoad(ScriptingObject* path, ScriptingObject* type)
{
    const std::string text = KeyText(path);
    // Recorded before the search, so failed loads show up as well.
    g_World.loads.push_back(text);
    const auto found = g_World.resources.find(text);
    // An object stored under the path but of another class than the one asked for counts as not
    // found.
    return found != g_World.resources.end() && IsOfClass(found->second, type)
               ? reinterpret_cast<ScriptingObject*>(found->second)
               : nullptr;
}
ScriptingObject* FakeLoadAll(ScriptingObject* path, ScriptingObject* type)
{
    const std::string text = KeyText(path);
    // The prefix keeps these apart from single loads in the same list, so counting "Languages"
    // does not count a LoadAll of that path.
    g_World.loads.push_back("all:" + text);
    return ObjectArrayOf(g_World.resourceSets[text], type);
}
ScriptingObject* FakeUnloadUnusedAssets()
{
    ++g_World.unloadCalls;
    // Shares the event list with messages and listener calls, so tests can check which came first.
    // The null result means the caller gets no operation object to wait on.
    g_World.events.push_back("unload");
    return nullptr;
}
// Records method and delay but does not run the method; nothing here makes time pass.
void FakeInvoke(ScriptingObject*, ScriptingObject* method, float time)
{
    g_World.invokes.emplace_back(KeyText(method), time);
}
void FakeCancelInvokeAll(ScriptingObject*)
{
    ++g_World.cancelAllCalls;
}
ScriptingObject* FakeGetString(ScriptingObject* key, ScriptingObject* fallback)
{
    const auto found = g_World.stringPrefs.find(KeyText(key));
    // For an unknown key the caller's own fallback object goes back, null included if that was
    // passed.
    return found != g_World.stringPrefs.end() ? kvapi::ToBinding(srt::StringNew(found->second.c_str())) : fallback;
}
bool FakeSetString(ScriptingObject* key, ScriptingObject* value)
{
    // Counted before the refusal, so refused writes are included. With refusePrefs set the stored
    // value stays as it was.
    ++g_World.setStringCalls;
    if (g_World.refusePrefs)
        return false;
    g_World.stringPrefs[KeyText(key)] = KeyText(value);
    return true;
}
void FakeSave()
{
    ++g_World.saves;
}
bool FakeIsPlaying()
{
    return g_World.isPlaying;
}
int32_t FakeSystemLanguage()
{
    return g_World.systemLanguage;
}
// Reached from the GameObject constructor, so the wrapper already exists and is filled in here.
// All game objects share one native object and are told apart by their wrapper; each transform
// gets a pose of its own. The transform is linked in both directions but is not put into inMemory
// or inScene, so type searches return the game object and not its transform.
void FakeCreateGameObject(ScriptingObject* wrapper, ScriptingObject* name)
{
    static scriptapi_test::FakeNativeObject native{0, -40};
    auto* created = FromBinding<GameObject>(wrapper);
    created->m_NativePtr.value = reinterpret_cast<intptr_t>(&native);
    g_World.names[created] = KeyText(name);
    Poses().emplace_back();
    // The pose is added first, because the new transform takes the address of the last one in the
    // list.
    auto* transform = scriptapi_test::NewWrapper<Transform>(&Poses().back());
    g_World.transformOf[created] = transform;
    g_World.ownerOf[transform] = created;
    g_World.inMemory.push_back(created);
    g_World.inScene.push_back(created);
}
// Creates the script the same way tests do, so it is listed, named and findable like any other.
ScriptingObject* FakeAddComponent(ScriptingObject* gameObject, ScriptingObject* type)
{
    return reinterpret_cast<ScriptingObject*>(AddScriptOfClass(
        FromBinding<GameObject>(gameObject), srt::ClassFromSystemType(FromBinding<srt::Object>(type))));
}
// The result is written, not returned: the last argument points one pointer past the result slot,
// hence the index -1. The slot is written even when nothing matches, so the caller reads null and
// not what was there before. With several matches the component added first wins.
void FakeGetComponentFastPath(ScriptingObject* self, ScriptingObject* type, void* oneFurther)
{
    srt::Object* found = nullptr;
    if (GameObject* owner = OwnerOf(self))
        for (srt::Object* c : g_World.componentsOf[owner])
            if (IsOfClass(c, type))
            {
                found = c;
                break;
            }
    static_cast<srt::Object**>(oneFurther)[-1] = found;
}
bool FakeActiveInHierarchy(ScriptingObject* gameObject)
{
    // The map stores the exception: an object without an entry reads false and so counts as
    // active. The disabled map below works the same way.
    return !g_World.inactiveInHierarchy[gameObject];
}
bool FakeGetEnabled(ScriptingObject* behaviour)
{
    return !g_World.disabled[behaviour];
}
// Records the message and does not deliver it to any script. When rewriteMainTranslation is set,
// it changes the shared translation before returning, as a receiver could, so the caller must read
// the value again after sending.
void FakeSendMessage(ScriptingObject* gameObject, ScriptingObject* method, ScriptingObject* value, int32_t options)
{
    g_World.events.push_back("message:" + KeyText(method));
    if (!g_World.rewriteMainTranslation.empty())
        kvgame::LocalizedComponent::s_MainTranslation = srt::StringNew(g_World.rewriteMainTranslation.c_str());
    g_World.messages.push_back(FakeMessage{gameObject, KeyText(method), FromBinding<srt::Object>(value), options});
}
int32_t FakeChildCount(ScriptingObject* transform)
{
    return static_cast<int32_t>(g_World.childrenOf[transform].size());
}
ScriptingObject* FakeGetChild(ScriptingObject* transform, int32_t index)
{
    // An index outside the list throws std::out_of_range instead of reading past the end.
    return kvapi::ToBinding(g_World.childrenOf[transform].at(static_cast<size_t>(index)));
}
ScriptingObject* FakeGetParent(ScriptingObject* transform)
{
    const auto found = g_World.parentOf.find(transform);
    return kvapi::ToBinding(found != g_World.parentOf.end() ? found->second : nullptr);
}
// Writes parentOf as well as childrenOf, because the parent query and the child queries read
// separate maps.
void FakeSetParent(ScriptingObject* transform, ScriptingObject* parent)
{
    auto* child = FromBinding<Transform>(transform);
    g_World.parentOf[child] = FromBinding<Transform>(parent);
    g_World.childrenOf[parent].push_back(child);
}
// The casts here and in the five accessors below rely on the engine's and the script's vector and
// quaternion types having the same layout.
void FakeGetLocalPosition(ScriptingObject* t, Vector3f* v)
{
    *reinterpret_cast<KavelEngine::Vector3*>(v) = PoseOfTransform(t).localPosition;
}
void FakeSetLocalPosition(ScriptingObject* t, const Vector3f* v)
{
    PoseOfTransform(t).localPosition = *reinterpret_cast<const KavelEngine::Vector3*>(v);
}
void FakeGetLocalScale(ScriptingObject* t, Vector3f* v)
{
    *reinterpret_cast<KavelEngine::Vector3*>(v) = PoseOfTransform(t).localScale;
}
void FakeSetLocalScale(ScriptingObject* t, const Vector3f* v)
{
    PoseOfTransform(t).localScale = *reinterpret_cast<const KavelEngine::Vector3*>(v);
}
void FakeGetLocalRotation(ScriptingObject* t, Quaternionf* q)
{
    *reinterpret_cast<KavelEngine::Quaternion*>(q) = PoseOfTransform(t).localRotation;
}
void FakeSetLocalRotation(ScriptingObject* t, const Quaternionf* q)
{
    PoseOfTransform(t).localRotation = *reinterpret_cast<const KavelEngine::Quaternion*>(q);
}
// A copy of a game object: a new game object of the source's name plus the
// engine's clone suffix, with the source's pose.
ScriptingObject* FakeClone(ScriptingObject* original)
{
    auto* source = FromBinding<GameObject>(original);
    // Builds a new object through the usual constructor, so the copy of "Coin" is "Coin(Clone)"
    // with its own transform. Scripts and children of the source are not copied.
    GameObject* copy = NewGameObject(g_World.names[source] + "(Clone)");
    auto found = g_World.transformOf.find(source);
    if (found != g_World.transformOf.end())
        PoseOf(copy) = PoseOfTransform(kvapi::ToBinding(found->second));
    // Stored as copy first, source second.
    g_World.clones.emplace_back(copy, source);
    return kvapi::ToBinding(copy);
}
// The severity is dropped, so an empty logs list means that nothing was logged at any level.
void FakeLog(int32_t, ScriptingObject* message, ScriptingObject*)
{
    g_World.logs.push_back(KeyText(message));
}

// Runs once per process. What the fakes change lives in g_World and the pose list, so a new
// FakeWorld is enough to start the next test without registering again.
void RegisterLocalizationFakes()
{
    srt::RegisterInternalCall("KavelEngine.Component::get_transform", &FakeGetTransform);
    srt::RegisterInternalCall("KavelEngine.Component::get_gameObject", &FakeGetGameObject);
    srt::RegisterInternalCall("KavelEngine.GameObject::get_transform", &FakeGetTransform);
    srt::RegisterInternalCall("KavelEngine.Object::get_name", &FakeGetName);
    srt::RegisterInternalCall("KavelEngine.Object::Destroy", &FakeDestroy);
    srt::RegisterInternalCall("KavelEngine.Object::DontDestroyOnLoad", &FakeDontDestroyOnLoad);
    srt::RegisterInternalCall("KavelEngine.Object::get_hideFlags", &FakeGetHideFlags);
    srt::RegisterInternalCall("KavelEngine.Object::set_hideFlags", &FakeSetHideFlags);
    srt::RegisterInternalCall("KavelEngine.Object::FindObjectsOfType", &FakeFindObjectsOfType);
    srt::RegisterInternalCall("KavelEngine.Object::Internal_CloneSingle", &FakeClone);
    srt::RegisterInternalCall("KavelEngine.Resources::FindObjectsOfTypeAll", &FakeFindObjectsOfTypeAll);
    srt::RegisterInternalCall("KavelEngine.Resources::Load", &FakeLoad);
    srt::RegisterInternalCall("KavelEngine.Resources::LoadAll", &FakeLoadAll);
    srt::RegisterInternalCall("KavelEngine.Resources::UnloadUnusedAssets", &FakeUnloadUnusedAssets);
    srt::RegisterInternalCall("KavelEngine.MonoBehaviour::Invoke", &FakeInvoke);
    srt::RegisterInternalCall("KavelEngine.MonoBehaviour::Internal_CancelInvokeAll", &FakeCancelInvokeAll);
    srt::RegisterInternalCall("KavelEngine.PlayerPrefs::GetString", &FakeGetString);
    srt::RegisterInternalCall("KavelEngine.PlayerPrefs::TrySetSetString", &FakeSetString);
    srt::RegisterInternalCall("KavelEngine.PlayerPrefs::Save", &FakeSave);
    srt::RegisterInternalCall("KavelEngine.Application::get_isPlaying", &FakeIsPlaying);
    srt::RegisterInternalCall("KavelEngine.Application::get_systemLanguage", &FakeSystemLanguage);
    srt::RegisterInternalCall("KavelEngine.GameObject::Internal_CreateGameObject", &FakeCreateGameObject);
    srt::RegisterInternalCall("KavelEngine.GameObject::Internal_AddComponentWithType", &FakeAddComponent);
    srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentFastPath", &FakeGetComponentFastPath);
    srt::RegisterInternalCall("KavelEngine.Component::GetComponentFastPath", &FakeGetComponentFastPath);
    srt::RegisterInternalCall("KavelEngine.GameObject::get_activeInHierarchy", &FakeActiveInHierarchy);
    srt::RegisterInternalCall("KavelEngine.GameObject::SendMessage", &FakeSendMessage);
    srt::RegisterInternalCall("KavelEngine.Behaviour::get_enabled", &FakeGetEnabled);
    srt::RegisterInternalCall("KavelEngine.Transform::get_childCount", &FakeChildCount);
    srt::RegisterInternalCall("KavelEngine.Transform::GetChild", &FakeGetChild);
    srt::RegisterInternalCall("KavelEngine.Transform::get_parentInternal", &FakeGetParent);
    srt::RegisterInternalCall("KavelEngine.Transform::set_parentInternal", &FakeSetParent);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_localPosition", &FakeGetLocalPosition);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_localPosition", &FakeSetLocalPosition);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_localScale", &FakeGetLocalScale);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_localScale", &FakeSetLocalScale);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_localRotation", &FakeGetLocalRotation);
    srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_localRotation", &FakeSetLocalRotation);
    srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &FakeLog);
}
} // namespace

// Returns false if an image was not declared or the runtime did not start, and the fixtures turn
// that into a failed test. The world is replaced before the localization is reset, so any engine
// call the reset makes lands in the new world.
bool StartLocalizationTestEngine()
{
    // The static local registers the fakes on the first call only, and before the runtime is
    // started below.
    static const bool registered = (RegisterLocalizationFakes(), true);
    if (!registered || !g_ImageAtStart || !g_ListenerImageAtStart || !scriptapi_test::StartScriptAPIRuntime())
        return false;
    g_World = FakeWorld{};
    kvgame::ResetLocalizationState();
    return true;
}

void TestLocalizeListener::OnLocalized()
{
    // Goes into the list that also takes messages and unloads, which lets a test check the order
    // of listeners against them.
    g_World.events.push_back("onLocalize");
}
void TestLocalizeListener::RegisterClass(srt::ClassBuilder<TestLocalizeListener>& c)
{
    // The name must match the one NewLocalizeListener looks up.
    c.method<&TestLocalizeListener::OnLocalized>("OnLocalized");
}
// Without a class given, the delegate is a LocalizeHandler. Its target is null, which works
// because OnLocalized uses no member of its object. The 0 asks for the method without parameters.
srt::Delegate* NewLocalizeListener(const srt::Class* delegateClass)
{
    return srt::DelegateNew(delegateClass != nullptr ? delegateClass : srt::ClassOf<kvgame::LocalizeHandler>(), nullptr,
                            srt::ClassGetMethodByName(srt::ClassOf<TestLocalizeListener>(), "OnLocalized", 0));
}

GameObject* NewGameObject(const std::string& name)
{
    // The constructor reaches FakeCreateGameObject, which adds name, transform and list entries.
    // The fakes must therefore be registered before this is called.
    auto* created = kvapi::NewObject<GameObject>();
    created->ctor(srt::StringNew(name.c_str()));
    return created;
}

// Runs the constructor but not Awake, so a test decides when a script wakes. The native pointer is
// set before the constructor runs, so the constructor already sees a live object. A constructor
// that throws gives null.
srt::Object* AddScriptOfClass(GameObject* owner, const srt::Class* klass)
{
    static scriptapi_test::FakeNativeObject native{0, -60};
    auto* component = static_cast<KavelEngine::Object*>(srt::ObjectNew(klass));
    component->m_NativePtr.value = reinterpret_cast<intptr_t>(&native);
    srt::Object* exception = nullptr;
    srt::ObjectRunConstructor(component, &exception);
    g_World.gameObjectOf[component] = owner;
    g_World.componentsOf[owner].push_back(component);
    // Copied now, so a later change to the owner's name does not reach the script.
    g_World.names[component] = g_World.names[owner];
    // Appended, so searches return scripts in the order they were created unless a test rearranges
    // the list.
    g_World.inMemory.push_back(component);
    g_World.inScene.push_back(component);
    return exception == nullptr ? component : nullptr;
}

// Gives a reference, so a test can set the pose that script code will read. An object without a
// transform makes at() throw.
FakePose& PoseOf(GameObject* object)
{
    return PoseOfTransform(kvapi::ToBinding(g_World.transformOf.at(object)));
}

void SetParent(GameObject* child, GameObject* parent)
{
    // Uses the fake that script code calls, so both directions of the link are kept up.
    FakeSetParent(kvapi::ToBinding(g_World.transformOf.at(child)), kvapi::ToBinding(g_World.transformOf.at(parent)));
}

// Clears only the native pointer. The wrapper keeps its fields and its places in g_World and in
// any list that holds it, which is how a test gets a destroyed object that is still referenced.
void Kill(KavelEngine::Object* object)
{
    object->m_NativePtr.value = 0;
}

// Builds a source but does not register it: a test calls AddSource or Awake, or lets a search find
// it in memory. Languages are added before the rows, so each new term already has a text slot for
// every language.
kvgame::LanguageSource* NewSource(const std::vector<std::pair<std::string, std::string>>& languages,
                                  const std::vector<std::pair<std::string, std::vector<std::string>>>& rows,
                                  const std::string& objectName)
{
    auto* source = AddScript<kvgame::LanguageSource>(NewGameObject(objectName));
    for (const auto& [name, code] : languages)
        source->AddLanguage(Text(name), Text(code));
    for (const auto& [key, texts] : rows)
    {
        kvgame::TermData* term = source->AddTerm(Text(key));
        // Bounded by both lengths: surplus texts are dropped and missing ones leave the slot as
        // AddTerm made it. A source without languages has no slots, so nothing is written.
        for (size_t i = 0; i < texts.size() && i < static_cast<size_t>(term->texts->Length()); ++i)
            term->texts->data()[i] = Text(texts[i]);
    }
    return source;
}

srt::String* Text(const std::string& utf8)
{
    // Passed as a C string, so a text with a zero character inside ends there.
    return srt::StringNew(utf8.c_str());
}
srt::String* Text16(const std::u16string& units)
{
    // Takes the length along, so the exact UTF-16 units arrive, with no conversion from UTF-8.
    return srt::StringFromUTF16(units.data(), units.size());
}
std::string Utf8(srt::String* s)
{
    // Null becomes a visible marker, so a comparison with "" fails when a string is missing rather
    // than empty.
    return s == nullptr ? std::string("<null>") : srt::StringToUTF8(s);
}
std::u16string Units(srt::String* s)
{
    // Here null and the empty string give the same result, unlike in Utf8. Use Utf8 where the
    // difference matters.
    return s == nullptr ? std::u16string() : std::u16string(s->chars(), static_cast<size_t>(s->length));
}
} // namespace l10n_test
