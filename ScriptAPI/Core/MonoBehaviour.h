#pragma once

#include "ScriptAPI/Core/Behaviour.h"

namespace KavelEngine
{
struct Coroutine;

// The base of script behaviours; script classes add their fields after the
// native pointer. Delayed calls and coroutines are scheduled by the engine;
// every check (null or destroyed behaviour, null names and enumerators, the
// repeat rate, inactive game objects) is made on the engine side.
struct MonoBehaviour : Behaviour
{
    KV_CLASS(MonoBehaviour);

    // Bindings.
    void Invoke(srt::String* methodName, float time);
    void InvokeRepeating(srt::String* methodName, float time, float repeatRate);
    void CancelInvoke(srt::String* methodName);
    void Internal_CancelInvokeAll();
    bool IsInvoking(srt::String* methodName);
    bool Internal_IsInvokingAll();
    Coroutine* StartCoroutine_Auto(srt::Object* routine);
    Coroutine* StartCoroutine(srt::String* methodName, srt::Object* value);
    void StopCoroutine(srt::String* methodName);
    void StopCoroutineViaEnumerator_Auto(srt::Object* routine);
    void StopCoroutine_Auto(Coroutine* routine);
    void StopAllCoroutines();
    bool get_useGUILayout();
    void set_useGUILayout(bool value);

    // Forwards.
    void CancelInvoke() { Internal_CancelInvokeAll(); }
    bool IsInvoking() { return Internal_IsInvokingAll(); }
    // `routine` is an enumerator (System.Collections.IEnumerator).
    Coroutine* StartCoroutine(srt::Object* routine) { return StartCoroutine_Auto(routine); }
    Coroutine* StartCoroutine(srt::String* methodName) { return StartCoroutine(methodName, nullptr); }
    void StopCoroutine(srt::Object* routine) { StopCoroutineViaEnumerator_Auto(routine); }
    void StopCoroutine(Coroutine* routine) { StopCoroutine_Auto(routine); }
};
static_assert(sizeof(MonoBehaviour) == sizeof(Object));
} // namespace KavelEngine
