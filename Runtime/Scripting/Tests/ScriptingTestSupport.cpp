/*
 * Provides the common ground for the scripting tests: an image of managed engine classes, a
 * runtime start that happens once, log capture, a manual clock and a fixture around MonoManager.
 * The image is declared during static initialisation, before StartRuntime is called from a test.
 * The managed stack trace and exception handler methods work on one shared behaviour object,
 * through which a test sets their answers, makes them throw or counts calls. Captured messages go
 * to the newest living LogRecorder.
 */
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <cstdio>

namespace scripting_test
{
// Handles script exceptions only; any other C++ exception passes through to the caller. A call
// that returns normally gives an empty result.
CaughtScriptException CatchScriptException(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const srt::ScriptException& e)
    {
        ScriptingClassPtr klass = ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(e.Get()));
        return {true, ScriptingClassGetNamespace(klass), ScriptingClassGetName(klass),
                srt::ExceptionGetMessage(e.Get())};
    }
    return {};
}

std::string ScriptRaiseText(const std::function<void()>& call)
{
    const CaughtScriptException caught = CatchScriptException(call);
    return caught.raised ? caught.name + ":" + caught.message : "no raise";
}

double& ManualClock()
{
    // Tests write through the returned reference and ManualClockNow reads the same variable: after
    // ManualClock() = 2.5 it returns 2.5 until the next write, even in a later test.
    static double now = 0.0;
    return now;
}

double ManualClockNow()
{
    return ManualClock();
}

void SwitchAssemblies(MonoManager& manager, const std::vector<std::string>& names)
{
    // As the newest recorder it takes the messages logged during the switch, so they do not land
    // in a recorder of the caller.
    LogRecorder quiet;
    manager.SetAssemblyNames(names);
    manager.AwakeAfterLoad(0);
    // Comes last, so that cached classes are looked up again once the manager has taken the new
    // names.
    RunScriptingClassCacheRebuildCallbacks();
}

StackTraceBehaviour& Behaviour_()
{
    // Lives for the whole process: a flag set by one test still holds in the next unless it is put
    // back.
    static StackTraceBehaviour behaviour;
    return behaviour;
}

void EngineObject::RegisterClass(ClassBuilder<EngineObject>& c)
{
    // Classes that extend this one inherit the field, so a single declaration serves them.
    c.field<&EngineObject::m_CachedPtr>("m_CachedPtr", Private);
}
void Component::RegisterClass(ClassBuilder<Component>& c)
{
    c.extends<EngineObject>();
}
void Behaviour::RegisterClass(ClassBuilder<Behaviour>& c)
{
    c.extends<Component>();
}
void MonoBehaviourClass::RegisterClass(ClassBuilder<MonoBehaviourClass>& c)
{
    c.extends<Behaviour>();
}
void GameObjectClass::RegisterClass(ClassBuilder<GameObjectClass>& c)
{
    c.extends<EngineObject>();
}
// Has no base class although the image publishes it as KavelEngine.Transform, so a lookup by that
// name finds a class that does not derive from KavelEngine.Object.
void NotAWrapper::RegisterClass(ClassBuilder<NotAWrapper>&) {}
void Collision::RegisterClass(ClassBuilder<Collision>&) {}
void Collision2D::RegisterClass(ClassBuilder<Collision2D>& c)
{
    c.extends<EngineObject>();
}
void Outer::RegisterClass(ClassBuilder<Outer>& c)
{
    c.generic_method_definition("Find", 1);
}
void ShadowString::RegisterClass(ClassBuilder<ShadowString>&) {}
void Inner::RegisterClass(ClassBuilder<Inner>&) {}
void KavelException::RegisterClass(ClassBuilder<KavelException>& c)
{
    c.extends<srt::Exception>();
}

String* StackTraceUtility::ExtractStackTrace()
{
    if (Behaviour_().extractStackTraceThrows)
        RaiseInvalidOperation("no trace");
    return StringNew(Behaviour_().stackTrace.c_str());
}
String* StackTraceUtility::PostprocessStacktrace(String* trace, bool strip)
{
    if (Behaviour_().postprocessThrows)
        RaiseInvalidOperation("no postprocess");
    // Makes both arguments visible in the result: the trace "abc" becomes "post:abc" with strip
    // set and "post:abc:unstripped" without.
    return StringNew(("post:" + StringToUTF8(trace) + (strip ? "" : ":unstripped")).c_str());
}
void StackTraceUtility::ExtractStringFromExceptionInternal(srt::Object* exception, String*& message,
                                                           String*& stackTrace)
{
    if (Behaviour_().extractStringThrows)
        RaiseArgument("broken");
    // The message comes from the exception passed in, while the trace is a fixed text that tests
    // can compare exactly.
    message = StringNew(ExceptionGetMessage(exception).c_str());
    stackTrace = StringNew("at Game.Fire ()");
}
void StackTraceUtility::SetProjectFolder(String* folder)
{
    ++Behaviour_().setProjectFolderCalls;
    Behaviour_().projectFolder = StringToUTF8(folder);
}
void StackTraceUtility::RegisterClass(ClassBuilder<StackTraceUtility>& c)
{
    c.method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace", Public | MethodStatic);
    c.method<&StackTraceUtility::PostprocessStacktrace>("PostprocessStacktrace", Public | MethodStatic);
    c.method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal",
                                                                     Public | MethodStatic);
    c.method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder", Public | MethodStatic);
}
void UnhandledExceptionHandler::RegisterUECatcher()
{
    ++Behaviour_().catcherCalls;
}
void UnhandledExceptionHandler::RegisterClass(ClassBuilder<UnhandledExceptionHandler>& c)
{
    c.method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher", Public | MethodStatic);
}

