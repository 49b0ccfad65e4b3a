/*
 * Starts the build's listed script methods around a scene load. Two static callbacks, hooked up at
 * class initialization, fetch the manager from the manager context, test the load mode and run the
 * before or after phase. A phase walks lists of method indices; each index leads to a method
 * record, from there to a class record and its namespace, and the names found are looked up in the
 * loaded assemblies and invoked. The tables are filled by serialization, so they must be loaded
 * before the scene events arrive for anything to run.
 */
#include "Runtime/Scripting/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Serialization/TransferFunctions.h"

KAVEL_IMPLEMENT_CLASS(RuntimeInitializeOnLoadManager)

namespace
{
// The scene loader's load modes that start the game's methods.
bool RunsOnLoadMode(int32_t loadMode)
{
    return loadMode == 2 || loadMode == 4;
}

// May return null when the context holds no such manager, which both callbacks test for. The
// static_cast relies on this context slot holding this class.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr()
{
    return static_cast<RuntimeInitializeOnLoadManager*>(
        GetManagerPtrFromContext(ManagerContext::kRuntimeInitializeOnLoadManager));
}

void RuntimeInitLogError(const std::string& message)
{
    LogMessage(message.c_str(), 0, "", __LINE__, kLogModeError);
}

// The sign is tested before the cast to size_t, which would wrap a negative index to a huge value.
// For a list of three, 0 to 2 pass while -1 and 3 fail; an empty list rejects every index.
template <class T> bool RuntimeInitIndexInList(int32_t index, const std::vector<T>& list)
{
    return index >= 0 && static_cast<size_t>(index) < list.size();
}
} // namespace

template <class TransferFunction> void RuntimeInitializeOnLoadManager::ClassInfo::Transfer(TransferFunction& transfer)
{
    // The order of fields and Align calls is the layout of the stored data, so changing either
    // makes existing data read wrongly. Alignment follows the string and the bool because their
    // sizes need not end on a boundary.
    TRANSFER(m_AssemblyNameIndex);
    TRANSFER(m_NamespaceIndex);
    transfer.Align();
    TRANSFER(m_ClassName);
    transfer.Align();
    TRANSFER(m_NumOfMethods);
    TRANSFER(m_MethodIndex);
    transfer.Align();
    TRANSFER(m_IsKavelClass);
    transfer.Align();
}

KAVEL_INSTANTIATE_TRANSFER(RuntimeInitializeOnLoadManager::ClassInfo)

template <class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassMethodInfo::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_ClassIndex);
    TRANSFER(m_MethodName);
    transfer.Align();
    // Carried through serialization only; the run order comes from positions in the order lists,
    // not from this number.
    TRANSFER(m_OrderNumber);
    transfer.Align();
}

KAVEL_INSTANTIATE_TRANSFER(RuntimeInitializeOnLoadManager::ClassMethodInfo)

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
}

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    // These registrations must be undone with the same function pointers in CleanupClass, or the
    // event lists would keep calling into a class that has been cleaned up.
    GlobalCallbacks::Get().sceneLoadedBeforeAwake.Register(&BeforeSceneAwakeCallback);
    GlobalCallbacks::Get().sceneLoaded.Register(&AfterSceneAwakeCallback);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    GlobalCallbacks::Get().sceneLoadedBeforeAwake.Unregister(&BeforeSceneAwakeCallback);
    GlobalCallbacks::Get().sceneLoaded.Unregister(&AfterSceneAwakeCallback);
}

void RuntimeInitializeOnLoadManager::BeforeSceneAwakeCallback(int32_t, AwakeOrderQueue&, int32_t loadMode)
{
    // The callback is static, so the manager is looked up afresh on every event. The scene and its
    // object queue play no part in the decision.
    RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr();
    if (manager != nullptr && RunsOnLoadMode(loadMode))
        manager->RunMethods(true);
}

void RuntimeInitializeOnLoadManager::AfterSceneAwakeCallback(int32_t, AwakeOrderQueue&, int32_t loadMode)
{
    RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr();
    if (manager != nullptr && RunsOnLoadMode(loadMode))
        manager->RunMethods(false);
}

