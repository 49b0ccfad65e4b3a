/*
 * Runs a player with scripting started and checks that calls on the script side reach the engine
 * and come back with the same objects and values. Each test hands its body to
 * ExpectInFreshProcess, builds a data folder through StartPlayerWithScripts, works on live engine
 * objects and finishes with PlayerQuit. Script classes needed by some tests are gathered in
 * kOnPlayerTestImage, and their static handlers and coroutine leave results in globals that the
 * test body reads afterwards. Work that spans frames is driven by calling OnPlayerFrame until an
 * operation reports done. Two tests add a second thread, whose shared data is guarded by a mutex,
 * atomics and a join.
 */
#include "Classes/UI/Keyboard.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/GlobalRandom.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/KeyboardOnScreen.h"
#include "Runtime/Platform/iOS/PlatformBindings.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"
#include "Runtime/Platform/iOS/Tests/PlayerScriptsTestSupport.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Scripting/ApplicationScriptCalls.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/SceneManagement.h"
#include "ScriptAPI/Core/Transform.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Scripting/Serialization/ScriptFieldSerialization.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/BinaryStreamWriter.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/UI/IMGUI/GUIManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "ScriptAPI/Events/ListenerEvent.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Math/ValueHandles.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/Platform/Input.h"
#include "ScriptAPI/Platform/PlayerPrefs.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Platform/TouchScreenKeyboard.h"
#include "TestSupport/FreshProcess.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The scripting API compiled into the player reaches the engine functions the
// build registers, with the same function types, on the player's own data.
// The script runtime starts once per process, hence the fresh copy.
TEST_F(SandboxFixture, ScriptApiObjectMembersReachTheEngineOnThePlayersData)
{
    ExpectInFreshProcess(
        [this]
        {
            tools::DataFolderOptions options;
            options.objectsPerScene = 2;
            StartPlayerWithScripts(m_Bundle, options);
            // A fatal gtest assertion only leaves the function it stands in, so a failed start
            // inside the helper would come back here as usual. Without this check the body would
            // go on to use a player that is not running.
            if (::testing::Test::HasFatalFailure())
                return;

            GameObject* engineObject = FindLiveGameObject(tools::SceneObjectName(0));
            ASSERT_NE(engineObject, nullptr);
            // The wrapper is the script object that stands for the engine object. The cast only
            // changes the static type, from the engine's general script object pointer to the
            // scripting API's class, so that its members can be called directly.
            auto* wrapper = reinterpret_cast<KavelEngine::Object*>(GetOrCreateScriptingWrapper(engineObject));
            ASSERT_NE(wrapper, nullptr);
            EXPECT_EQ(srt::ClassGetFullName(wrapper->klass), "KavelEngine.GameObject");
            EXPECT_EQ(wrapper->GetInstanceID(), engineObject->GetInstanceID());

            // The name is written on the script side and read on the engine side, then read back
            // through the script. It also decides the later expectation: the clone takes "Hero"
            // and gets "(Clone)" appended.
            wrapper->set_name(srt::StringNew("Hero"));
            EXPECT_EQ(std::string(engineObject->GetName()), "Hero");
            EXPECT_EQ(srt::StringToUTF8(wrapper->get_name()), "Hero");
            EXPECT_EQ(srt::StringToUTF8(wrapper->ToString_impl()), "Hero (KavelEngine.GameObject)");

            // Records by address: the clone stands where the script put it.
            KavelEngine::Ref<KavelEngine::Object> clone = KavelEngine::Object::Instantiate(
                wrapper, KavelEngine::Vector3{1.0f, 2.0f, 3.0f}, KavelEngine::Quaternion::get_identity());
            // A Ref converts to true only while the engine object behind it lives, so this checks
            // more than a non-null pointer. The same conversion gives false after DestroyImmediate
            // below.
            ASSERT_TRUE(static_cast<bool>(clone));
            // The instance ID is the link between both sides: looking it up in the engine gives
            // the clone itself, so name and position are checked on engine data and not on what
            // the script reports.
            auto* cloneObject = static_cast<GameObject*>(Object::IDToPointer(clone->GetInstanceID()));
            ASSERT_NE(cloneObject, nullptr);
            EXPECT_EQ(std::string(cloneObject->GetName()), "Hero(Clone)");
            const Vector3f position = cloneObject->QueryTransform()->GetPosition();
            EXPECT_EQ(position.x, 1.0f);
            EXPECT_EQ(position.y, 2.0f);
            EXPECT_EQ(position.z, 3.0f);

            KavelEngine::Object::DestroyImmediate(clone.object());
            // The script object outlives its engine object. The Ref now tests false, yet the
            // wrapper can still be called, and its instance ID reads 0 because it no longer names
            // an engine object.
            EXPECT_FALSE(static_cast<bool>(clone));
            EXPECT_EQ(clone->GetInstanceID(), 0);

            // Quitting comes last because everything above works on live engine objects, and its
            // result is checked as part of the test.
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}

namespace
{
using KavelEngine::SceneManagement::LoadSceneMode;
using KavelEngine::SceneManagement::Scene;
using KavelEngine::SceneManagement::SceneManager;

// What the scene-loaded handler saw, and the frame each thing happened in.
struct OnPlayerSceneRecord
{
    // A list and not a single value, so that a handler called twice for one load shows up as a
    // size of 2.
    std::vector<std::pair<int32_t, int32_t>> loaded; // handle, mode
    // In both frame fields -1 means that it has not happened yet. The frame loop of the test
    // relies on this and runs while resumedFrame is below 0.
    int32_t loadedFrame = -1;
    int32_t resumedFrame = -1;
    bool doneWhenResumed = false;
};
// Global because the writers, a static handler and a coroutine that is a free function, have no
// object of the test to write into.
OnPlayerSceneRecord g_OnPlayerScenes;

// A script class that exists to give the scene-loaded delegate a method to call. The handler is
// static, so the delegate is made with a null target and no instance is created.
struct OnPlayerSceneEvents : srt::Object
{
    KV_CLASS(OnPlayerSceneEvents);
    static void OnSceneLoaded(Scene scene, LoadSceneMode mode)
    {
        // Only the raw handle is kept. The test builds a Scene from it again later and asks the
        // engine for its name and build index.
        g_OnPlayerScenes.loaded.emplace_back(scene.m_SceneHandle, static_cast<int32_t>(mode));
        g_OnPlayerScenes.loadedFrame = GetTimeManager().GetFrameCount();
    }
};
void OnPlayerSceneEvents::RegisterClass(srt::ClassBuilder<OnPlayerSceneEvents>& c)
{
    // The test finds the handler by this string and its parameter count of 2, so a change of name
    // or signature must be made there as well.
    c.method<&OnPlayerSceneEvents::OnSceneLoaded>("OnSceneLoaded");
}

// A behaviour whose event the scene fills with stored listeners that call
// back into it.
struct OnPlayerEventHolder : KavelEngine::MonoBehaviour
{
    KV_CLASS(OnPlayerEventHolder);
    // The script field name "onPress" is also the name under which OnPlayerEventHolderObject
    // stores the event. If the two differ, the stored listeners have no field to be read into.
    KavelEngine::ListenerEvent<>* onPress;
    // The stored object carries no value for this field. The test sets it to 0 before it raises
    // the event, so the sum counts that one raise.
    int32_t total;

    // Ping adds 1 and Add adds its argument, so the sum tells which listeners ran: one Ping and
    // one Add of 5 give 6, while a wrongly called Add of 100 would give at least 100.
    void Ping() { total += 1; }
    void Add(int32_t amount) { total += amount; }
};
void OnPlayerEventHolder::RegisterClass(srt::ClassBuilder<OnPlayerEventHolder>& c)
{
    // The C++ base class alone tells the script runtime nothing; the base has to be named here too
    // for the class to count as a MonoBehaviour.
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&OnPlayerEventHolder::onPress>("onPress");
    c.field<&OnPlayerEventHolder::total>("total", srt::Private);
    // Stored listeners refer to their methods by text, so these strings must match the method
    // names in the test's listener table.
    c.method<&OnPlayerEventHolder::Ping>("Ping");
    c.method<&OnPlayerEventHolder::Add>("Add");
}

// The log entries the two log-callback slots received, by slot and thread.
std::mutex g_OnPlayerLogMutex;
// Guarded by g_OnPlayerLogMutex while both threads log. The test reads it without the lock, which
// holds because the worker has been joined and both slots are cleared by then.
std::vector<std::string> g_OnPlayerLogCalls;
// Set by the test before a handler is installed and left alone while threads log, which is why
// Record can compare with it outside the lock.
std::thread::id g_OnPlayerMainThread;

struct OnPlayerLogHandlers : srt::Object
{
    KV_CLASS(OnPlayerLogHandlers);
    // Packs one call into a single string of slot, thread, text and type number, so that a whole
    // call can be compared at once. A warning "w" from the worker in the any-thread slot becomes
    // "any@worker:w/2".
    static void Record(const char* slot, srt::String* text, KavelEngine::LogType type)
    {
        const char* thread = std::this_thread::get_id() == g_OnPlayerMainThread ? "main" : "worker";
        std::lock_guard<std::mutex> lock(g_OnPlayerLogMutex);
        g_OnPlayerLogCalls.push_back(std::string(slot) + "@" + thread + ":" + srt::StringToUTF8(text) + "/" +
                                     std::to_string(static_cast<int32_t>(type)));
    }
    // Both handlers have the delegate's three parameters, but the second string is left unnamed
    // and plays no part in the record.
    static void Main(srt::String* text, srt::String*, KavelEngine::LogType type) { Record("main", text, type); }
    static void Any(srt::String* text, srt::String*, KavelEngine::LogType type) { Record("any", text, type); }
};
void OnPlayerLogHandlers::RegisterClass(srt::ClassBuilder<OnPlayerLogHandlers>& c)
{
    c.method<&OnPlayerLogHandlers::Main>("Main");
    c.method<&OnPlayerLogHandlers::Any>("Any");
}

// The list of registration functions for the test's script image. Each class is added with an
// empty namespace and the name by which it is found; "OnPlayerEventHolder" must equal the class
// name given in the stored-listener test's behaviour options.
const srt::ImageRegistration kOnPlayerImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<OnPlayerSceneEvents>("", "OnPlayerSceneEvents");
        image.add<OnPlayerEventHolder>("", "OnPlayerEventHolder");
        image.add<OnPlayerLogHandlers>("", "OnPlayerLogHandlers");
    },
};
// Only the tests that use these classes pass this image to StartPlayerWithScripts. The name
// "PlayerScriptTests.dll" is repeated in the behaviour options, where it says which image holds
// the class.
const PlayerTestImage kOnPlayerTestImage{"PlayerScriptTests.dll", kOnPlayerImage, std::size(kOnPlayerImage)};

// Set by the coroutine and polled by the test. Null after the coroutine has been started means
// that no load began.
KavelEngine::AsyncOperation* g_OnPlayerSceneLoad = nullptr;

// Frames a few milliseconds apart give the loading thread its turns; the
// bound only ends a test whose operation never finishes.
constexpr int kOnPlayerMaxFrames = 2000;
void OnPlayerFrame()
{
    PlayerLoop(true);
    // With 2000 frames as the bound, these pauses let a stuck operation wait for at least 4
    // seconds before the loop gives up.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Adds the second scene of the build and waits for it by yielding the
// operation; the first scene, and the behaviour running this, stay.
srt::Enumerator OnPlayerAddSecondScene()
{
    // Index 1 is the second entry of the test's scene list. Additive loading leaves the first
    // scene in place, which matters because the coroutine runs on a behaviour of that scene.
    g_OnPlayerSceneLoad = SceneManager::LoadSceneAsync(1, LoadSceneMode::Additive);
    // Ending here leaves resumedFrame at -1, but the test does not wait for it: it asserts that
    // the operation is non-null right after starting the coroutine.
    if (g_OnPlayerSceneLoad == nullptr)
        co_return;
    // Control returns to the player here. The lines below run only when the engine takes the
    // operation as finished and moves the enumerator on, so the frame they record is the frame of
    // the resume.
    co_yield g_OnPlayerSceneLoad;
    g_OnPlayerScenes.resumedFrame = GetTimeManager().GetFrameCount();
    g_OnPlayerScenes.doneWhenResumed = g_OnPlayerSceneLoad->get_isDone();
}
} // namespace

// A coroutine that yields a real scene load resumes in the frame the load is
// done; the scene-loaded event reaches the handler a script added, with the
// added scene and its mode.
TEST_F(SandboxFixture, ACoroutineYieldingASceneLoadResumesWhenTheSceneIsLoaded)
{
    ExpectInFreshProcess(
        [this]
        {
            tools::DataFolderOptions options;
            // The order gives the build indices: Main is 0 and Second is 1. The scene name
            // expected later, "Second", is the file name without folder and extension.
            options.scenes = {"Assets/Scenes/Main.scene", "Assets/Scenes/Second.scene"};
            options.objectsPerScene = 2;
            StartPlayerWithScripts(m_Bundle, options, kOnPlayerTestImage);
            if (::testing::Test::HasFatalFailure())
                return;
            const srt::Method* handler =
                srt::ClassGetMethodByName(srt::ClassOf<OnPlayerSceneEvents>(), "OnSceneLoaded", 2);
            ASSERT_NE(handler, nullptr);
            // The null target fits a static method. The delegate class must be the EventAction
            // with the same two argument types as the handler, as the result is cast to that type
            // below.
            srt::Delegate* handlerDelegate =
                srt::DelegateNew(srt::ClassOf<KavelEngine::EventAction<Scene, LoadSceneMode>>(), nullptr, handler);
            ASSERT_NE(handlerDelegate, nullptr);
            // Combining and storing the result keeps handlers that are already on the event. It is
            // done before the coroutine starts the load, so the event of that load finds the
            // handler in place.
            SceneManager::sceneLoaded = static_cast<KavelEngine::EventAction<Scene, LoadSceneMode>*>(
                srt::Delegate::Combine(SceneManager::sceneLoaded, handlerDelegate));

            GameObject* root = FindLiveGameObject(tools::SceneObjectName(0));
            ASSERT_NE(root, nullptr);
            // The search goes by the engine class, whatever script the behaviour runs. It is
            // needed only as the owner of the coroutine.
            auto* behaviour = static_cast<MonoBehaviour*>(root->QueryComponentExactClassID(MonoBehaviour::kClassID));
            ASSERT_NE(behaviour, nullptr);
            auto* enumerator = reinterpret_cast<ScriptingObjectPtr>(OnPlayerAddSecondScene().object());
            auto* coroutine =
                reinterpret_cast<KavelEngine::Coroutine*>(StartCoroutineFromEnumerator(*behaviour, enumerator));
            ASSERT_NE(coroutine, nullptr);
            // No frame has run yet, so a non-null operation shows that starting a coroutine runs
            // it up to its first yield at once. The loop below depends on this, because it polls
            // the pointer without a check.
            ASSERT_NE(g_OnPlayerSceneLoad, nullptr);

            // Keeps the first frame after which the operation reports done. If that is seen after
            // frame 12 and the coroutine resumed within frame 12, both numbers are 12; a resume
            // one frame late would give 13 and fail the comparison.
            int32_t doneFrame = -1;
            for (int frame = 0; frame < kOnPlayerMaxFrames && g_OnPlayerScenes.resumedFrame < 0; ++frame)
            {
                OnPlayerFrame();
                if (doneFrame < 0 && g_OnPlayerSceneLoad->get_isDone())
                    doneFrame = GetTimeManager().GetFrameCount();
            }
            EXPECT_TRUE(g_OnPlayerScenes.doneWhenResumed);
            // Needed next to the equality below: if neither the load nor the coroutine finished,
            // both frames would be -1 and would compare equal.
            EXPECT_NE(doneFrame, -1);
            EXPECT_EQ(g_OnPlayerScenes.resumedFrame, doneFrame);

            // Stops the test on any other count, since the lines below read entry 0. It also shows
            // that the first scene's own load was not reported to this handler.
            ASSERT_EQ(g_OnPlayerScenes.loaded.size(), 1u);
            Scene added{g_OnPlayerScenes.loaded[0].first};
            EXPECT_EQ(added.get_buildIndex(), 1);
            EXPECT_EQ(srt::StringToUTF8(added.get_name()), "Second");
            EXPECT_EQ(g_OnPlayerScenes.loaded[0].second, static_cast<int32_t>(LoadSceneMode::Additive));
            EXPECT_EQ(g_OnPlayerScenes.loadedFrame, doneFrame);
            Scene active{};
            // The binding fills the struct passed to it. Index 0 shows that an additive load does
            // not make the new scene the active one.
            SceneManager::INTERNAL_CALL_GetActiveScene(active);
            EXPECT_EQ(active.get_buildIndex(), 0);
            // The handles are released as their finalizers would: the global
            // keeps one from the collector, a stale stack word may keep the other.
            g_OnPlayerSceneLoad->InternalDestroy();
            coroutine->ReleaseCoroutine();
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}

// Resources by path and type go through the loaded resource manager of the
// player, and unloading unused assets runs on the engine's loading thread and
// finishes on the main thread while the script polls its operation.
TEST_F(SandboxFixture, ScriptResourcesLoadFromThePlayersManagerAndUnloadUnusedAssets)
{
    ExpectInFreshProcess(
        [this]
        {
            // Lives for the whole body, so that messages written during later frames, such as the
            // one about unloading, are still captured.
            LogCapture log;
            tools::DataFolderOptions options;
            options.objectsPerScene = 3;
            StartPlayerWithScripts(m_Bundle, options);
            if (::testing::Test::HasFatalFailure())
                return;
            ResourceManager* manager = GetResourceManager();
            ASSERT_NE(manager, nullptr);
            GameObject* sword = FindLiveGameObject(tools::SceneObjectName(1));
            GameObject* shield = FindLiveGameObject(tools::SceneObjectName(2));
            ASSERT_NE(sword, nullptr);
            ASSERT_NE(shield, nullptr);
            // The resource table is filled by hand with two scene objects. The second key begins
            // with the same letters as the first but lies in another folder, which makes the
            // folder search below tell "items/" from "itemsextra/".
            manager->m_Container.emplace("items/sword", PPtr<Object>(sword));
            manager->m_Container.emplace("itemsextra/shield", PPtr<Object>(shield));

            // Goes from a script reference to the engine object behind it, so that the checks
            // compare engine addresses and two wrappers of one object would count as equal.
            const auto engineObject = [](auto found)
            { return ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(found.object())); };
            // The stored key is "items/sword". Finding it through "Items\Sword" shows that the
            // lookup ignores case and takes a backslash as a slash.
            EXPECT_EQ(
                engineObject(KavelEngine::Resources::Load<KavelEngine::GameObject>(srt::StringNew("Items\\Sword"))),
                sword);
            // The path names a game object, but the requested type is a component, so the result
            // is the Transform found on that game object.
            EXPECT_EQ(engineObject(KavelEngine::Resources::Load<KavelEngine::Transform>(srt::StringNew("items/sword"))),
                      sword->QueryTransform());
            EXPECT_EQ(engineObject(KavelEngine::Resources::Load<KavelEngine::GameObject>(srt::StringNew("items/axe"))),
                      nullptr);
            // Asks for the folder. Only "items/sword" lies in it, so one result is expected; a
            // plain prefix comparison would also match "itemsextra/shield" and give two.
            auto* all = KavelEngine::Resources::LoadAll<KavelEngine::GameObject>(srt::StringNew("Items"));
            ASSERT_NE(all, nullptr);
            ASSERT_EQ(all->Length(), 1);
            EXPECT_EQ(engineObject(all->data()[0]), sword);

            KavelEngine::AsyncOperation* unload = KavelEngine::Resources::UnloadUnusedAssets();
            ASSERT_NE(unload, nullptr);
            // The operation moves on only while frames run. If the bound is reached first, the
            // loop ends quietly and the check after it reports the failure.
            for (int frame = 0; frame < kOnPlayerMaxFrames && !unload->get_isDone(); ++frame)
                OnPlayerFrame();
            EXPECT_TRUE(unload->get_isDone());
            EXPECT_EQ(unload->get_progress(), 1.0f);
            EXPECT_TRUE(log.Contains("Unloading"));
            // Scene objects are in use and stay.
            EXPECT_EQ(FindLiveGameObject(tools::SceneObjectName(1)), sword);
            // Released as the handle's finalizer would, which a stale stack
            // word might otherwise keep from running before the process ends.
            unload->InternalDestroy();
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}

// The player ships a built-in GUI skin: the script side's built-in skin is the
// resource "GameSkin/GameSkin.guiskin", read with its font and twenty styles
// whose states show their generated backgrounds.
TEST_F(SandboxFixture, TheBuiltinSkinLoadsFromThePlayersResources)
{
    ExpectInFreshProcess(
        [this]
        {
            LogCapture log;
            tools::DataFolderOptions options;
            options.objectsPerScene = 1;
            StartPlayerWithScripts(m_Bundle, options);
            if (::testing::Test::HasFatalFailure())
                return;
            KavelEngine::GUISkin* skin = KavelEngine::GUIUtility::GetBuiltinSkin().object();
            ASSERT_NE(skin, nullptr);
            // Compares the script objects themselves, so a skin made anew for each call would fail
            // even with equal contents.
            EXPECT_EQ(KavelEngine::GUIUtility::GetBuiltinSkin().object(), skin) << "the same skin every time";
            Object* font = GetBuiltinResourceManager().GetResource(128, "Arial.ttf");
            ASSERT_NE(font, nullptr);
            // The font is fetched from the built-in resources directly and compared by address, so
            // the skin must refer to that very object and not to a copy.
            EXPECT_EQ(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(skin->get_font().object())),
                      font);
            // Slot numbers begin at 1, hence the inclusive upper bound. Starting at 0 or stopping
            // one short would miss a style.
            for (int32_t slot = 1; slot <= KavelEngine::GUISkin::kSlotCount; ++slot)
                EXPECT_NE(skin->Slot(slot), nullptr) << slot;
            EXPECT_EQ(srt::StringToUTF8(skin->get_box()->get_name()), "box");
            EXPECT_EQ(srt::StringToUTF8(skin->get_scrollView()->get_name()), "scrollView");
            KavelEngine::GUIStyleState* normal = skin->get_button()->get_normal();
            ASSERT_NE(normal, nullptr);
            // The main-thread form loads the texture from the resources file.
            Object* background = ScriptingObjectGetCachedPtr(
                reinterpret_cast<ScriptingObjectPtr>(normal->GetBackgroundInternal().object()));
            ASSERT_NE(background, nullptr);
            // The state's background has to be the same engine texture that the built-in resource
            // manager returns under its path.
            EXPECT_EQ(background, GetBuiltinResourceManager().GetResource(28, "GameSkin/button.png"));
            // The style is named in upper case here, so the search must ignore case, and it must
            // return the skin's own style object and not a copy of it.
            EXPECT_EQ(skin->FindStyle(srt::StringNew("BUTTON")), skin->get_button());
            EXPECT_FALSE(log.Contains("The referenced script")) << "the skin's script resolves";
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}

namespace
{
// What the loading thread of the skin test reads and what it saw.
struct SkinReadJob
{
    // This field, the cache, the bytes and the round count are filled by the main thread before
    // the loading thread starts and are only read afterwards, so they need no lock.
    ScriptingClassPtr klass = nullptr;
    MonoScriptCache* cache = nullptr;
    std::vector<uint8_t> bytes;
    int rounds = 0;
    // Counts styles that came out complete. Relaxed additions are enough because the main thread
    // reads the total after joining the loading thread.
    std::atomic<int> stylesRead{0};
    // Tells the main thread to stop sending events. It is stored with release and loaded with
    // acquire, so what the loading thread wrote before it is visible once it reads true.
    std::atomic<bool> done{false};
};
// Global because the thread function is started with a null argument and finds its work here.
SkinReadJob g_SkinRead;

// Reads the stored skin into new script skins as a loading thread does: the
// styles are made, filled and told, through the loading-thread forms.
void ReadSkinOnLoadingThread(srt::Object*)
{
    SkinReadJob& job = g_SkinRead;
    std::vector<uint8_t> storage = job.bytes;
    // The resize appends 16 zero bytes behind the data. The cursor below is still given the
    // original size, so these bytes lie outside the range of the skin.
    storage.resize(job.bytes.size() + 16);
    // All data sits in one contiguous block. This works because storage.size(), passed below as
    // the last argument, is larger than the data, so each offset of the skin falls into the first
    // entry.
    uint8_t* blocks[] = {storage.data()};
    for (int round = 0; round < job.rounds; ++round)
    {
        // Memory, reader and cursor are made anew in each round, so each one reads the skin from
        // byte 0 again.
        MemoryCacherReadBlocks memory(blocks, job.bytes.size(), storage.size());
        BinaryStreamReader reader(kTransferOnLoadingThread);
        reader.GetCursor().Begin(memory, 0, job.bytes.size());
        // Each round fills a new script object. The skin used by the main thread is not touched
        // here, so the threads share the class and its cache but not the object being written.
        auto* skin = reinterpret_cast<KavelEngine::GUISkin*>(ScriptingObjectNew(job.klass));
        TransferScriptFields(reader, reinterpret_cast<ScriptingObjectPtr>(skin), job.klass, job.cache);
        reader.GetCursor().End();
        // A style counts only if the slot is filled, its native handle is not zero and its normal
        // state exists. One style left half made in any round therefore lowers the total that the
        // main thread compares.
        for (int32_t slot = 1; slot <= KavelEngine::GUISkin::kSlotCount; ++slot)
            if (skin->Slot(slot) != nullptr && skin->Slot(slot)->m_Ptr.value != 0 &&
                skin->Slot(slot)->m_Normal != nullptr)
                job.stylesRead.fetch_add(1, std::memory_order_relaxed);
    }
    job.done.store(true, std::memory_order_release);
}
} // namespace

// A loading thread reads a stored skin and runs its styles' load callbacks
// while the main thread dispatches GUI events.
TEST_F(SandboxFixture, ALoadingThreadReadsTheSkinWhileTheMainThreadDispatchesGUIEvents)
{
    ExpectInFreshProcess(
        [this]
        {
            tools::DataFolderOptions options;
            options.objectsPerScene = 1;
            StartPlayerWithScripts(m_Bundle, options);
            if (::testing::Test::HasFatalFailure())
                return;
            KavelEngine::GUISkin* skin = KavelEngine::GUIUtility::GetBuiltinSkin().object();
            ASSERT_NE(skin, nullptr);
            auto* behaviour = static_cast<MonoBehaviour*>(
                ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(skin)));
            ASSERT_NE(behaviour, nullptr);
            SkinReadJob& job = g_SkinRead;
            // Class and field cache come from the script of the built-in skin, the same object
            // that is written out below, so stored bytes and later reads follow one field layout.
            job.cache = behaviour->GetScript()->GetScriptCache();
            ASSERT_NE(job.cache, nullptr);
            job.klass = job.cache->klass;
            {
                // The inner scope ends the life of the writer and its temporary memory before the
                // loading thread starts; by then job.bytes holds its own copy.
                BlockMemoryCacheWriter memory(kMemTempAlloc);
                BinaryStreamWriter writer;
                CacheCursorWriter& cursor = writer.SetupWrite(0, -2);
                cursor.Begin(memory);
                TransferScriptFields(writer, reinterpret_cast<ScriptingObjectPtr>(skin), job.klass, job.cache);
                // The cursor is closed before the size is asked for, so that the size covers
                // everything that was written.
                cursor.End();
                job.bytes.resize(memory.GetFileSize());
                // The writer's memory is a list of blocks of fixed size, while the reader above
                // gets one piece. Byte i is found in block i / kBlockSize at offset i %
                // kBlockSize: for i = kBlockSize + 3 that is block 1, offset 3.
                for (size_t i = 0; i < job.bytes.size(); ++i)
                    job.bytes[i] = memory.GetBlocks()[i / BlockMemoryCacheWriter::kBlockSize]
                                                     [i % BlockMemoryCacheWriter::kBlockSize];
            }
            job.rounds = 20;
            // Started only after the job is complete, since the thread reads its fields without a
            // lock.
            srt::ScriptThread* loading = srt::ThreadStart(&ReadSkinOnLoadingThread, nullptr, "Loading");
            ASSERT_NE(loading, nullptr);
            // At least one round, even when the loading thread is done first.
            do
            {
                // Each pass queues five events of different types, handles them through the input
                // queue and then repaints, so GUI code keeps running on the main thread while
                // styles are made on the other.
                for (int32_t type : {0, 1, 4, 5, 7})
                {
                    InputEvent event(0);
                    event.type = type;
                    GetGUIEventManager().QueueEvent(event);
                }
                GUIManager::ProcessInputQueue();
                GUIManager::Repaint(0);
            } while (!job.done.load(std::memory_order_acquire));
            // The join comes before the total is read and before the player quits, so the thread
            // is gone when the engine shuts down.
            srt::ThreadJoin(loading);
            // With 20 rounds and twenty slots the total is 400. Less means that a round produced a
            // style without its handle or its normal state.
            EXPECT_EQ(job.stylesRead.load(), job.rounds * KavelEngine::GUISkin::kSlotCount);
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}

namespace
{
// A stored listener as the scene holds it.
struct OnPlayerStoredListener
{
    // May be null, in which case an empty method name is stored.
    const char* method;
    int32_t mode;
    int32_t intArgument;
    // The stored number of the call state. The test reads 0 back as Off, while its listeners with
    // 1 and 2 are both called.
    int32_t state;
};

// The stored names of the event's fields: the current ones, or the former
// ones that data written before the renames carries.
struct OnPlayerEventFieldNames
{
    // The two constants below fill these members by position. A new member must be added at the
    // same place in both, or the names after it shift without a compile error as long as the
    // counts fit.
    const char* group;
    const char* entries;
    const char* target;
    const char* method;
    const char* mode;
    const char* arguments;
    const char* objectValue;
    const char* objectTypeName;
    const char* intValue;
    const char* floatValue;
    const char* stringValue;
    const char* state;
};
// Only names that differ between the two forms are listed. The bool argument is written as
// "m_BoolValue" in both cases and so is spelled out in the writing function.
constexpr OnPlayerEventFieldNames kOnPlayerCurrentNames{
    "m_StoredListeners", "m_Entries",        "m_Target",      "m_MethodToCall",
    "m_ArgumentMode",    "m_ArgumentValues", "m_ObjectValue", "m_ObjectValueTypeName",
    "m_IntValue",        "m_FloatValue",     "m_StringValue", "m_State"};
constexpr OnPlayerEventFieldNames kOnPlayerFormerNames{"m_PersistentListeners",
                                                       "m_Listeners",
                                                       "instance",
                                                       "methodName",
                                                       "mode",
                                                       "arguments",
                                                       "objectArgument",
                                                       "objectArgumentAssemblyTypeName",
                                                       "intArgument",
                                                       "floatArgument",
                                                       "stringArgument",
                                                       "m_Enabled"};

// The behaviour with its event, each listener calling back into the
// behaviour itself.
tools::BuiltObject OnPlayerEventHolderObject(int64_t gameObjectID, int64_t selfID, const OnPlayerEventFieldNames& names,
                                             const std::vector<OnPlayerStoredListener>& listeners)
{
    // The writer builds the layout description and the bytes together, so each call below adds a
    // field to both. The order of the calls is therefore the stored order of the fields.
    tools::FieldWriter w(114, "MonoBehaviour", 1);
    // File ID 0 means the scene file itself, so the game object and the listener targets are found
    // by their local IDs there. The script lies in another file, reached through the external
    // entry that the test adds.
    w.PPtr("m_GameObject", "GameObject", 0, gameObjectID);
    // Align pads after the one-byte value so that the next field starts on an aligned position, as
    // it is read back.
    w.UInt8("m_Enabled", 1).Align();
    w.PPtr("m_Script", "MonoScript", tools::kScriptsFileID, tools::ScriptLocalID(1));
    w.String("m_Name", "");
    w.Begin("ListenerEvent", "onPress");
    w.Begin("PersistentListenerGroup", names.group);
    // The lambda runs once for each listener and writes one element. It captures the names by
    // reference, which holds because the call finishes before this function returns.
    w.Vector(names.entries, listeners,
             [selfID, &names](tools::FieldWriter& e, const OnPlayerStoredListener& listener)
             {
                 e.Begin("PersistentListener", "data");
                 e.PPtr(names.target, "Object", 0, selfID);
                 e.String(names.method, listener.method != nullptr ? listener.method : "");
                 e.Int(names.mode, listener.mode);
                 // The argument block is written in full for each listener, also for those whose
                 // method takes nothing. Only the integer differs; the object reference is null,
                 // written as file 0 and ID 0.
                 e.Begin("ListenerArguments", names.arguments);
                 e.PPtr(names.objectValue, "Object", 0, 0);
                 e.String(names.objectTypeName, "");
                 e.Int(names.intValue, listener.intArgument);
                 e.Float(names.floatValue, 0.0f);
                 e.String(names.stringValue, "");
                 e.Bool("m_BoolValue", false).Align();
                 e.End();
                 e.Int(names.state, listener.state);
                 e.End();
             });
    // These two calls close the listener group and then the event. Every Begin needs its End, or
    // the fields that follow would be nested in the wrong parent.
    w.End();
    w.End();
    return w.Finish();
}
} // namespace

// Two behaviours of a scene, one stored with the event's current field names
// and one with its former names: the engine reads the stored listeners of
// both into the fields, and a raise calls those that are on, each with its
// stored argument.
TEST_F(SandboxFixture, StoredListenersUnderCurrentAndFormerFieldNamesAreReadFromTheSceneAndRaised)
{
    ExpectInFreshProcess(
        [this]
        {
            tools::DataFolderOptions options;
            options.objectsPerScene = 3;
            // The first value is the index of the scene object that carries the behaviour, here 1
            // and 2, followed by class, namespace and image name. Class and image must match what
            // the test image registers.
            options.behaviours.push_back({1, "OnPlayerEventHolder", "", "PlayerScriptTests.dll"});
            options.behaviours.push_back({2, "OnPlayerEventHolder", "", "PlayerScriptTests.dll"});
            // Each entry is method, mode, integer argument and state. The first adds 1 and the
            // second adds 5; the third is off, the fourth names no method of the class and the
            // fifth has an unknown mode. The expected sum is 6, and calling the last as a Ping
            // would make it 7.
            const std::vector<OnPlayerStoredListener> listeners = {
                {"Ping", 1, 0, 2}, {"Add", 3, 5, 1}, {"Add", 3, 100, 0}, {"Missing", 1, 0, 2}, {"Ping", 9, 0, 2}};
            // Writes the scene file over the one in the data folder, so that the two behaviours
            // are stored with hand-made layouts. It captures the options by reference and
            // therefore follows the same object count and behaviours as the rest of the folder.
            const auto writeScene = [&options, &listeners](const std::string& data)
            {
                const int count = options.objectsPerScene;
                const OnPlayerEventFieldNames* names[] = {&kOnPlayerCurrentNames, &kOnPlayerFormerNames};
                tools::SerializedFileBuilder file;
                tools::SerializedFileBuilder::External scripts;
                scripts.path = tools::kScriptsFile;
                file.externals.push_back(scripts);
                // Starts from the builder's usual objects and replaces just the two holders. Local
                // IDs are kept, so references from the unchanged game objects to these behaviours
                // still hold.
                for (const tools::SceneObject& object : tools::SceneObjects(count, options.behaviours))
                {
                    // Stays 0 for an ordinary object and becomes 1 or 2 for the holders. The
                    // number then picks the names: holder 1 takes entry 0, the current names, and
                    // holder 2 takes entry 1, the former ones.
                    size_t holder = 0;
                    for (size_t k = 1; k <= 2; ++k)
                        holder = object.localID == tools::SceneBehaviourID(count, k) ? k : holder;
                    if (holder == 0)
                    {
                        tools::AddBuiltObject(file, object.localID, object.object);
                        continue;
                    }
                    // Each holder's layout is a type of its own.
                    tools::BuiltObject stored = OnPlayerEventHolderObject(
                        2 * static_cast<int64_t>(holder) + 1, object.localID, *names[holder - 1], listeners);
                    // The stored object above was given the game object ID 2 * holder + 1, which
                    // is 3 for the first holder and 5 for the second. That formula has to agree
                    // with the IDs the scene builder gives its game objects.
                    file.AddObject(object.localID, file.AddType(stored.classID, stored.tree), stored.data);
                }
                const std::vector<uint8_t> bytes = file.Build();
                // The stream is a temporary, so it is flushed and closed at the end of the
                // statement and the file is complete when the function returns.
                std::ofstream(data + "/level0", std::ios::binary | std::ios::trunc)
                    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            };
            StartPlayerWithScripts(m_Bundle, options, kOnPlayerTestImage, writeScene);
            if (::testing::Test::HasFatalFailure())
                return;

            for (int index : {1, 2})
            {
                SCOPED_TRACE(index == 1 ? "current names" : "former names");
                GameObject* object = FindLiveGameObject(tools::SceneObjectName(index));
                ASSERT_NE(object, nullptr);
                auto* behaviour =
                    static_cast<MonoBehaviour*>(object->QueryComponentExactClassID(MonoBehaviour::kClassID));
                ASSERT_NE(behaviour, nullptr);
                // From here on the checks look at the script object of the behaviour. The cast
                // holds because the scene names this class for both behaviours.
                auto* holder = reinterpret_cast<OnPlayerEventHolder*>(behaviour->GetInstance());
                ASSERT_NE(holder, nullptr);
                ASSERT_NE(holder->onPress, nullptr);
                // The same C++ fields are read for both holders, so equal results mean that data
                // under the former names landed in the current fields.
                srt::List<KavelEngine::PersistentListener*>* stored = holder->onPress->m_StoredListeners->m_Entries;
                ASSERT_NE(stored, nullptr);
                ASSERT_EQ(stored->get_Count(), static_cast<int32_t>(listeners.size()));
                // The stored target was the behaviour's own local ID; after loading it must be the
                // script object itself, or the calls would change another holder's total.
                EXPECT_EQ(stored->get_Item(0)->m_Target.object(), reinterpret_cast<srt::Object*>(holder));
                EXPECT_EQ(srt::StringToUTF8(stored->get_Item(1)->m_MethodToCall), "Add");
                EXPECT_EQ(stored->get_Item(1)->m_ArgumentMode, KavelEngine::ListenerArgumentMode::IntArgument);
                EXPECT_EQ(stored->get_Item(1)->m_ArgumentValues->m_IntValue, 5);
                EXPECT_EQ(stored->get_Item(2)->m_State, KavelEngine::ListenerCallState::Off);

                // A missing method and a mode outside the known ones give no call and no error.
                holder->total = 0;
                holder->onPress->Invoke();
                // Ping gives 1 and the Add that is on gives 5. The listener that is off would have
                // added 100.
                EXPECT_EQ(holder->total, 1 + 5);
            }
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}

namespace
{
// The player under test starts without the iOS layer's screen.
class OnPlayerScreen : public ScreenManager
{
public:
    // Width and height differ, so a binding that mixed them up would be noticed.
    int32_t GetWidth() const override { return 1136; }
    int32_t GetHeight() const override { return 640; }
};
} // namespace

// The static classes' bindings the build registers, the preferences' from the
// platform layer, answer through the scripting API on a running player.
TEST_F(SandboxFixture, ScriptApiStaticClassesReachTheEngineOnThePlayer)
{
    ExpectInFreshProcess(
        [this]
        {
            StartPlayerWithScripts(m_Bundle, tools::DataFolderOptions{});
            if (::testing::Test::HasFatalFailure())
                return;
            using namespace KavelEngine;

            // The factory has to be set before InitScreenManager, which creates the manager
            // through it.
            SetScreenManagerFactory([]() -> ::ScreenManager* { return new OnPlayerScreen; });
            InitScreenManager();
            EXPECT_EQ(Screen::get_width(), 1136);
            EXPECT_EQ(Screen::get_height(), 640);
            // Compares with the engine's own answer and not a fixed value, so the check does not
            // depend on the default lock state.
            EXPECT_EQ(Cursor::get_lockState(), GetScreenManager().GetCursorLockState());
            ReleaseScreenManager();

            // Input reaches the player's input manager and touch table.
            EXPECT_FALSE(Input::GetKey(KeyCode::None));
            EXPECT_FALSE(Input::GetKey(srt::StringNew("space")));
            EXPECT_EQ(Input::get_touchCount(), 0);
            EXPECT_EQ(Input::get_mousePosition().z, 0.0f);

            EXPECT_EQ(Application::get_platform(), RuntimePlatform::IPhonePlayer);
            EXPECT_TRUE(Application::get_isMobile());
            EXPECT_FALSE(Application::get_isEditor());

            // The engine's display list replaces the default display; an empty
            // one leaves no displays and its exception is logged, not raised.
            const intptr_t handles[] = {5, 6};
            // The handles are plain numbers that the test only reads back. The order of the list
            // is kept, and the first entry becomes the main display.
            RecreateScriptDisplayList(handles, 2);
            ASSERT_EQ(Display::get_displays()->Length(), 2);
            EXPECT_EQ(Display::get_main()->m_NativeDisplay.value, 5);
            EXPECT_EQ(Display::get_displays()->data()[1]->m_NativeDisplay.value, 6);
            {
                // The capture covers just the call with the empty list, so the exception text must
                // come from there.
                LogCapture log;
                RecreateScriptDisplayList(nullptr, 0);
                EXPECT_TRUE(log.Contains("IndexOutOfRangeException"));
            }
            EXPECT_EQ(Display::get_displays()->Length(), 0);

            // "@" and "_" name one preference; a value of another type reads
            // as the default.
            KavelEngine::PlayerPrefs::SetInt(srt::StringNew("score@1"), 42);
            // The defaults in these calls differ from the stored values, so a failed lookup cannot
            // pass: a missing score would read as -1 and not 42.
            EXPECT_EQ(KavelEngine::PlayerPrefs::GetInt(srt::StringNew("score_1"), -1), 42);
            KavelEngine::PlayerPrefs::SetFloat(srt::StringNew("volume"), 0.25f);
            EXPECT_EQ(KavelEngine::PlayerPrefs::GetFloat(srt::StringNew("volume"), 1.0f), 0.25f);
            // The text holds a character of two UTF-8 bytes, so the round trip also covers the
            // conversion to the script string and back.
            KavelEngine::PlayerPrefs::SetString(srt::StringNew("name"), srt::StringNew("h\xC3\xA9ro"));
            EXPECT_EQ(srt::StringToUTF8(KavelEngine::PlayerPrefs::GetString(srt::StringNew("name"), nullptr)),
                      "h\xC3\xA9ro");
            EXPECT_EQ(KavelEngine::PlayerPrefs::GetInt(srt::StringNew("name"), 7), 7);
            EXPECT_EQ(srt::StringToUTF8(
                          KavelEngine::PlayerPrefs::GetString(srt::StringNew("missing"), srt::StringNew("none"))),
                      "none");
            KavelEngine::PlayerPrefs::Save();

            // Draws step the engine's global generator.
            GlobalRandomState expected = GetGlobalRandom();
            const int32_t drawn = Random::Range(0, 1000);
            // One integer draw is one step of the generator, reduced by the size of the range: a
            // raw value of 123456 gives 456.
            EXPECT_EQ(drawn, static_cast<int32_t>(AdvanceRandomState(expected) % 1000u));
            // The value is ignored, because only the effect on the generator matters: one float
            // draw must also be exactly one step.
            Random::get_value();
            AdvanceRandomState(expected);
            EXPECT_EQ(GetGlobalRandom().w, expected.w);

            const Vector3 euler = Quaternion::Euler(10.0f, 20.0f, 30.0f).get_eulerAngles();
            // The angles pass through a quaternion and back, which rounds, so they are compared
            // with a tolerance and not for equality.
            EXPECT_NEAR(euler.x, 10.0f, 1e-3f);
            EXPECT_NEAR(euler.y, 20.0f, 1e-3f);
            EXPECT_NEAR(euler.z, 30.0f, 1e-3f);

            // The matrix maps x to 2x + 1, with the scale in m00 and the translation in m03. Its
            // inverse maps x to 0.5x - 0.5, and since these values are exact in binary they can be
            // compared directly.
            const Matrix4x4 m =
                Matrix4x4::TRS(Vector3{1.0f, 2.0f, 3.0f}, Quaternion::get_identity(), Vector3{2.0f, 2.0f, 2.0f});
            EXPECT_EQ(m.m03, 1.0f);
            EXPECT_EQ(m.m00, 2.0f);
            const Matrix4x4 inverse = Matrix4x4::Inverse(m);
            EXPECT_EQ(inverse.m00, 0.5f);
            EXPECT_EQ(inverse.m03, -0.5f);

            // The value classes own their engine objects through the handle.
            auto* offset = kvapi::NewObject<RectOffset>();
            // NewObject and the constructor are separate steps here, and the constructor has to
            // run before the members are used. Finalize is called by hand as well and must leave
            // the handle at 0.
            offset->ctor();
            offset->set_left(3);
            offset->set_right(4);
            EXPECT_EQ(offset->get_horizontal(), 7);
            offset->Finalize();
            EXPECT_EQ(offset->m_Ptr.value, 0);
            auto* keys = srt::Array<KavelEngine::Keyframe>::New(2);
            // The keys are passed with the later time first. Time 5 lies beyond both, and the
            // result is 10, the value of the key at time 1, so the curve goes by time and not by
            // array order.
            keys->data()[0].ctor(1.0f, 10.0f);
            keys->data()[1].ctor(0.0f, 0.0f);
            auto* curve = kvapi::NewObject<KavelEngine::AnimationCurve>();
            curve->ctor_keys(keys);
            EXPECT_EQ(curve->Evaluate(5.0f), 10.0f);
            curve->Finalize();
            auto* gradient = kvapi::NewObject<Gradient>();
            gradient->ctor();
            auto* colorKeys = srt::Array<GradientColorKey>::New(1);
            // The only colour key stands at 0.5, yet the gradient is read at 0. Before the first
            // key that key's colour applies, so green is 1.
            colorKeys->data()[0].ctor(Color{0.0f, 1.0f, 0.0f, 1.0f}, 0.5f);
            gradient->set_colorKeys(colorKeys);
            EXPECT_EQ(gradient->Evaluate(0.0f).g, 1.0f);
            gradient->Finalize();

            Bounds box{};
            // The constructor takes centre and full size, so a size of 2 reaches from -1 to 1 on
            // each axis. Points on the border count as inside, as (1, -1, 0.5) shows, while 1.5
            // lies outside.
            box.ctor(Vector3{0.0f, 0.0f, 0.0f}, Vector3{2.0f, 2.0f, 2.0f});
            EXPECT_TRUE(box.Contains(Vector3{1.0f, -1.0f, 0.5f}));
            EXPECT_FALSE(box.Contains(Vector3{1.5f, 0.0f, 0.0f}));

            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}

// The keyboard bindings on a stand-in receiver whose handle slot is all the
// bindings read: a missing native keyboard gives neutral answers and takes
// writes as no-ops; Destroy frees it and clears the slot, so a second one is harmless.
TEST_F(SandboxFixture, KeyboardBindingsOwnTheNativeKeyboardThroughTheHandle)
{
    ExpectInFreshProcess(
        [this]
        {
            StartPlayerWithScripts(m_Bundle, tools::DataFolderOptions{});
            if (::testing::Test::HasFatalFailure())
                return;
            // Comes before the first keyboard is created and is paired with
            // KeyboardDelegate::Destroy at the end, after the last one is freed.
            KeyboardDelegate::Initialize();
            // The second argument is a null pointer that only carries a function type. The lambda
            // passes that type along with the name, so the lookup is for this exact signature. It
            // uses EXPECT because a fatal assertion cannot stand in a function that returns a
            // value.
            auto bind = [](const char* name, auto* typed)
            {
                using F = std::remove_pointer_t<decltype(typed)>;
                F* function = reinterpret_cast<F*>(srt::ResolveInternalCallRaw(name, &typeid(F)));
                EXPECT_NE(function, nullptr) << name;
                return function;
            };
            using Self = ScriptingObjectPtr;
            auto* create =
                bind("KavelEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(KavelEngine."
                     "TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)",
                     static_cast<void (*)(Self, const KeyboardOnScreenArguments*, Self, Self)>(nullptr));
            auto* destroy = bind("KavelEngine.TouchScreenKeyboard::Destroy()", static_cast<void (*)(Self)>(nullptr));
            auto* getText = bind("KavelEngine.TouchScreenKeyboard::get_text()", static_cast<Self (*)(Self)>(nullptr));
            auto* setText = bind("KavelEngine.TouchScreenKeyboard::set_text(System.String)",
                                 static_cast<void (*)(Self, Self)>(nullptr));
            auto* getActive =
                bind("KavelEngine.TouchScreenKeyboard::get_active()", static_cast<bool (*)(Self)>(nullptr));
            auto* setActive = bind("KavelEngine.TouchScreenKeyboard::set_active(System.Boolean)",
                                   static_cast<void (*)(Self, bool)>(nullptr));
            auto* getDone = bind("KavelEngine.TouchScreenKeyboard::get_done()", static_cast<bool (*)(Self)>(nullptr));
            auto* getCanceled =
                bind("KavelEngine.TouchScreenKeyboard::get_wasCanceled()", static_cast<bool (*)(Self)>(nullptr));
            // The lambda reports with EXPECT, which is not fatal, so any failure has to be checked
            // here; otherwise the calls below could go through a null function pointer.
            if (::testing::Test::HasFailure())
                return;

            // Room for an object header and one pointer behind it, all zero. The zero pointer is
            // the state without a keyboard.
            alignas(16) unsigned char standIn[kScriptingObjectHeaderSize + sizeof(void*)] = {};
            auto* self = reinterpret_cast<Self>(standIn);
            // Reads the slot anew at each call, since the bindings change it between the checks.
            auto handle = [&] { return *reinterpret_cast<void**>(standIn + kScriptingObjectHeaderSize); };

            EXPECT_EQ(srt::StringToUTF8(reinterpret_cast<srt::String*>(getText(self))), "");
            // Together with the line above this tells an empty string object from a null result.
            EXPECT_NE(getText(self), nullptr);
            EXPECT_FALSE(getActive(self));
            EXPECT_FALSE(getDone(self));
            EXPECT_FALSE(getCanceled(self));
            setText(self, reinterpret_cast<Self>(srt::StringNew("ignored")));
            setActive(self, true);
            destroy(self);
            EXPECT_EQ(handle(), nullptr);

            // The first member is the keyboard type, read back below as 3.
            const KeyboardOnScreenArguments arguments{3, 1, 0, 0, 0};
            create(self, &arguments, reinterpret_cast<Self>(srt::StringNew("hello")),
                   reinterpret_cast<Self>(srt::StringNew("hint")));
            auto* keyboard = static_cast<KeyboardOnScreen*>(handle());
            ASSERT_NE(keyboard, nullptr);
            EXPECT_EQ(keyboard->GetKeyboardType(), 3);
            EXPECT_EQ(keyboard->GetPlaceholder(), "hint");
            EXPECT_EQ(srt::StringToUTF8(reinterpret_cast<srt::String*>(getText(self))), "hello");
            setText(self, reinterpret_cast<Self>(srt::StringNew("there")));
            // The text set through the binding is read from the native object, so the two checks
            // cover both directions.
            EXPECT_EQ(keyboard->GetText(), "there");
            EXPECT_TRUE(getActive(self));
            destroy(self);
            EXPECT_EQ(handle(), nullptr);
            destroy(self);

            // The script class over the same bindings: the short Open leaves
            // the placeholder empty; the finalizer frees the keyboard once.
            using KavelEngine::TouchScreenKeyboard;
            TouchScreenKeyboard* opened = TouchScreenKeyboard::Open(
                srt::StringNew("typed"), KavelEngine::TouchScreenKeyboardType::Default, false, true, false);
            // The native pointer is used only up to the finalizer call below, which frees the
            // object it points to.
            auto* native = reinterpret_cast<KeyboardOnScreen*>(opened->m_Ptr.value);
            ASSERT_NE(native, nullptr);
            EXPECT_EQ(native->GetPlaceholder(), "");
            EXPECT_EQ(srt::StringToUTF8(opened->get_text()), "typed");
            EXPECT_TRUE(TouchScreenKeyboard::get_isSupported());
            opened->Finalize();
            EXPECT_EQ(opened->m_Ptr.value, 0);
            // After the finalizer the handle is 0, so this call and the query after it take the
            // path for a missing keyboard.
            opened->Destroy();
            EXPECT_FALSE(opened->get_active());
            KeyboardDelegate::Destroy();
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}

// Every log entry reaches Application's log callbacks through the engine: an
// entry of the main thread the main-thread slot and then the any-thread slot,
// an entry of another thread the any-thread slot only, while both threads log.
TEST_F(SandboxFixture, EveryLogEntryReachesTheScriptLogCallbacksByThread)
{
    ExpectInFreshProcess(
        [this]
        {
            StartPlayerWithScripts(m_Bundle, tools::DataFolderOptions{}, kOnPlayerTestImage);
            if (::testing::Test::HasFatalFailure())
                return;
            using KavelEngine::Application;
            // Builds a delegate for a static method of OnPlayerLogHandlers, hence the null target.
            // The name must be one that its RegisterClass lists.
            auto handler = [](const char* method)
            {
                return static_cast<Application::LogMessageHandler*>(
                    srt::DelegateNew(srt::ClassOf<Application::LogMessageHandler>(), nullptr,
                                     srt::ClassGetMethodByName(srt::ClassOf<OnPlayerLogHandlers>(), method, -1)));
            };
            // Has to be set before the slots are filled, because Record compares each caller with
            // it.
            g_OnPlayerMainThread = std::this_thread::get_id();
            g_OnPlayerLogCalls.clear();
            // Plain assignment puts exactly one handler into each slot, on which the exact counts
            // below depend.
            Application::s_MainThreadLogHandler = handler("Main");
            Application::s_AnyThreadLogHandler = handler("Any");

            // Being constexpr, it can be used inside the worker's lambda without a capture.
            constexpr int kEntries = 20;
            std::thread worker(
                []
                {
                    for (int i = 0; i < kEntries; ++i)
                        LogMessage("w", 0, "", 0, kLogModeWarningWithLocation);
                });
            for (int i = 0; i < kEntries; ++i)
                LogMessage("m", 0, "", 0, kLogModeLog);
            // The join comes before the slots are cleared, so that no entry of the worker misses
            // its handler, and before the list is read without the lock.
            worker.join();
            Application::s_MainThreadLogHandler = nullptr;
            Application::s_AnyThreadLogHandler = nullptr;
            // Logged with both slots empty. If it still reached a handler, the number of
            // main-thread calls below would be wrong.
            LogMessage("after", 0, "", 0, kLogModeLog);

            std::vector<std::string> mainCalls;
            std::vector<std::string> workerCalls;
            // The order between the two threads is not fixed, so the calls are split by thread;
            // the order within each thread is kept. The test looks for "@main:", which matches the
            // thread part and not the slot name in front.
            for (const std::string& call : g_OnPlayerLogCalls)
                (call.find("@main:") != std::string::npos ? mainCalls : workerCalls).push_back(call);
            // Twenty entries times two slots gives 40 calls, which also makes the access to i + 1
            // below valid.
            ASSERT_EQ(mainCalls.size(), 2u * kEntries);
            for (size_t i = 0; i < mainCalls.size(); i += 2)
            {
                // Each entry gives a pair in fixed order, first the main-thread slot and then the
                // other. Plain log entries arrive with type number 3, the worker's warnings with
                // 2.
                EXPECT_EQ(mainCalls[i], "main@main:m/3");
                EXPECT_EQ(mainCalls[i + 1], "any@main:m/3");
            }
            // Comparing the whole list covers both count and content: a worker entry in the
            // main-thread slot would appear as an extra "main@worker" string.
            EXPECT_EQ(workerCalls, std::vector<std::string>(kEntries, "any@worker:w/2"));

            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}

// The player's binding list registers each name once, and each registration
// is the one the name resolves to. Every binding a script-side wrapper
// declares resolves with exactly the declared function type.
TEST_F(SandboxFixture, EveryBindingIsRegisteredOnceWithTheScriptSidesFunctionType)
{
    ExpectInFreshProcess(
        [this]
        {
            StartPlayerWithScripts(m_Bundle, tools::DataFolderOptions{});
            if (::testing::Test::HasFatalFailure())
                return;
            const std::vector<BindingRegistration>& registrations = GetBindingRegistrations();
            ASSERT_FALSE(registrations.empty());
            std::map<std::string, int> counts;
            for (const BindingRegistration& registration : registrations)
                ++counts[registration.name];
            std::vector<std::string> twice;
            for (const auto& [name, count] : counts)
                if (count > 1)
                    twice.push_back(name);
            // Comparing with an empty list, and not just testing for emptiness, makes gtest print
            // the repeated names when it fails.
            EXPECT_EQ(twice, std::vector<std::string>{});
            // Each registration is looked up with its own signature, so an entry whose name
            // resolves under a different type gives null and is reported by name.
            for (const BindingRegistration& registration : registrations)
                EXPECT_NE(srt::ResolveInternalCallRaw(registration.name, registration.signature), nullptr)
                    << registration.name;

            std::vector<std::string> unresolved;
            bool declaredAtStart = false;
            // This test calls no member of RectOffset, so finding the binding shows that it is
            // declared without being used. It also keeps the next loop from passing merely because
            // the list is empty.
            for (const kvapi::DeclaredBinding& declared : kvapi::DeclaredBindings())
                declaredAtStart |= std::string(declared.scriptingName) == "KavelEngine.RectOffset::get_vertical()";
            EXPECT_TRUE(declaredAtStart) << "wrappers are declared whether or not they ran";
            // Failures are collected and compared once, so a single run names all bindings whose
            // name or function type does not match.
            for (const kvapi::DeclaredBinding& declared : kvapi::DeclaredBindings())
                if (srt::ResolveInternalCallRaw(declared.scriptingName, declared.signature) == nullptr)
                    unresolved.push_back(declared.scriptingName);
            // Sorting makes the printed list independent of the order in which the bindings were
            // declared.
            std::sort(unresolved.begin(), unresolved.end());
            EXPECT_EQ(unresolved, std::vector<std::string>{});
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}
