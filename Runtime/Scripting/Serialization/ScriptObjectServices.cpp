/*
 * Turns a stored instance ID into a script object: the ID is resolved to its native object, whose
 * wrapper is fetched or made and handed out only if its class fits.
 */
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Serialization/ScriptFieldSerialization.h"
#include "Runtime/Serialization/TransferFlags.h"

ScriptingObjectPtr ScriptingObjectFromInstanceID(InstanceID id, ScriptingClassPtr klass, uint32_t transferFlags)
{
    if (id == 0)
        return nullptr;
    Object* object = Object::ResolveReadReference(id, (transferFlags & kTransferOnLoadingThread) != 0);
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(object);
    if (wrapper == nullptr)
        return nullptr;
    // A null klass accepts any wrapper.
    if (klass != nullptr && !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
        return nullptr;
    return wrapper;
}