void RuntimeInitializeOnLoadManager::RunMethods(bool beforeSceneAwake)
{
    // The engine's list comes first in either phase. In the before phase, with {4} as the engine's
    // list and {1, 0} as the game's, the methods run as 4, 1, 0.
    const std::vector<int32_t>* lists[2] = {
        beforeSceneAwake ? &m_BeforeKavelMethodExecutionOrders : &m_AfterKavelMethodExecutionOrders,
        beforeSceneAwake ? &m_BeforeMethodExecutionOrders : &m_AfterMethodExecutionOrders,
    };
    for (const std::vector<int32_t>* list : lists)
    {
        // The called methods may change the lists.
        const std::vector<int32_t> order = *list;
        // Each copy is taken when its list's turn comes, so a change that an engine method makes
        // to the game's list still takes effect in this phase.
        for (int32_t methodIndex : order)
            RunMethod(methodIndex);
    }
}

void RuntimeInitializeOnLoadManager::RunMethod(int32_t methodIndex)
{
    // Indices come from the build's data; one outside its list is reported
    // and skipped rather than read.
    if (!RuntimeInitIndexInList(methodIndex, m_ClassMethodInfos))
    {
        RuntimeInitLogError(FormatString("RuntimeInitializeOnLoadManager: method index %d is out of range.", methodIndex));
        return;
    }
    // This reference, like those to the class and namespace below, points into the manager's
    // vectors. They are last used before the invoke, since the called method may change those
    // vectors and leave them dangling.
    const ClassMethodInfo& method = m_ClassMethodInfos[static_cast<size_t>(methodIndex)];
    if (!RuntimeInitIndexInList(method.m_ClassIndex, m_ClassInfos))
    {
        RuntimeInitLogError(FormatString("RuntimeInitializeOnLoadManager: class index %d of method '%s' is out of range.",
                                 method.m_ClassIndex, method.m_MethodName.c_str()));
        return;
    }
    const ClassInfo& info = m_ClassInfos[static_cast<size_t>(method.m_ClassIndex)];
    if (!RuntimeInitIndexInList(info.m_NamespaceIndex, m_NamespaceNames))
    {
        RuntimeInitLogError(FormatString("RuntimeInitializeOnLoadManager: namespace index %d of class '%s' is out of range.",
                                 info.m_NamespaceIndex, info.m_ClassName.c_str()));
        return;
    }
    // The assembly name is not consulted by the lookup.
    const char* assemblyName = RuntimeInitIndexInList(info.m_AssemblyNameIndex, m_AssemblyNames)
                                   ? m_AssemblyNames[static_cast<size_t>(info.m_AssemblyNameIndex)].c_str()
                                   : "";
    const std::string& nameSpace = m_NamespaceNames[static_cast<size_t>(info.m_NamespaceIndex)];

    ScriptingClassPtr klass =
        FindScriptingClassInLoadedAssemblies(assemblyName, nameSpace.c_str(), info.m_ClassName.c_str());
    if (klass == nullptr)
        return;
    // The lookup goes by name alone, so the parameter count has to be checked separately before
    // the call. A missing class or method is skipped silently, unlike a bad index or an unwanted
    // parameter, which are logged.
    ScriptingMethodPtr scriptMethod = ScriptingClassGetMethodByName(klass, method.m_MethodName.c_str());
    if (scriptMethod == nullptr)
        return;
    // The call passes no arguments: a method that wants some can not be run.
    if (ScriptingMethodGetParamCount(scriptMethod) != 0)
    {
        RuntimeInitLogError(FormatString("RuntimeInitializeOnLoadManager: method '%s' of class '%s' takes parameters and is "
                                 "not run.",
                                 method.m_MethodName.c_str(), info.m_ClassName.c_str()));
        return;
    }
    ScriptingExceptionPtr exception = nullptr;
    // The null instance means the method is called as a static one. An exception comes back
    // through the pointer, so one failing method does not stop those after it.
    ScriptingMethodInvokeNoArgs(scriptMethod, nullptr, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr);
}

template <class TransferFunction> void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    // Nothing here refers to objects.
    if constexpr (!TransferFunction::IsRemapping())
    {
        // As in the records above, this sequence is the stored layout. The order lists go engine
        // before, engine after, game before, game after, which differs from the order in which
        // they run.
        TRANSFER(m_AssemblyNames);
        TRANSFER(m_NamespaceNames);
        transfer.Align();
        TRANSFER(m_ClassInfos);
        transfer.Align();
        TRANSFER(m_ClassMethodInfos);
        transfer.Align();
        TRANSFER(m_BeforeKavelMethodExecutionOrders);
        TRANSFER(m_AfterKavelMethodExecutionOrders);
        TRANSFER(m_BeforeMethodExecutionOrders);
        TRANSFER(m_AfterMethodExecutionOrders);
        transfer.Align();
    }
}

KAVEL_IMPLEMENT_SERIALIZE(RuntimeInitializeOnLoadManager)
