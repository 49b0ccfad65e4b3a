/*
 * Lets a script schedule, cancel and query delayed calls of its methods by name. Scheduling turns
 * the script string into a heap copy and hands it to the delayed-call manager with
 * InvokeDelayedCallback; cancelling and querying pass the same instance id and callback to find
 * those entries again. When an entry comes due, the callback turns the stored name back into a
 * method call on the behaviour.
 */
#include "Runtime/Mono/MonoBehaviourInvoke.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <cstring>
#include <string>

namespace
{
// Invoked calls run in the fixed-step pass and in the passes after Update and
// LateUpdate, timed by the game clock.
constexpr int32_t kInvokeDelayedCallMode = kRunAfterFixedStep | kRunAfterUpdate;
// The bound is exclusive: 0.00001 itself, a negative rate and NaN pass neither test in
// InvokeRepeatingFromScript, so they raise.
constexpr float kInvokeMinimumRepeatRate = 0.00001F;

// Copies the terminator as well, so "Jump" takes 5 bytes. The block must go back through
// InvokeFreeName, which uses the same memory label.
char* InvokeCopyName(const std::string& name)
{
    char* copy = static_cast<char*>(KAVEL_MALLOC(kMemString, name.size() + 1));
    std::memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}

void InvokeFreeName(void* name)
{
    KAVEL_FREE(kMemString, name);
}

// Compares text, not addresses, because the scheduled name and the name being looked for sit in
// different buffers.
bool InvokeNameEquals(void* userData, void* name)
{
    return std::strcmp(static_cast<const char*>(userData), static_cast<const char*>(name)) == 0;
}
} // namespace

void InvokeRepeatingFromScript(MonoBehaviour& behaviour, ScriptingStringPtr methodName, float delay, float repeatRate)
{
    // Checked before the copy exists: raising does not return.
    if (!(repeatRate > kInvokeMinimumRepeatRate || repeatRate == 0.0F))
        RaiseEngineException("Invoke repeat rate has to be larger than 0.00001F)");
    char* name = InvokeCopyName(ScriptingStringToUTF8(methodName));
    // InvokeFreeName goes along with the name, since nothing here keeps the pointer to free it
    // later.
    GetDelayedCallManager().CallDelayed(&InvokeDelayedCallback, behaviour.GetInstanceID(), name, &InvokeFreeName,
                                        kInvokeDelayedCallMode, delay, repeatRate);
}

void CancelInvokeByName(MonoBehaviour& behaviour, ScriptingStringPtr methodName)
{
    // The local string has to outlive the call below, which receives a pointer into it.
    std::string name = ScriptingStringToUTF8(methodName);
    GetDelayedCallManager().CancelCallDelayed(behaviour.GetInstanceID(), &InvokeDelayedCallback, &InvokeNameEquals,
                                              name.data());
}

void CancelInvokeAll(MonoBehaviour& behaviour)
{
    GetDelayedCallManager().CancelCallDelayed(behaviour.GetInstanceID(), &InvokeDelayedCallback);
}

bool IsInvokingAll(MonoBehaviour& behaviour)
{
    return GetDelayedCallManager().HasDelayedCall(behaviour.GetInstanceID(), &InvokeDelayedCallback);
}

bool IsInvokingByName(MonoBehaviour& behaviour, ScriptingStringPtr methodName)
{
    std::string name = ScriptingStringToUTF8(methodName);
    return GetDelayedCallManager().HasDelayedCall(behaviour.GetInstanceID(), &InvokeDelayedCallback, &InvokeNameEquals,
                                                  name.data());
}

int32_t InvokeDelayedCallback(Object* behaviour, void* methodName)
{
    // Only behaviours schedule these calls, keyed by their own instance id.
    auto& script = static_cast<MonoBehaviour&>(*behaviour);
    // Without a script instance there is nothing to call, so the due call is skipped and the entry
    // is still answered with 1.
    if (script.GetInstance() != nullptr)
        script.CallMethodByName(static_cast<const char*>(methodName));
    return 1;
}
