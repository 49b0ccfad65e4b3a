#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <functional>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

class MonoManager;

// A small "KavelEngine.dll" for the scripting bridge's tests: the engine
// wrapper base, the stack-trace utility with switchable failures, the
// exception catcher, the engine exception and a few engine classes.
namespace scripting_test
{
using namespace srt;

struct EngineObject : srt::Object
{
    KV_CLASS(EngineObject);
    IntPtr m_CachedPtr;
};
struct Component : EngineObject
{
    KV_CLASS(Component);
};
struct Behaviour : Component
{
    KV_CLASS(Behaviour);
};
struct MonoBehaviourClass : Behaviour
{
    KV_CLASS(MonoBehaviourClass);
};
struct GameObjectClass : EngineObject
{
    KV_CLASS(GameObjectClass);
};
// Named like an engine class but not a wrapper class.
struct NotAWrapper : srt::Object
{
    KV_CLASS(NotAWrapper);
};
struct Collision : srt::Object
{
    KV_CLASS(Collision);
};
// A wrapper class named like a message parameter, for an engine class of the
// same name: both enter the reverse map under one managed class.
struct Collision2D : EngineObject
{
    KV_CLASS(Collision2D);
};
// A class of the base library's name in the engine assembly.
struct ShadowString : srt::Object
{
    KV_CLASS(ShadowString);
};
struct Outer : srt::Object
{
    KV_CLASS(Outer);
};
struct Inner : srt::Object
{
    KV_CLASS(Inner);
};
struct KavelException : srt::Exception
{
    KV_CLASS(KavelException);
};

// What the stack-trace utility does; tests switch it.
struct StackTraceBehaviour
{
    bool extractStringThrows = false;
    bool postprocessThrows = false;
    bool extractStackTraceThrows = false;
    std::string stackTrace = "at Game.Update ()";
    int setProjectFolderCalls = 0;
    std::string projectFolder;
    int catcherCalls = 0;
};
StackTraceBehaviour& Behaviour_();

struct StackTraceUtility : srt::Object
{
    KV_CLASS(StackTraceUtility);
    static String* ExtractStackTrace();
    static String* PostprocessStacktrace(String* trace, bool strip);
    static void ExtractStringFromExceptionInternal(srt::Object* exception, String*& message, String*& stackTrace);
    static void SetProjectFolder(String* folder);
};
struct UnhandledExceptionHandler : srt::Object
{
    KV_CLASS(UnhandledExceptionHandler);
    static void RegisterUECatcher();
};

// Declares "KavelEngine.dll" (once) and starts the runtime (once per process).
bool StartRuntime();
// An engine class whose managed class is also a message parameter's.
using EngineCollision2D = TestClass<250, EditorExtension, "Collision2D">;
// The object model's test classes, EngineCollision2D and MonoManager, registered.
void RegisterClassesWithMonoManager();

// The class and message of the script exception a call raised.
struct CaughtScriptException
{
    bool raised = false;
    std::string nameSpace;
    std::string name;
    std::string message;
};
CaughtScriptException CatchScriptException(const std::function<void()>& call);
// "Class:message" of the script exception the call raised, or "no raise".
std::string ScriptRaiseText(const std::function<void()>& call);

// A binding under its full scripting name, its function type checked whatever
// the build type; a missing or mistyped one fails the test and gives null.
template <class F> F* CheckedBinding(const std::string& name)
{
    F* function = reinterpret_cast<F*>(srt::ResolveInternalCallRaw(name.c_str(), &typeid(F)));
    EXPECT_NE(function, nullptr) << name;
    return function;
}

// Whether the binding is registered under the name with exactly this function
// type, whatever the build type.
template <class F> bool ResolvesAs(const char* name)
{
    return srt::ResolveInternalCallRaw(name, &typeid(F)) != nullptr;
}

// A clock the tests move by hand, for the time manager's realtime function.
double& ManualClock();
double ManualClockNow();
// Sets the assembly names, wakes the manager and rebuilds the class caches.
// Quiet: the test images leave most of the class table's entries unfound.
void SwitchAssemblies(MonoManager& manager, const std::vector<std::string>& names);

// Collects log entries and console lines while alive.
class LogRecorder
{
public:
    struct Entry
    {
        std::string message;
        std::string strippedStackTrace;
        LogType type;
    };
    LogRecorder();
    ~LogRecorder();
    std::vector<Entry> Entries();
    // The entries' messages alone, in order.
    std::vector<std::string> Messages();
    std::vector<std::string> Console();

    std::mutex mutex;
    std::vector<Entry> entries;
    std::vector<std::string> console;

private:
    static void OnLog(const std::string& message, const std::string& stripped, LogType type, bool mainThread);
    static bool OnConsole(ConsoleKind kind, const char* format, va_list args);
};
// The runtime, the object model with the test classes, and a MonoManager in
// its slot that has not woken yet.
class MonoManagerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Sets the assembly names and wakes the manager.
    void Awake(std::vector<std::string> names);

    RuntimeForTest m_Runtime;
    MonoManager* m_Manager = nullptr;
};
} // namespace scripting_test