namespace
{
void RegisterEngine(ImageBuilder& image)
{
    image.add<EngineObject>("KavelEngine", "Object");
    image.add<Component>("KavelEngine", "Component");
    image.add<Behaviour>("KavelEngine", "Behaviour");
    image.add<MonoBehaviourClass>("KavelEngine", "MonoBehaviour");
    image.add<GameObjectClass>("KavelEngine", "GameObject");
    image.add<NotAWrapper>("KavelEngine", "Transform");
    image.add<Collision>("KavelEngine", "Collision");
    image.add<Collision2D>("KavelEngine", "Collision2D");
    image.add<Outer>("KavelEngine", "Outer");
    // Shares its full name with the core string class, so a search by name in this image finds a
    // different class.
    image.add<ShadowString>("System", "String");
    image.add_nested<Outer, Inner>("Inner");
    image.add<KavelException>("KavelEngine", "KavelException");
    image.add<StackTraceUtility>("KavelEngine", "StackTraceUtility");
    image.add<UnhandledExceptionHandler>("KavelEngine", "UnhandledExceptionHandler");
}
// The 1 passed to DeclareImage is the length of this array and must grow with it.
const ImageRegistration kEngine[] = {&RegisterEngine};

// The runtime starts once per process and takes only the images declared by
// then; the other test images build on this one, so it is declared at program
// start like them.
const bool g_EngineTestImageAtStart = (DeclareImage("KavelEngine.dll", kEngine, 1), true);

// Works as a stack with the newest recorder at the back; being function-local, it is constructed
// on first use.
std::vector<LogRecorder*>& Captures()
{
    static std::vector<LogRecorder*> captures;
    return captures;
}
} // namespace

bool StartRuntime()
{
    // The lambda runs on the first call only. A failed start is remembered too: later calls return
    // false without another attempt or a second error text.
    static bool started = []
    {
        bool ok = ScriptingStart("Kavel Root Domain");
        if (!ok)
            std::fprintf(stderr, "%s", StartError().c_str());
        return ok;
    }();
    return started;
}

LogRecorder::LogRecorder()
{
    // Pushed before the hooks are set, so a message that arrives at once already finds its
    // recorder. The destructor undoes this in reverse.
    Captures().push_back(this);
    GlobalCallbacks::Get().logMessage.Register(&OnLog);
    SetConsoleHook(&OnConsole);
}
LogRecorder::~LogRecorder()
{
    SetConsoleHook(nullptr);
    GlobalCallbacks::Get().logMessage.Unregister(&OnLog);
    // Removes the last entry, not this one by identity, so recorders must be destroyed in the
    // reverse order of their creation, as nested scopes do.
    Captures().pop_back();
}
std::vector<LogRecorder::Entry> LogRecorder::Entries()
{
    // Returns a copy made under the lock, so a message logged by another thread cannot change what
    // the caller reads.
    std::lock_guard<std::mutex> lock(mutex);
    return entries;
}
std::vector<std::string> LogRecorder::Messages()
{
    std::vector<std::string> messages;
    // Takes no lock here because Entries takes it; locking this non-recursive mutex twice on one
    // thread would be an error.
    for (const Entry& entry : Entries())
        messages.push_back(entry.message);
    return messages;
}
std::vector<std::string> LogRecorder::Console()
{
    std::lock_guard<std::mutex> lock(mutex);
    return console;
}
void LogRecorder::OnLog(const std::string& message, const std::string& stripped, LogType type, bool)
{
    if (Captures().empty())
        return;
    LogRecorder* capture = Captures().back();
    std::lock_guard<std::mutex> lock(capture->mutex);
    capture->entries.push_back({message, stripped, type});
}
bool LogRecorder::OnConsole(ConsoleKind, const char* format, va_list args)
{
    char buffer[4096];
    // Longer text is cut to 4095 characters plus the terminator.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (Captures().empty())
        return false;
    LogRecorder* capture = Captures().back();
    std::lock_guard<std::mutex> lock(capture->mutex);
    capture->console.push_back(buffer);
    return false;
}

void RegisterClassesWithMonoManager()
{
    // The class callbacks are set up before RegisterAllClasses runs, which comes last so that it
    // covers them.
    RegisterTestClassCallbacks();
    RegisterClassCallbacks(EngineCollision2D::kClassID, &EngineCollision2D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr, nullptr);
    ::Object::RegisterAllClasses();
}

void MonoManagerTest::SetUp()
{
    ASSERT_TRUE(StartRuntime());
    RegisterClassesWithMonoManager();
    m_Manager = static_cast<MonoManager*>(::Object::Produce(MonoManager::kClassID));
    ASSERT_NE(m_Manager, nullptr);
}

void MonoManagerTest::TearDown()
{
    // TearDown runs even when an assertion ended SetUp early, so there may be no manager. It is
    // destroyed before the classes are cleaned up.
    if (m_Manager != nullptr)
        DestroySingleObject(m_Manager);
    ::Object::CleanupAllClasses();
}

void MonoManagerTest::Awake(std::vector<std::string> names)
{
    // The names must be in place before AwakeAfterLoad, as in SwitchAssemblies.
    m_Manager->SetAssemblyNames(std::move(names));
    m_Manager->AwakeAfterLoad(0);
}
} // namespace scripting_test
