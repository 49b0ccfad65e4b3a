// The operation, resource, scene and hash bindings called as script code
// calls them: resolved by their scripting names with the exact function types.
#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/Persistent/AwakeOrderQueue.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Scripting/AssetSceneBindings.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/Tests/ObjectBindingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace objbind_test
{
namespace
{
using scripting_test::CheckedBinding;

// Stands in for the script side's operation classes: a handle after the header.
struct AssetOpHolder : srt::Object
{
    KV_CLASS(AssetOpHolder);
    IntPtr m_NativeHandle;
};
void AssetOpHolder::RegisterClass(ClassBuilder<AssetOpHolder>& c)
{
    c.field<&AssetOpHolder::m_NativeHandle>("m_NativeHandle");
}
const ImageRegistration kAssetOpImage[] = {[](ImageBuilder& image)
                                           { image.add<AssetOpHolder>("AssetTest", "AssetOpHolder"); }};
// The comma expression declares the image while static objects are initialised and leaves true in
// the flag, which the operation test asserts before it uses the holder class.
const bool g_AssetOpImageAtStart = (DeclareImage("AssetBindings.dll", kAssetOpImage, 1), true);

// The scene-management classes of the scripting assembly, recording the
// events the engine raises.
std::vector<std::string> g_SceneEvents;
struct SceneValue
{
    KV_CLASS(SceneValue);
    int32_t m_SceneHandle;
};
enum class SceneModeValue : int32_t
{
    Single = 0,
    Additive = 1,
};
// Appends one string per event to g_SceneEvents, so a test can compare kinds, arguments and order
// at once. An additive load of a scene with handle 5 gives "loaded:5,1"; a switch from 5 to 6
// gives "changed:5>6".
struct SceneManagerClass : srt::Object
{
    KV_CLASS(SceneManagerClass);
    static void Loaded(SceneValue scene, SceneModeValue mode)
    {
        g_SceneEvents.push_back("loaded:" + std::to_string(scene.m_SceneHandle) + "," +
                                std::to_string(static_cast<int32_t>(mode)));
    }
    static void Unloaded(SceneValue scene)
    {
        g_SceneEvents.push_back("unloaded:" + std::to_string(scene.m_SceneHandle));
    }
    static void Changed(SceneValue previous, SceneValue next)
    {
        g_SceneEvents.push_back("changed:" + std::to_string(previous.m_SceneHandle) + ">" +
                                std::to_string(next.m_SceneHandle));
    }
};
void SceneValue::RegisterClass(ClassBuilder<SceneValue>& c)
{
    c.field<&SceneValue::m_SceneHandle>("m_SceneHandle");
}
void SceneManagerClass::RegisterClass(ClassBuilder<SceneManagerClass>& c)
{
    // The engine's hooks reach the recorders through these registered names, so the strings must
    // stay as they are even if a C++ function is renamed.
    c.method<&SceneManagerClass::Loaded>("Internal_SceneLoaded");
    c.method<&SceneManagerClass::Unloaded>("Internal_SceneUnloaded");
    c.method<&SceneManagerClass::Changed>("Internal_ActiveSceneChanged");
}
const ImageRegistration kSceneImage[] = {
    [](ImageBuilder& image)
    {
        image.add<SceneValue>("KavelEngine.SceneManagement", "Scene");
        image.add_enum<SceneModeValue>("KavelEngine.SceneManagement", "LoadSceneMode", nullptr);
        image.add<SceneManagerClass>("KavelEngine.SceneManagement", "SceneManager");
    }};
const bool g_SceneImageAtStart = (DeclareImage("KavelEngineScenes.dll", kSceneImage, 1), true);

// An asset load that has loaded what the test gives it.
class FakeAssetLoad : public AssetBundleLoadAssetOperation
{
public:
    // The first entry serves as the single asset and the whole list, in this order, as all assets;
    // an empty list gives a null asset.
    std::vector<::Object*> assets;
    int32_t priority = 3;
    // Borrowed from the test, which must keep the integer alive until the operation is deleted;
    // null leaves the deletion uncounted.
    int32_t* released = nullptr;

    ~FakeAssetLoad() override
    {
        if (released != nullptr)
            ++*released;
    }
    bool IsDone() override { return true; }
    float GetProgress() override { return 0.75f; }
    int32_t GetPriority() override { return priority; }
    void SetPriority(int32_t value) override { priority = value; }
    void RunOnLoadingThread() override {}
    ::Object* GetLoadedAsset() override { return assets.empty() ? nullptr : assets.front(); }
    void GetLoadedAssets(dynamic_array<::Object*>& out) override
    {
        for (::Object* asset : assets)
            out.push_back(asset);
    }
};

using AsbOpGet = Obj(Obj);

class AssetSceneBindingTest : public ObjectBindingTest
{
protected:
    void SetUp() override
    {
        // The resource test produces a ResourceManager by its class ID, so the class is registered
        // here, ahead of the base fixture's set-up.
        RegisterClassCallbacks(ResourceManager::kClassID, &ResourceManager::RegisterClass, nullptr, nullptr, nullptr);
        ObjectBindingTest::SetUp();
    }
    // Makes the script object that the operation bindings take as their first argument, with the
    // operation pointer as its handle. The fixture does not delete the operation; the test does so
    // through InternalDestroy.
    Obj Holder(AsyncOperation* operation)
    {
        auto* holder = static_cast<AssetOpHolder*>(ObjectNew(ClassOf<AssetOpHolder>()));
        SetPlainHandle(reinterpret_cast<Obj>(holder), operation);
        return reinterpret_cast<Obj>(holder);
    }
    // Turns a script array into comparable names: a game object gives its name, a component its
    // game object's name plus ".light", an empty slot "null". Whatever is not a game object is
    // cast to Component unchecked, so the array may hold nothing else.
    static std::vector<std::string> Names(Obj array)
    {
        std::vector<std::string> names;
        for (uintptr_t i = 0; i < ScriptingArrayLength(array); ++i)
        {
            ::Object* object = ScriptingObjectGetCachedPtr(ScriptingArrayGetElement(array, i));
            names.push_back(object == nullptr ? "null"
                            : object->GetClassID() == GameObject::kClassID
                                ? std::string(object->GetName())
                                : std::string(static_cast<::Component*>(object)->GetGameObject().GetName()) + ".light");
        }
        return names;
    }
};
} // namespace

TEST_F(AssetSceneBindingTest, OperationBindingsReadTheEngineOperationAndRefuseAMissingOne)
{
    ASSERT_TRUE(g_AssetOpImageAtStart);
    int32_t released = 0;
    auto* operation = new FakeAssetLoad();
    operation->released = &released;
    GameObject* first = MakeGameObject("first");
    GameObject* second = MakeGameObject("second");
    // Listed against the order of creation, so the expected "second", "first" can come only from
    // the operation's own list.
    operation->assets = {second, first};
    Obj holder = Holder(operation);

    EXPECT_TRUE(CheckedBinding<bool(Obj)>("KavelEngine.AsyncOperation::get_isDone()")(holder));
    EXPECT_EQ(CheckedBinding<float(Obj)>("KavelEngine.AsyncOperation::get_progress()")(holder), 0.75f);
    auto* setPriority = CheckedBinding<void(Obj, int32_t)>("KavelEngine.AsyncOperation::set_priority(System.Int32)");
    auto* getPriority = CheckedBinding<int32_t(Obj)>("KavelEngine.AsyncOperation::get_priority()");
    {
        LogCapture log;
        setPriority(holder, 7);
        EXPECT_EQ(getPriority(holder), 7);
        // A negative priority is not kept: -5 is logged as an error and stored as 0, so the 7 set
        // before does not survive either.
        setPriority(holder, -5);
        EXPECT_EQ(getPriority(holder), 0);
        EXPECT_TRUE(log.Contains("Priority can't be set to negative value", kConsoleError));
    }
    EXPECT_EQ(Names(CheckedBinding<AsbOpGet>("KavelEngine.AssetBundleRequest::get_allAssets()")(holder)),
              (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(
        ScriptingObjectGetCachedPtr(CheckedBinding<AsbOpGet>("KavelEngine.AssetBundleRequest::get_asset()")(holder)),
        second);

    auto* destroy = CheckedBinding<void(Obj)>("KavelEngine.AsyncOperation::InternalDestroy()");
    // Deletes the operation, which its destructor counts, and leaves the holder without a handle:
    // the calls below reuse this holder and must raise rather than reach the freed operation.
    destroy(holder);
    EXPECT_EQ(released, 1);
    // Two kinds of missing operation are covered: a holder whose operation is gone, including a
    // second destroy, and a null holder passed to set_priority. Both must raise the same
    // exception.
    const std::vector<std::function<void()>> missing = {
        [&] { destroy(holder); },
        [&] { CheckedBinding<bool(Obj)>("KavelEngine.AsyncOperation::get_isDone()")(holder); },
        [&] { getPriority(holder); },
        [&] { setPriority(nullptr, 1); },
        [&] { CheckedBinding<AsbOpGet>("KavelEngine.AssetBundleRequest::get_asset()")(holder); },
    };
    for (const auto& call : missing)
        EXPECT_EQ(Catch(call), (Raised{"NullReferenceException", "GetRef"}));
}

TEST_F(AssetSceneBindingTest, ResourcesFindAssetsOrTheirComponentsUnderAPath)
{
    ResourceManager* manager = static_cast<ResourceManager*>(::Object::Produce(ResourceManager::kClassID));
    SetManagerInContext(ManagerContext::kResourceManager, manager);
    GameObject* sword = MakeGameObject("sword");
    GameObject* items = MakeGameObject("Items");
    GameObject* shield = MakeGameObject("shield");
    GameObject* bare = MakeGameObject("bare");
    for (GameObject* go : {sword, items, shield})
        AddLight(*go);
    // The keys are in lower case with forward slashes. Shield's path shares only its first letters
    // with the items folder, and bare lies in the folder but has no light; both must stay out of a
    // search for lights under Items.
    manager->m_Container = {{"items/sword", PPtr<::Object>(sword)},
                            {"items", PPtr<::Object>(items)},
                            {"itemsextra/shield", PPtr<::Object>(shield)},
                            {"items/bare", PPtr<::Object>(bare)}};

    auto* load = CheckedBinding<Obj(Obj, Obj)>("KavelEngine.Resources::Load(System.String,System.Type)");
    auto* loadAll = CheckedBinding<Obj(Obj, Obj)>("KavelEngine.Resources::LoadAll(System.String,System.Type)");
    // Case and separators are folded before the lookup, so a backslash and capitals still find
    // items/sword.
    EXPECT_EQ(ScriptingObjectGetCachedPtr(load(Str("Items\\Sword"), TypeOf<scripting_test::GameObjectClass>())), sword);
    ::Object* light = ScriptingObjectGetCachedPtr(load(Str("items/sword"), TypeOf<QueryLightClass>()));
    // Asked for a component type, Load returns the component on the stored game object; items/bare
    // has no light, so the same request gives null there.
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(static_cast<::Component*>(light)->GetGameObjectPtr(), sword);
    EXPECT_EQ(load(Str("items/bare"), TypeOf<QueryLightClass>()), nullptr);

    // The search takes the asset stored at items itself as well as those below it, and lists items
    // first although the container was given sword first.
    EXPECT_EQ(Names(loadAll(Str("Items"), TypeOf<QueryLightClass>())),
              (std::vector<std::string>{"Items.light", "sword.light"}));
    EXPECT_EQ(Names(loadAll(Str(""), TypeOf<scripting_test::GameObjectClass>())).size(), 4u);
    EXPECT_EQ(Catch([&] { loadAll(nullptr, TypeOf<QueryLightClass>()); }),
              (Raised{"ArgumentException", "Input path is null."}));
    EXPECT_EQ(Catch([&] { loadAll(Str("items"), nullptr); }), (Raised{"NullReferenceException", "(null)"}));
    EXPECT_EQ(Catch([&] { load(Str("items"), nullptr); }), (Raised{"NullReferenceException", "(null)"}));
    // The context lets go of the manager before it is destroyed, so it is not left pointing at a
    // dead object.
    SetManagerInContext(ManagerContext::kResourceManager, nullptr);
    DestroySingleObject(manager);
}

TEST_F(AssetSceneBindingTest, ScenesByHandleAndLoadsOutsideTheBuild)
{
    auto* active = CheckedBinding<void(int32_t*)>(
        "KavelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene(KavelEngine.SceneManagement.Scene&)");
    auto* name = CheckedBinding<Obj(int32_t)>("KavelEngine.SceneManagement.Scene::GetNameInternal(System.Int32)");
    auto* index =
        CheckedBinding<int32_t(int32_t)>("KavelEngine.SceneManagement.Scene::GetBuildIndexInternal(System.Int32)");
    // Starts at 0, the value that stands for no scene, so a non-zero handle proves that the
    // binding wrote to it.
    int32_t handle = 0;
    active(&handle);
    EXPECT_NE(handle, 0);
    EXPECT_EQ(Text(name(handle)), "Main");
    EXPECT_EQ(index(handle), 0);

    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    // Destroys the scene that was active; no other takes its place, so the next query overwrites
    // the old handle with 0.
    ASSERT_TRUE(scenes.DestroyScene(scenes.GetSceneByHandle(handle)));
    active(&handle);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(name(0), nullptr);
    EXPECT_EQ(index(0), -1);
    EXPECT_EQ(index(123456), -1);

    auto* loadScene = CheckedBinding<Obj(Obj, int32_t, bool, bool)>(
        "KavelEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,System.Int32,"
        "System.Boolean,System.Boolean)");
    // Must exist before the call so that the error is captured; the binding reports a scene
    // outside the build by a null result and a log entry.
    LogCapture log;
    EXPECT_EQ(loadScene(nullptr, 7, false, false), nullptr);
    EXPECT_TRUE(log.Contains("Scene '' (7) couldn't be loaded because it has not been added to the build settings",
                             kConsoleError));
}

TEST_F(AssetSceneBindingTest, SceneEventsReachTheScriptMethodsOfTheClassTable)
{
    ASSERT_TRUE(g_SceneImageAtStart);
    // The recorders live in an image of their own, so its name joins the manager's assembly list,
    // and AwakeAfterLoad runs before the hooks are installed.
    m_Manager->SetAssemblyNames({"KavelEngine.dll", "KavelEngineBehaviours.dll", "Behaviours.dll",
                                 "ObjectBindings.dll", "KavelEngineScenes.dll"});
    m_Manager->AwakeAfterLoad(0);
    InstallSceneManagerScriptHooks();
    g_SceneEvents.clear();

    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    RuntimeScene* first = scenes.GetActiveScene();
    RuntimeScene* second = scenes.CreateScene("Assets/Second.scene", "Second", 1);
    second->SetLoadState(kSceneLoaded);
    // The unloaded scene's record is gone afterwards.
    const std::string one = std::to_string(first->GetHandle());
    const std::string two = std::to_string(second->GetHandle());
    AwakeOrderQueue queue;
    // The last argument is the load mode: 1 arrives as Additive and is recorded after the comma.
    GlobalCallbacks::Get().sceneLoaded.Invoke(second->GetHandle(), queue, 1);
    // Switching first keeps the log to one change: the scene unloaded next is no longer the active
    // one.
    ASSERT_TRUE(scenes.SetActiveScene(second));
    ASSERT_TRUE(scenes.UnloadScene(first));
    RemoveSceneManagerScriptHooks();
    // With the hooks gone this event must leave no trace; had it been recorded, an entry ending in
    // ",0" would follow the unloaded one.
    GlobalCallbacks::Get().sceneLoaded.Invoke(second->GetHandle(), queue, 0);

    EXPECT_EQ(g_SceneEvents,
              (std::vector<std::string>{"loaded:" + two + ",1", "changed:" + one + ">" + two, "unloaded:" + one}));
}

TEST_F(AssetSceneBindingTest, HashTextIsTheBytesInMemoryOrder)
{
    auto* text = CheckedBinding<Obj(uint32_t, uint32_t, uint32_t, uint32_t)>(
        "KavelEngine.Hash128::Internal_Hash128ToString(System.UInt32,System.UInt32,System.UInt32,System.UInt32)");
    EXPECT_EQ(Text(text(0, 0, 0, 0)), std::string(32, '0'));
    EXPECT_EQ(Text(text(1, 0, 0, 0)), "01" + std::string(30, '0'));
    // In little-endian memory 0x12345678 lies as 78 56 34 12 and 0xff000000 as 00 00 00 ff.
    // Between them come 8 + 8 + 6 = 22 zero digits, which makes 32 digits in all.
    EXPECT_EQ(Text(text(0x12345678u, 0, 0, 0xff000000u)), "78563412" + std::string(22, '0') + "ff");
}
} // namespace objbind_test
