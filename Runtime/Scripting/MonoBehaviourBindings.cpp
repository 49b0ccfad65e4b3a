// The engine side of KavelEngine.MonoBehaviour, KavelEngine.Coroutine and
// KavelEngine.ScriptableObject: delayed and repeated calls by name,
// coroutines by enumerator, name or handle, the GUI-layout switch, the
// release of coroutine records and the creation of scriptable objects.
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourInvoke.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <string>

namespace
{
// The receiver of the behaviour's own services.
MonoBehaviour& BehaviourBindingReceiver(ScriptingObjectPtr self)
{
    // Checks presence and class only and raises if either fails. The coroutine calls that need a
    // refusal text of their own use BehaviourBindingCoroutineOwner instead.
    return *static_cast<MonoBehaviour*>(GetEngineObjectOfClassOrRaise(self, MonoBehaviour::kClassID));
}

// The receiver of the coroutine bindings that check more than presence: it
// must be a script behaviour with an instance id.
MonoBehaviour& BehaviourBindingCoroutineOwner(ScriptingObjectPtr self, const char* refusal)
{
    // A missing object raises here with the general error. The refusal below is for an object that
    // exists but has instance id 0 or is not a script behaviour, so a script can tell the two
    // cases apart.
    Object* object = GetEngineObjectOrRaise(self);
    if (object->GetInstanceID() == 0 || !object->IsDerivedFrom(MonoBehaviour::kClassID))
        RaiseArgumentException("%s", refusal);
    // The cast is valid only because the class was tested just above; the lookup itself accepts
    // any engine object.
    return *static_cast<MonoBehaviour*>(object);
}

// The two texts let one check serve both directions: the start calls pass this one and the stop
// calls by enumerator or by handle pass the next.
const char kBehaviourBindingStartRefusal[] = "Coroutines can only be started from a MonoBehaviour";
const char kBehaviourBindingStopRefusal[] = "Coroutines can only be stopped on a MonoBehaviour";

// ---- KavelEngine.MonoBehaviour ----------------------------------------------

void MonoBehaviour_Invoke(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time)
{
    // A single delayed call is a repeating one with a rate of 0. Invoke with a time of 2 becomes
    // time 2, rate 0, and takes the same path as InvokeRepeating.
    InvokeRepeatingFromScript(BehaviourBindingReceiver(self), methodName, time, 0.0F);
}
void MonoBehaviour_InvokeRepeating(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time, float rate)
{
    InvokeRepeatingFromScript(BehaviourBindingReceiver(self), methodName, time, rate);
}
// Addresses the pending calls of one method by name. Internal_CancelInvokeAll below takes no name
// and covers the whole behaviour; the two IsInvoking bindings are split the same way.
void MonoBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    CancelInvokeByName(BehaviourBindingReceiver(self), methodName);
}
bool MonoBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    return IsInvokingByName(BehaviourBindingReceiver(self), methodName);
}
void MonoBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self)
{
    CancelInvokeAll(BehaviourBindingReceiver(self));
}
bool MonoBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self)
{
    return IsInvokingAll(BehaviourBindingReceiver(self));
}

ScriptingObjectPtr MonoBehaviour_StartCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    // The enumerator is checked before the owner, so when both are bad the script sees the error
    // about the null enumerator.
    RaiseIfNull(enumerator);
    return StartCoroutineFromEnumerator(BehaviourBindingCoroutineOwner(self, kBehaviourBindingStartRefusal),
                                        enumerator);
}
// Starts a coroutine by method name. The name must not be null, but the argument is passed on
// unchecked, so a null one is allowed through to the start call.
ScriptingObjectPtr MonoBehaviour_StartCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName,
                                                ScriptingObjectPtr argument)
{
    RaiseIfNull(methodName);
    MonoBehaviour& behaviour = BehaviourBindingCoroutineOwner(self, kBehaviourBindingStartRefusal);
    // Held in a local so that the pointer from c_str stays valid for the whole start call, which
    // may run script code before it returns.
    const std::string name = ScriptingStringToUTF8(methodName);
    // Starting by name gives an engine-side coroutine, which has to be wrapped before script can
    // hold it. Starting from an enumerator already returns the script object.
    return CreateManagedCoroutine(StartCoroutineByName(behaviour, name.c_str(), argument));
}
void MonoBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    MonoBehaviour& behaviour = BehaviourBindingReceiver(self);
    // The converted string is a temporary that lives until the end of this statement, long enough
    // for the call but not for a pointer kept after it.
    StopCoroutineByName(behaviour, ScriptingStringToUTF8(methodName).c_str());
}
// Stops the coroutine that runs this enumerator, so the script must pass the same enumerator
// object it started with; a new one from the same method is a different object.
void MonoBehaviour_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    RaiseIfNull(enumerator);
    StopCoroutineByEnumerator(BehaviourBindingCoroutineOwner(self, kBehaviourBindingStopRefusal), enumerator);
}
void MonoBehaviour_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    // Reads the engine record from the script handle and raises when the handle holds none, for
    // instance after Coroutine_ReleaseCoroutine has cleared it. This comes before the owner check,
    // so a stale handle is reported first.
    auto* coroutine = static_cast<Coroutine*>(GetPlainHandleOrRaise(routine, "(null)"));
    StopCoroutineRecord(BehaviourBindingCoroutineOwner(self, kBehaviourBindingStopRefusal), coroutine);
}
// Needs only the plain receiver check, so a bad receiver gets the general error and not the stop
// refusal.
void MonoBehaviour_StopAllCoroutines(ScriptingObjectPtr self)
{
    StopAllCoroutines(BehaviourBindingReceiver(self));
}
bool MonoBehaviour_get_useGUILayout(ScriptingObjectPtr self)
{
    return BehaviourBindingReceiver(self).GetUseGUILayout();
}
void MonoBehaviour_set_useGUILayout(ScriptingObjectPtr self, bool value)
{
    BehaviourBindingReceiver(self).SetUseGUILayout(value);
}

