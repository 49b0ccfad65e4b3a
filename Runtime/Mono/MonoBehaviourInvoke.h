#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstdint>

class MonoBehaviour;
class Object;

// Delayed and repeating calls of a behaviour's parameterless script methods by
// name. They live only in the delayed-call manager: one entry per call, keyed
// by the behaviour's instance id and InvokeDelayedCallback, with a heap copy
// of the method name as user data.

// Schedules the call; a repeat rate of 0 calls once. Raises the engine
// exception for a rate that is neither 0 nor above 0.00001.
void InvokeRepeatingFromScript(MonoBehaviour& behaviour, ScriptingStringPtr methodName, float delay, float repeatRate);
// Removes the behaviour's calls of that name (byte comparison).
void CancelInvokeByName(MonoBehaviour& behaviour, ScriptingStringPtr methodName);
void CancelInvokeAll(MonoBehaviour& behaviour);
bool IsInvokingAll(MonoBehaviour& behaviour);
bool IsInvokingByName(MonoBehaviour& behaviour, ScriptingStringPtr methodName);
// The delayed-call function of every scheduled call; always 1, so a repeating
// call stays scheduled whatever the script did.
int32_t InvokeDelayedCallback(Object* behaviour, void* methodName);
