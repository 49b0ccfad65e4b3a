/*
 * Checks the script manager from wake to destruction and the start-up pieces around it: starting
 * and stopping the runtime, handles, binding lookup and the class and module lists. The manager
 * tests share a fixture that makes the manager, and each wakes it with its own assembly names
 * before looking at images, classes or log traces. Other tests start the runtime themselves, and
 * the one that examines the start and stop runs in a fresh process. Class and module registrations
 * are process-wide, so tests that add entries take them off again before they end.
 */
#include "Platform/ScriptRuntime/Runtime.h"
#include "TestSupport/FreshProcess.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

using scripting_test::Behaviour_;
using scripting_test::LogRecorder;

namespace
{
// Clears the recorded behaviour of the test runtime after the base set-up, so the catcher calls
// counted in a test come from that test's own wake.
class MonoManagerWakeTest : public scripting_test::MonoManagerTest
{
protected:
    void SetUp() override
    {
        MonoManagerTest::SetUp();
        Behaviour_() = {};
    }
};

TEST_F(MonoManagerWakeTest, SitsInSlotFiveAsClass116)
{
    EXPECT_EQ(m_Manager->GetClassID(), 116);
    EXPECT_STREQ(Object::ClassIDToString(116), "MonoManager");
    EXPECT_EQ(Object::GetBaseClassID(116), GlobalGameManager::kClassID);
    EXPECT_EQ(GetMonoManagerPtr(), m_Manager);
    EXPECT_EQ(&GetScriptingManager(), m_Manager);
    DestroySingleObject(m_Manager);
    // The pointer is cleared along with the object, so nothing later in the fixture can use the
    // destroyed manager.
    m_Manager = nullptr;
    EXPECT_EQ(GetMonoManagerPtr(), nullptr);
}

TEST_F(MonoManagerWakeTest, WakeOpensImagesRegistersCatcherAndInstallsTraces)
{
    // Set ahead of the messages logged below, so that plain log messages carry a script stack
    // trace.
    SetStackTraceLogType(kLogTypeLog, kStackTraceScriptOnly);
    // One real image, one empty name and one that cannot be found. The last two keep their places
    // as null images, so an assembly's index stays its position in the list of names.
    Awake({"KavelEngine.dll", "", "Missing.dll"});
    EXPECT_EQ(m_Manager->GetAssemblyImageCount(), 3u);
    EXPECT_EQ(m_Manager->GetAssemblyImage(0), ScriptingImageOpen("KavelEngine.dll"));
    EXPECT_EQ(m_Manager->GetAssemblyImage(1), nullptr);
    EXPECT_EQ(m_Manager->GetAssemblyImage(2), nullptr);
    EXPECT_EQ(m_Manager->GetAssemblyIndexFromImage(ScriptingImageOpen("KavelEngine.dll")), 0);
    // The base library is open but is not one of the listed assemblies, so it has no index.
    EXPECT_EQ(m_Manager->GetAssemblyIndexFromImage(ScriptingGetCorlib()), -1);
    EXPECT_EQ(Behaviour_().catcherCalls, 1);

    LogRecorder log;
    LogMessage("hello", 0, "f.cpp", 3, kLogModeLog);
    ASSERT_EQ(log.Entries().size(), 1u);
    // The script trace comes first and the native file and line are appended on a line of their
    // own.
    EXPECT_EQ(log.Entries()[0].strippedStackTrace, "post:at Game.Update ()\n[f.cpp line 3]");

    // Destruction removes the hook.
    DestroySingleObject(m_Manager);
    m_Manager = nullptr;
    LogMessage("bye", 0, "f.cpp", 3, kLogModeLog);
    ASSERT_EQ(log.Entries().size(), 2u);
    // The same recorder is still listening, so this is its second entry. With the manager gone,
    // the message arrives without a trace, although the trace setting was not changed.
    EXPECT_EQ(log.Entries()[1].strippedStackTrace, "");
}

TEST_F(MonoManagerWakeTest, BaseLibraryWinsOverScriptAssemblies)
{
    Awake({"KavelEngine.dll"});
    // The assembly is named explicitly and the class still comes from the base library, which is
    // searched first.
    ScriptingClassPtr string = m_Manager->FindClass("KavelEngine.dll", "System", "String");
    EXPECT_EQ(string, ScriptingClassFromName(ScriptingGetCorlib(), "System", "String"));
    EXPECT_NE(string, ScriptingClassFromName(ScriptingImageOpen("KavelEngine.dll"), "System", "String"));
    // An empty assembly name does not make the search fail: the class is found among the loaded
    // assemblies.
    EXPECT_NE(m_Manager->FindClass("", "KavelEngine", "Object"), nullptr);
}

TEST_F(MonoManagerWakeTest, WithoutAssembliesOnlyBaseLibraryParametersAreMapped)
{
    LogRecorder log;
    Awake({});
    // With no assembly to take it from, no catcher is registered, while the base library's common
    // classes are still found.
    EXPECT_EQ(Behaviour_().catcherCalls, 0);
    EXPECT_NE(m_Manager->GetCommonClasses().systemObject, nullptr);
    for (int32_t id = 0; id < m_Manager->ClassIDMapSize(); ++id)
        EXPECT_EQ(m_Manager->ClassIDToScriptingClass(id), nullptr) << id;
    // The two directions differ here: no class ID leads to a script class, yet three base library
    // classes lead to an ID. Boolean maps to 100001, the value BindValue returns for the enabled
    // curve in the animation binding test.
    EXPECT_EQ(m_Manager->GetReverseClassMap().size(), 3u);
    EXPECT_EQ(m_Manager->ScriptingClassToClassID(m_Manager->GetCommonClasses().boolean), 100001);
}

TEST_F(MonoManagerWakeTest, ScriptReferencesAreKeptOnce)
{
    // Added as 8, 4, 8 and read back as 4, 8: the references are kept in ascending order, and
    // adding one twice has no further effect.
    m_Manager->AddScript(8);
    m_Manager->AddScript(4);
    m_Manager->AddScript(8);
    EXPECT_EQ(std::vector<InstanceID>(m_Manager->GetScripts().begin(), m_Manager->GetScripts().end()),
              (std::vector<InstanceID>{4, 8}));
}

TEST(ScriptingRuntimeStart, StartHandsOverSettingsAndNamesTheDomain)
{
    // The script runtime starts once per process (and this start changes the locale): a fresh process runs it.
    ExpectInFreshProcess(
        [&]
        {
            // The start takes the locale from the environment, except for numbers:
            // text formats keep '.' as the decimal point.
            setenv("LC_ALL", "C.UTF-8", 1);
            const char* argv[] = {"player"};
            // Fatal if it fails, since every check below queries the running runtime.
            ASSERT_TRUE(StartScriptingRuntime("Data/Managed/cfg", "Data/Managed", 1, argv));
            EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
            // Numbers stay in the "C" locale even though the character type follows the
            // environment, so 1.5 is not written as "1,5" on a machine set to another language.
            EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
            EXPECT_STREQ(srt::GetConfigFolder(), "Data/Managed/cfg");
            EXPECT_STREQ(srt::GetDataFolder(), "Data/Managed");
            EXPECT_EQ(srt::GetUnhandledExceptionPolicy(), 0);
            EXPECT_STREQ(srt::DomainGetName(srt::GetDomain()), "Kavel Root Domain");
            EXPECT_NE(ScriptingThreadCurrent(), nullptr);
            // The object system reaches the runtime through these function pointers, which the
            // start fills in.
            EXPECT_EQ(GetObjectScriptingHooks().gcHandleNew, &ScriptingGCHandleNew);
            EXPECT_EQ(GetObjectScriptingHooks().setCachedPtr, &ScriptingObjectSetCachedPtr);

            SetScriptStackTraceProvider(&ExtractLogStackTrace);
            StopScriptingRuntime();
            EXPECT_FALSE(srt::IsRunning());
            // Stopping takes the hooks out again, so object code does not call into a runtime that
            // is no longer running.
            EXPECT_EQ(GetObjectScriptingHooks().gcHandleNew, nullptr);
        });
}

TEST(ScriptingContract, HandlesAndReceiversRaiseTheContractMessages)
{
    ASSERT_TRUE(scripting_test::StartRuntime());
    ScriptingClassPtr engineObject =
        ScriptingClassFromName(ScriptingImageOpen("KavelEngine.dll"), "KavelEngine", "Object");
    // A wrapper with no native object behind it: its stored pointer is null, which is the case the
    // raising functions below report.
    ScriptingObjectPtr wrapper = ScriptingObjectNew(engineObject);
    // The text is the exception's name, a colon and its message, so nothing after the colon means
    // an empty message.
    EXPECT_EQ(scripting_test::ScriptRaiseText([&] { GetEngineObjectOrRaise(nullptr); }), "NullReferenceException:");
    EXPECT_EQ(scripting_test::ScriptRaiseText([&] { GetEngineObjectOrRaise(wrapper); }), "NullReferenceException:");
    // The same wrapper that raises above gives a plain null here, for callers that accept a
    // missing object.
    EXPECT_EQ(GetEngineObjectOrNull(wrapper), nullptr);
    EXPECT_EQ(scripting_test::ScriptRaiseText([&] { GetPlainHandleOrRaise(wrapper); }),
              "NullReferenceException:GetRef");
    // The second argument chooses the message for a missing handle; without it the text is
    // "GetRef". A null wrapper and an empty one both end in that message.
    EXPECT_EQ(scripting_test::ScriptRaiseText([&] { GetPlainHandleOrRaise(wrapper, kBitStreamHandleMissing); }),
              "NullReferenceException:CHECK_PTR");
    EXPECT_EQ(scripting_test::ScriptRaiseText([&] { GetPlainHandleOrRaise(nullptr, kWWWHandleMissing); }),
              "NullReferenceException:WWW class has already been disposed.");
    EXPECT_EQ(scripting_test::ScriptRaiseText([&] { RaiseIfNull(nullptr); }), "NullReferenceException:(null)");

    int native = 0;
    // A plain handle and an engine object pointer share one place in the wrapper, so the address
    // stored here is returned by both getters. It serves as a mere address: the test does not read
    // an Object through it.
    SetPlainHandle(wrapper, &native);
    EXPECT_EQ(GetPlainHandleOrRaise(wrapper), &native);
    EXPECT_EQ(GetEngineObjectOrRaise(wrapper), reinterpret_cast<Object*>(&native));
}

TEST(ScriptingBindings, LookupFallsBackToTheNameWithoutArgumentTypes)
{
    ASSERT_TRUE(scripting_test::StartRuntime());
    // Static because the registered function is a lambda without captures, converted to a function
    // pointer by the unary plus, and can reach no local variable.
    static int calls = 0;
    RegisterInternalCall(
        "KavelEngine.Camera::INTERNAL_CALL_RaycastTry", +[]() { ++calls; });
    // Registered without an argument list but asked for with one. The exact name is not found, and
    // the part before the parenthesis is.
    auto* f = srt::ResolveInternalCall<void()>(
        "KavelEngine.Camera::INTERNAL_CALL_RaycastTry(KavelEngine.Camera,KavelEngine.Ray&,System.Single)");
    ASSERT_NE(f, nullptr);
    f();
    EXPECT_EQ(calls, 1);
    // The fallback does not invent anything: a name registered in neither form gives null.
    EXPECT_EQ(srt::ResolveInternalCall<void()>("KavelEngine.Camera::Missing(System.Int32)"), nullptr);
}

TEST(ScriptingRegistration, ClassListRegistersTheBuildsClasses)
{
    RuntimeForTest runtime;
    // This fills in the registrations; RegisterAllClasses then makes the classes known, so both
    // have to run before the look-ups.
    RegisterClassList();
    Object::RegisterAllClasses();
    struct Case
    {
        // Each class is checked with the ID of its direct base. The IDs chain: MeshRenderer 23 has
        // base 25, Renderer, whose own base is 2.
        int32_t classID;
        const char* name;
        int32_t base;
    };
    const Case cases[] = {{3, "LevelGameManager", 9},
                          {6, "GlobalGameManager", 9},
                          {9, "GameManager", 0},
                          {18, "EditorExtension", 0},
                          {28, "Texture2D", 27},
                          {89, "Cubemap", 28},
                          {117, "Texture3D", 27},
                          {114, "MonoBehaviour", 8},
                          {115, "MonoScript", 49},
                          {116, "MonoManager", 6},
                          {25, "Renderer", 2},
                          {23, "MeshRenderer", 25},
                          {33, "MeshFilter", 2},
                          {212, "SpriteRenderer", 25},
                          {96, "TrailRenderer", 25},
                          {124, "FlareLayer", 8}};
    for (const Case& c : cases)
    {
        EXPECT_STREQ(Object::ClassIDToString(c.classID), c.name);
        EXPECT_EQ(Object::GetBaseClassID(c.classID), c.base) << c.name;
    }
    // Classes whose code has not landed are not registered.
    EXPECT_EQ(Object::GetClassType(198), nullptr);
    // Takes the classes down again, so that the next test can register from the beginning.
    Object::CleanupAllClasses();
}

// Stand-ins for classes a layer above the bridge hands down.
int g_HandedDownRegistrations = 0;
// Counts runs of registrations that were replaced or taken off, and so must stay at 0.
int g_ReplacedRegistrations = 0;

TEST(ScriptingRegistration, ClassesHandedDownFromAboveRegisterWithTheList)
{
    RuntimeForTest runtime;
    // The second entry of an id replaces the first; one without callbacks
    // takes the class off again.
    AddClassRegistration(320, +[] { ++g_ReplacedRegistrations; }, nullptr, nullptr, nullptr);
    // Adding only stores the callback. Nothing runs until the list is registered, which is why a
    // later entry for 320 can still displace the earlier one.
    AddClassRegistration(320, +[] { ++g_HandedDownRegistrations; }, nullptr, nullptr, nullptr);
    AddClassRegistration(321, +[] { ++g_ReplacedRegistrations; }, nullptr, nullptr, nullptr);
    AddClassRegistration(321, nullptr, nullptr, nullptr, nullptr);
    RegisterClassList();
    Object::RegisterAllClasses();
    EXPECT_EQ(g_HandedDownRegistrations, 1);
    EXPECT_EQ(g_ReplacedRegistrations, 0);
    // The list's own classes are still there.
    EXPECT_STREQ(Object::ClassIDToString(114), "MonoBehaviour");
    Object::CleanupAllClasses();
    // The entry for 320 would outlive this test and be registered by later ones. 321 was already
    // taken off above.
    AddClassRegistration(320, nullptr, nullptr, nullptr, nullptr);
}
} // namespace

