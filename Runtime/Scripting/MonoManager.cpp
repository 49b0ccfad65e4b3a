/*
 * Connects the engine to the scripting runtime, from start to shutdown. StartScriptingRuntime
 * registers the bindings, starts the runtime and only then installs the hooks through which engine
 * objects reach their wrappers. A MonoManager is then read from its serialized form, and
 * AwakeAfterLoad opens the assemblies it names, builds the class tables and turns on script stack
 * traces for the log. StopScriptingRuntime takes the hooks out before shutting down. The set of
 * script ids is shared between threads, so the add, remove and copy methods take the registry
 * mutex.
 */
#include "Runtime/Scripting/MonoManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Objects/ObjectTypeTree.h"
#include "Runtime/Scripting/ApplicationScriptCalls.h"
#include "Runtime/Scripting/AssetSceneBindings.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Serialization/TransferFunctions.h"

KAVEL_IMPLEMENT_CLASS(MonoManager)

template <class TransferFunction> void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kMonoManagerTransferVersion);

    // The ids travel as StoredMonoScriptReference, so the member set is copied into a temporary
    // set first. A plain write stops there and leaves m_Scripts untouched.
    std::set<StoredMonoScriptReference> scripts;
    for (InstanceID id : m_Scripts)
        scripts.insert(StoredMonoScriptReference{id});
    transfer.Transfer(scripts, "m_Scripts");
    // A read replaces the set; a remap that writes back stores the new ids.
    // Either leaves `scripts` as it was when nothing was read or remapped.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
    {
        m_Scripts.clear();
        for (const StoredMonoScriptReference& script : scripts)
            m_Scripts.insert(script.id);
    }

    TRANSFER(m_AssemblyNames);
}

KAVEL_IMPLEMENT_SERIALIZE(MonoManager)

MonoManager::MonoManager(MemLabelId label, ObjectCreationMode mode) : ScriptingManager(label, mode) {}

// Repeats the two removals of CleanupBeforeDestroy, so neither the stack-trace provider nor the
// log callback stays installed when only the destructor runs.
MonoManager::~MonoManager()
{
    SetScriptStackTraceProvider(nullptr);
    RemoveScriptLogCallback();
}

void MonoManager::CleanupBeforeDestroy()
{
    SetScriptStackTraceProvider(nullptr);
    RemoveScriptLogCallback();
    ScriptingManager::CleanupBeforeDestroy();
}

void MonoManager::AwakeAfterLoad(int32_t)
{
    // Images stay parallel to names by index. On a first wake with the names "A.dll", "" and
    // "B.dll", slots 0 and 2 are opened and slot 1 stays null.
    m_AssemblyImages.resize(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
        if (!m_AssemblyNames[i].empty())
            m_AssemblyImages[i] = ScriptingImageOpen(m_AssemblyNames[i].c_str());

    // Missing catcher: nothing to call and nothing to report.
    if (ScriptingMethodPtr catcher =
            FindScriptingMethod("KavelEngine.dll", "KavelEngine", "UnhandledExceptionHandler", "RegisterUECatcher"))
    {
        // An exception thrown by the catcher's registration is logged and dropped, so the class
        // setup below still runs.
        ScriptingExceptionPtr exception = nullptr;
        ScriptingMethodInvokeNoArgs(catcher, nullptr, &exception);
        if (exception != nullptr)
            LogScriptingException(exception, 0, nullptr);
    }

    SetupCommonClasses();
    RebuildClassIDMaps();
    SetScriptStackTraceProvider(&ExtractLogStackTrace);
    InstallScriptLogCallback();
}

void MonoManager::AddScript(InstanceID script)
{
    Mutex::AutoLock lock(GetScriptRegistryMutex());
    m_Scripts.insert(script);
}

void MonoManager::RemoveScript(InstanceID script)
{
    Mutex::AutoLock lock(GetScriptRegistryMutex());
    m_Scripts.erase(script);
}

// Returns a snapshot in ascending id order, so callers can loop over it without holding the lock
// while other threads add or remove scripts.
std::vector<InstanceID> MonoManager::CopyScripts() const
{
    Mutex::AutoLock lock(GetScriptRegistryMutex());
    return std::vector<InstanceID>(m_Scripts.begin(), m_Scripts.end());
}

MonoManager& GetMonoManager()
{
    return static_cast<MonoManager&>(GetScriptingManager());
}

// The cast is unchecked but keeps null as null, so this is the accessor to use when the manager
// may not exist yet.
MonoManager* GetMonoManagerPtr()
{
    return static_cast<MonoManager*>(GetScriptingManagerPtr());
}

bool StartScriptingRuntime(const std::string& configFolder, const std::string& dataFolder, int argc,
                           const char* const* argv)
{
    RegisterBindingList();
    ScriptingSetUnhandledExceptionPolicy(0);
    ScriptingSetCommandLine(argc, argv);
    ScriptingSetConfigFolder(configFolder.c_str());
    ScriptingSetDataFolder(dataFolder.c_str());
    const std::string domainName = std::string(ScriptingRuntimeName()) + " Root Domain";
    // On failure the object hooks are not installed, though the bindings and settings above have
    // already been handed over.
    if (!ScriptingStart(domainName.c_str()))
        return false;
    InstallScriptingObjectHooks();
    return true;
}

namespace
{
// Where a behaviour's script fields lie, for the layouts made of live objects.
size_t ManagedInstanceSize(void* managedObject)
{
    ScriptingClassPtr klass = ScriptingObjectGetClass(static_cast<ScriptingObjectPtr>(managedObject));
    return klass != nullptr ? static_cast<size_t>(ScriptingClassGetInstanceSize(klass)) : 0;
}
} // namespace

void InstallScriptingObjectHooks()
{
    // From here on engine objects can keep handles of their wrappers.
    ObjectScriptingHooks hooks;
    hooks.gcHandleNew = &ScriptingGCHandleNew;
    hooks.gcHandleFree = &ScriptingGCHandleFree;
    hooks.setCachedPtr = &ScriptingObjectSetCachedPtr;
    SetObjectScriptingHooks(&hooks);
    InstallScriptBehaviourHooks();
    InstallSceneManagerScriptHooks();
    SetScriptInstanceSizeFunction(&ManagedInstanceSize);
}

// Hooks come out first, so log messages and object changes during or after the shutdown no longer
// call into the runtime.
void StopScriptingRuntime()
{
    SetScriptStackTraceProvider(nullptr);
    RemoveScriptLogCallback();
    RemoveSceneManagerScriptHooks();
    RemoveScriptBehaviourHooks();
    SetScriptInstanceSizeFunction(nullptr);
    SetObjectScriptingHooks(nullptr);
    ScriptingShutdown();
}
