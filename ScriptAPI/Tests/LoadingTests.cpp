// Operations, resources, scenes, the hash value and the object stack as
// scripts use them, over stand-in bindings that record what reached them.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/AsyncOperation.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/SceneManagement.h"
#include "ScriptAPI/Diagnostics/Hash128.h"
#include "ScriptAPI/Events/ListenerEvent.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::SceneManagement;
using scriptapi_test::RaisedBy;

namespace
{
std::vector<std::string> g_LoadSeen;

ScriptingObject* LoadFakeSceneLoad(ScriptingObject* name, int32_t index, bool additive, bool mustComplete)
{
    g_LoadSeen.push_back((name == nullptr ? std::string("null") : "name") + " " + std::to_string(index) + " " +
                         (additive ? "add" : "replace") + " " + (mustComplete ? "now" : "later"));
    return nullptr;
}
void LoadFakeDestroy(ScriptingObject* self)
{
    g_LoadSeen.push_back("InternalDestroy:" +
                         std::to_string(kvapi::FromBinding<AsyncOperation>(self)->m_NativeHandle.value));
}

// Records scene events as the handlers see them.
struct LoadSceneListener : srt::Object
{
    KV_CLASS(LoadSceneListener);
    void First(Scene scene, LoadSceneMode mode)
    {
        g_LoadSeen.push_back("First:" + std::to_string(scene.m_SceneHandle) + "," + std::to_string(int(mode)));
    }
    void Second(Scene scene, LoadSceneMode) { g_LoadSeen.push_back("Second:" + std::to_string(scene.m_SceneHandle)); }
    void Unloaded(Scene scene) { g_LoadSeen.push_back("Unloaded:" + std::to_string(scene.m_SceneHandle)); }
    void Changed(Scene a, Scene b)
    {
        g_LoadSeen.push_back("Changed:" + std::to_string(a.m_SceneHandle) + ">" + std::to_string(b.m_SceneHandle));
    }
};
void LoadSceneListener::RegisterClass(srt::ClassBuilder<LoadSceneListener>& c)
{
    c.method<&LoadSceneListener::First>("First");
    c.method<&LoadSceneListener::Second>("Second");
    c.method<&LoadSceneListener::Unloaded>("Unloaded");
    c.method<&LoadSceneListener::Changed>("Changed");
}
const srt::ImageRegistration kLoadImage[] = {
    [](srt::ImageBuilder& image) { image.add<LoadSceneListener>("LoadTest", "LoadSceneListener"); },
};
const bool g_LoadImageAtStart = (srt::DeclareImage("ScriptAPILoadingTests.dll", kLoadImage, 1), true);

template <class D> D* LoadAction(srt::Object* target, const char* name)
{
    const srt::Method* method = srt::ClassGetMethodByName(target->klass, name, -1);
    return static_cast<D*>(DelegateReflection::CreateDelegate(srt::IntPtr{reinterpret_cast<intptr_t>(method)},
                                                              kvapi::TypeObjectOf(srt::ClassOf<D>()), target));
}

// An engine-side static member, called by name as the engine calls it.
void LoadCallEngineEntry(const char* name, void** args)
{
    const srt::Class* klass =
        srt::ClassFromName(srt::ImageOpen("KavelEngine.dll"), "KavelEngine.SceneManagement", "SceneManager");
    srt::Object* exception = nullptr;
    srt::MethodInvoke(srt::ClassGetMethodByName(klass, name, -1), nullptr, args, &exception, false);
    EXPECT_EQ(exception, nullptr) << name;
}

class LoadingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        srt::RegisterInternalCall("KavelEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
                                  &LoadFakeSceneLoad);
        srt::RegisterInternalCall("KavelEngine.AsyncOperation::InternalDestroy", &LoadFakeDestroy);
    }
    void SetUp() override
    {
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        ASSERT_TRUE(g_LoadImageAtStart);
        g_LoadSeen.clear();
    }
};
} // namespace

TEST_F(LoadingTest, SceneLoadsAddOnlyForModeOneAndCompleteNextFrameOnlyWhenSynchronous)
{
    SceneManager::LoadScene(3);
    SceneManager::LoadScene(3, LoadSceneMode::Additive);
    SceneManager::LoadScene(3, static_cast<LoadSceneMode>(5));
    EXPECT_EQ(SceneManager::LoadSceneAsync(4), nullptr);
    SceneManager::LoadSceneAsync(4, LoadSceneMode::Additive);
    SceneManager::LoadSceneAsync(4, LoadSceneMode::Single);
    EXPECT_EQ(g_LoadSeen,
              (std::vector<std::string>{"null 3 replace now", "null 3 add now", "null 3 replace now",
                                        "null 4 replace later", "null 4 add later", "null 4 replace later"}));
}

TEST_F(LoadingTest, ScenesEqualOnlyBoxedScenesOfTheSameHandle)
{
    const Scene none{0};
    const Scene seven{7};
    EXPECT_FALSE(none.Equals(nullptr));
    EXPECT_FALSE(none.Equals(srt::Box(int32_t{0})));
    EXPECT_FALSE(seven.Equals(srt::Box(int32_t{7})));
    EXPECT_TRUE(seven.Equals(srt::Box(Scene{7})));
    EXPECT_FALSE(seven.Equals(srt::Box(Scene{8})));
    EXPECT_TRUE(srt::Box(none)->Equals(srt::Box(Scene{0})));
    EXPECT_EQ(srt::Box(seven)->GetHashCode(), 7);
}