#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Scripting/ModuleList.h"

namespace
{
int g_AfterRegistrationRuns = 0;
int g_LateStaticRuns = 0;

TEST(ScriptingRegistration, ModulesRegisterOncePerProcessWhateverTheStartUps)
{
    ModuleCallbacks& callbacks = GetModuleCallbacks();
    // The block is one object per process, which is what lets a repeated start-up notice the
    // registrations already made.
    EXPECT_EQ(&callbacks, &GetModuleCallbacks());
    callbacks.afterRegistration.Register(+[](ModuleCallbacks& block) {
        EXPECT_EQ(&block, &GetModuleCallbacks());
        ++g_AfterRegistrationRuns;
    });

    // A runtime static registered after the initialisation pass runs with the registrations.
    RuntimeStaticRegistry::Add(+[](void*) { ++g_LateStaticRuns; }, +[](void*) {}, 0, nullptr);

    // The first engine start-up: every module adds one function to each of
    // the three lists.
    RunModuleRegistrations(callbacks);
    // Counted before initialize is invoked, so the static ran as part of the registrations
    // themselves.
    EXPECT_EQ(g_LateStaticRuns, 1);
    callbacks.initialize.Invoke();
    // Taken as a baseline instead of a fixed number, because the count depends on the modules in
    // the build. What matters is that the three lists agree and do not grow.
    const uint32_t modules = callbacks.registered.GetNumRegistered();
    EXPECT_GT(modules, 0u);
    EXPECT_EQ(callbacks.initialize.GetNumRegistered(), modules);
    EXPECT_EQ(callbacks.cleanup.GetNumRegistered(), modules);
    EXPECT_EQ(g_AfterRegistrationRuns, 1);

    // A second start-up and the cleanups find the registrations done.
    RunModuleRegistrations(callbacks);
    callbacks.initialize.Invoke();
    EXPECT_EQ(callbacks.registered.GetNumRegistered(), modules);
    EXPECT_EQ(callbacks.initialize.GetNumRegistered(), modules);
    EXPECT_EQ(callbacks.cleanup.GetNumRegistered(), modules);
    // A third run after two initialisations: the hook and the late static still stand at one run
    // each.
    RunModuleRegistrations(callbacks);
    EXPECT_EQ(g_AfterRegistrationRuns, 1);
    EXPECT_EQ(g_LateStaticRuns, 1);
    callbacks.cleanup.Invoke();
}

// Filled by the module functions below, which are captureless lambdas and need somewhere global to
// record their order.
std::vector<std::string> g_ModuleCalls;

TEST(ScriptingRegistration, ModulesHandedDownFromAboveTakeTheirPlaceInTheList)
{
    // Audio (2) comes before the built-in modules, web requests (12) after
    // them, whatever order they are handed down in; a module taken off again
    // is not listed.
    AddModuleRegistration(EngineModule::kWebRequest, +[] { g_ModuleCalls.push_back("web init"); },
                          +[] { g_ModuleCalls.push_back("web cleanup"); });
    AddModuleRegistration(EngineModule::kAudio, +[] { g_ModuleCalls.push_back("audio init"); },
                          +[] { g_ModuleCalls.push_back("audio cleanup"); });
    // Handed down with an initialise function and no cleanup, then removed by the entry with
    // neither.
    AddModuleRegistration(EngineModule::kPhysics, +[] { g_ModuleCalls.push_back("physics init"); }, nullptr);
    AddModuleRegistration(EngineModule::kPhysics, nullptr, nullptr);

    // A local block, so the process-wide one used by the test above is not touched.
    ModuleCallbacks block;
    RegisterModuleList(block);
    // Removed from the process-wide list before the functions are invoked. The block already has
    // its own entries, so audio and web requests still run below.
    AddModuleRegistration(EngineModule::kWebRequest, nullptr, nullptr);
    AddModuleRegistration(EngineModule::kAudio, nullptr, nullptr);

    // Audio, the four built-in modules without state, web requests.
    EXPECT_EQ(block.registered.GetNumRegistered(), 6u);
    EXPECT_EQ(block.initialize.GetNumRegistered(), 6u);
    EXPECT_EQ(block.cleanup.GetNumRegistered(), 6u);
    block.initialize.Invoke();
    block.cleanup.Invoke();
    // Cleanup goes through the modules in the same order as initialisation, not in reverse. The
    // built-in modules leave no trace because they do not write to this list.
    EXPECT_EQ(g_ModuleCalls,
              (std::vector<std::string>{"audio init", "web init", "audio cleanup", "web cleanup"}));

    ModuleCallbacks withoutThem;
    RegisterModuleList(withoutThem);
    // With both entries removed, the four built-in modules remain, which also shows that nothing
    // is left over for later tests.
    EXPECT_EQ(withoutThem.registered.GetNumRegistered(), 4u);
}
} // namespace
