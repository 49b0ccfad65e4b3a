#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/Serialization/ScriptFieldSerialization.h"
#include "Runtime/Serialization/TransferFlags.h"

namespace
{
constexpr int32_t kMonoBehaviourClassID = 114;

// The wrapper of an engine object: the one it has, else a new one of the
// script class mapped to its class id (behaviours get theirs from their script).
ScriptingObjectPtr GetOrCreateWrapper(Object& object)
{
    if (ScriptingObjectPtr wrapper = object.GetManagedWrapper())
        return wrapper;
    const int32_t classID = object.GetClassID();
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (classID == kMonoBehaviourClassID || manager == nullptr || classID < 0 || classID >= manager->ClassIDMapSize())
        return nullptr;
    ScriptingClassPtr klass = manager->ClassIDToScriptingClass(classID);
    ScriptingObjectPtr wrapper = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (wrapper == nullptr)
        return nullptr;
    ScriptingObjectSetCachedPtr(wrapper, &object);
    object.SetManagedWrapper(wrapper);
    return wrapper;
}
} // namespace

InstanceID GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return 0;
    Object* object = ScriptingObjectGetCachedPtr(wrapper);
    return object != nullptr ? object->GetInstanceID() : 0;
}

ScriptingObjectPtr ScriptingObjectFromInstanceID(InstanceID id, ScriptingClassPtr klass, uint32_t transferFlags)
{
    if (id == 0)
        return nullptr;
    Object* object = Object::ResolveReadReference(id, (transferFlags & kTransferOnLoadingThread) != 0);
    if (object == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = GetOrCreateWrapper(*object);
    if (wrapper == nullptr)
        return nullptr;
    if (klass != nullptr && !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
        return nullptr;
    return wrapper;
}

void ScriptingInvocationNoArgs::Invoke(bool logException, InstanceID logContext)
{
    exception = nullptr;
    ScriptingMethodInvokeNoArgs(m_Method, static_cast<ScriptingObjectPtr>(m_Target), &exception);
    if (exception != nullptr && logException)
        LogScriptingException(exception, logContext, "");
}