// ---- KavelEngine.Coroutine --------------------------------------------------

// The handle's finalizer. The field is cleared so that a second call cannot
// reach a record the first one freed.
void Coroutine_ReleaseCoroutine(ScriptingObjectPtr self)
{
    // Uses the lookup that does not raise: a handle with no record is a normal case here, both for
    // a repeated call and for a handle that was never filled in.
    auto* coroutine = static_cast<Coroutine*>(GetPlainHandle(self));
    if (coroutine == nullptr)
        return;
    SetPlainHandle(self, nullptr);
    // Called with the pointer saved before the field was cleared. From here on the record may be
    // gone, so nothing below may use it.
    ReleaseCoroutineFromManaged(coroutine);
}

// ---- KavelEngine.ScriptableObject -------------------------------------------

void ScriptableObject_Internal_CreateScriptableObject(ScriptingObjectPtr self)
{
    // The script object already exists at this point, as its constructor makes this call; the two
    // CreateInstance bindings go the other way and return an object made from a class name or a
    // type.
    InitScriptableObjectFromConstructor(self);
}
ScriptingObjectPtr ScriptableObject_CreateInstance(ScriptingStringPtr className)
{
    // The class name is converted to UTF-8 in a temporary that lasts until the creation call has
    // returned.
    return CreateScriptableObjectByName(ScriptingStringToUTF8(className).c_str());
}
ScriptingObjectPtr ScriptableObject_CreateInstanceFromType(ScriptingObjectPtr type)
{
    return CreateScriptableObjectFromType(type, true);
}
} // namespace

// Kept apart from the MonoBehaviour list because the call belongs to another script class, so
// start-up code has to run both for coroutines to be started and released.
void RegisterCoroutineBindings()
{
    RegisterInternalCall("KavelEngine.Coroutine::ReleaseCoroutine", &Coroutine_ReleaseCoroutine);
}

// Links each script method to its function by name. The _Auto and Internal_ parts belong to the
// script declarations, so they must be kept even where the C++ function is renamed.
void RegisterMonoBehaviourBindings()
{
    RegisterInternalCall("KavelEngine.MonoBehaviour::Internal_CancelInvokeAll",
                         &MonoBehaviour_Internal_CancelInvokeAll);
    RegisterInternalCall("KavelEngine.MonoBehaviour::Internal_IsInvokingAll", &MonoBehaviour_Internal_IsInvokingAll);
    RegisterInternalCall("KavelEngine.MonoBehaviour::Invoke", &MonoBehaviour_Invoke);
    RegisterInternalCall("KavelEngine.MonoBehaviour::InvokeRepeating", &MonoBehaviour_InvokeRepeating);
    RegisterInternalCall("KavelEngine.MonoBehaviour::CancelInvoke", &MonoBehaviour_CancelInvoke);
    RegisterInternalCall("KavelEngine.MonoBehaviour::IsInvoking", &MonoBehaviour_IsInvoking);
    RegisterInternalCall("KavelEngine.MonoBehaviour::StartCoroutine_Auto", &MonoBehaviour_StartCoroutine_Auto);
    RegisterInternalCall("KavelEngine.MonoBehaviour::StartCoroutine", &MonoBehaviour_StartCoroutine);
    RegisterInternalCall("KavelEngine.MonoBehaviour::StopCoroutine", &MonoBehaviour_StopCoroutine);
    RegisterInternalCall("KavelEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto",
                         &MonoBehaviour_StopCoroutineViaEnumerator_Auto);
    RegisterInternalCall("KavelEngine.MonoBehaviour::StopCoroutine_Auto", &MonoBehaviour_StopCoroutine_Auto);
    RegisterInternalCall("KavelEngine.MonoBehaviour::StopAllCoroutines", &MonoBehaviour_StopAllCoroutines);
    RegisterInternalCall("KavelEngine.MonoBehaviour::get_useGUILayout", &MonoBehaviour_get_useGUILayout);
    RegisterInternalCall("KavelEngine.MonoBehaviour::set_useGUILayout", &MonoBehaviour_set_useGUILayout);
}

// Covers both ways a scriptable object comes about: the constructor call and the two factory
// calls.
void RegisterScriptableObjectBindings()
{
    RegisterInternalCall("KavelEngine.ScriptableObject::Internal_CreateScriptableObject",
                         &ScriptableObject_Internal_CreateScriptableObject);
    RegisterInternalCall("KavelEngine.ScriptableObject::CreateInstance", &ScriptableObject_CreateInstance);
    RegisterInternalCall("KavelEngine.ScriptableObject::CreateInstanceFromType",
                         &ScriptableObject_CreateInstanceFromType);
}