TEST_F(LoadingTest, SceneEventsReachTheHandlersInTheOrderTheyWereAdded)
{
    auto* listener = kvapi::NewObject<LoadSceneListener>();
    using Loaded = EventAction<Scene, LoadSceneMode>;
    Scene scene{5};
    LoadSceneMode mode = LoadSceneMode::Additive;
    void* loadedArgs[] = {&scene, &mode};
    LoadCallEngineEntry("Internal_SceneLoaded", loadedArgs);
    EXPECT_TRUE(g_LoadSeen.empty());

    SceneManager::sceneLoaded = static_cast<Loaded*>(
        srt::Delegate::Combine(LoadAction<Loaded>(listener, "Second"), LoadAction<Loaded>(listener, "First")));
    SceneManager::sceneUnloadedHandlers = LoadAction<EventAction<Scene>>(listener, "Unloaded");
    SceneManager::activeSceneChangedHandlers = LoadAction<EventAction<Scene, Scene>>(listener, "Changed");
    LoadCallEngineEntry("Internal_SceneLoaded", loadedArgs);
    void* unloadedArgs[] = {&scene};
    LoadCallEngineEntry("Internal_SceneUnloaded", unloadedArgs);
    Scene next{6};
    void* changedArgs[] = {&scene, &next};
    LoadCallEngineEntry("Internal_ActiveSceneChanged", changedArgs);
    SceneManager::sceneLoaded = nullptr;
    SceneManager::sceneUnloadedHandlers = nullptr;
    SceneManager::activeSceneChangedHandlers = nullptr;
    EXPECT_EQ(g_LoadSeen, (std::vector<std::string>{"Second:5", "First:5,1", "Unloaded:5", "Changed:5>6"}));
}

TEST_F(LoadingTest, ConvertObjectsCastsEachElement)
{
    using Objects = srt::Array<Ref<KavelEngine::Object>>;
    EXPECT_EQ(Resources::ConvertObjects<GameObject>(nullptr), nullptr);
    srt::Array<Ref<GameObject>>* empty = Resources::ConvertObjects<GameObject>(kvapi::NewArray<Ref<Object>>(0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Length(), 0);
    EXPECT_EQ(empty->klass, srt::ArrayClassGet(srt::ClassOf<GameObject>(), 1));

    Objects* mixed = kvapi::NewArray<Ref<Object>>(2);
    mixed->data()[0] = scriptapi_test::NewWrapper<GameObject>();
    mixed->data()[1] = nullptr;
    srt::Array<Ref<GameObject>>* cast = Resources::ConvertObjects<GameObject>(mixed);
    EXPECT_EQ(cast->data()[0].object(), mixed->data()[0].object());
    EXPECT_EQ(cast->data()[1].object(), nullptr);
    mixed->data()[1] = scriptapi_test::NewWrapper<KavelEngine::Object>();
    EXPECT_NE(RaisedBy([&] { Resources::ConvertObjects<GameObject>(mixed); }).find("System.InvalidCastException"),
              std::string::npos);
}

// The engine runs the finalizer once nothing holds the operation.
TEST_F(LoadingTest, TheFinalizerReleasesTheEngineOperation)
{
    auto* operation = kvapi::NewObject<AsyncOperation>();
    operation->ctor();
    operation->m_NativeHandle.value = 42;
    ASSERT_NE(operation->klass->finalizer, nullptr);
    operation->klass->finalizer(operation);
    EXPECT_EQ(g_LoadSeen, (std::vector<std::string>{"InternalDestroy:42"}));
    EXPECT_TRUE(srt::ClassIsSubclassOf(srt::ClassOf<ResourceRequest>(), srt::ClassOf<CoroutineYield>()));
}

TEST_F(LoadingTest, HashesCompareAllFourWordsAndHashByExclusiveOr)
{
    const Hash128 a{1, 2, 3, 4};
    const Hash128 swapped{2, 1, 3, 4};
    EXPECT_TRUE(Hash128::op_Equality(a, Hash128{1, 2, 3, 4}));
    EXPECT_FALSE(Hash128::op_Equality(a, swapped));
    EXPECT_EQ(a.GetHashCode(), swapped.GetHashCode());
    EXPECT_TRUE(a.Equals(srt::Box(Hash128{1, 2, 3, 4})));
    EXPECT_FALSE(a.Equals(srt::Box(swapped)));
    EXPECT_FALSE(a.Equals(srt::Box(Scene{1})));
    EXPECT_FALSE(a.Equals(nullptr));
}

TEST_F(LoadingTest, ObjectStackIsLastInFirstOut)
{
    auto* stack = kvapi::NewObject<ObjectStack>();
    stack->ctor();
    srt::String* first = srt::StringNew("first");
    srt::String* second = srt::StringNew("second");
    stack->Push(first);
    stack->Push(second);
    EXPECT_EQ(stack->Peek(), second);
    EXPECT_EQ(stack->Pop(), second);
    EXPECT_EQ(stack->Pop(), first);
    EXPECT_EQ(stack->get_Count(), 0);
    EXPECT_EQ(RaisedBy([&] { stack->Pop(); }), "System.InvalidOperationException: Stack empty.");
}
