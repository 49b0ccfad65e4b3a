/*
 * Carries the scheduling calls of script behaviours, delayed calls and coroutines, over to the
 * engine. The methods convert the behaviour and their reference arguments with ToBinding and call
 * a binding named by its script signature; numbers and booleans pass unchanged. The short
 * overloads in the class forward to these. No schedule is kept on the script side, so each
 * IsInvoking query asks the engine again. RegisterClass lists bindings and forwards alike under
 * their script names.
 */
#include "ScriptAPI/Core/MonoBehaviour.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Coroutine.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

void MonoBehaviour::Invoke(srt::String* methodName, float time)
{
    // The text and the function type must describe the same call: the behaviour comes first as an
    // object though the text omits it, System.String matches a ScriptingObject pointer and
    // System.Single a float. A change to one needs the same change in the other.
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, float),
               "KavelEngine.MonoBehaviour::Invoke(System.String,System.Single)")
    (ToBinding(this), ToBinding(methodName), time);
}

void MonoBehaviour::InvokeRepeating(srt::String* methodName, float time, float repeatRate)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, float, float),
               "KavelEngine.MonoBehaviour::InvokeRepeating(System.String,System.Single,System.Single)")
    (ToBinding(this), ToBinding(methodName), time, repeatRate);
}

void MonoBehaviour::CancelInvoke(srt::String* methodName)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.MonoBehaviour::CancelInvoke(System.String)")
    (ToBinding(this), ToBinding(methodName));
}

// Reached through CancelInvoke without arguments. No name crosses here, so cancelling everything
// does not rely on how the engine treats a null name.
void MonoBehaviour::Internal_CancelInvokeAll()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.MonoBehaviour::Internal_CancelInvokeAll()")(ToBinding(this));
}

bool MonoBehaviour::IsInvoking(srt::String* methodName)
{
    return KV_BINDING(bool(ScriptingObject*, ScriptingObject*),
                      "KavelEngine.MonoBehaviour::IsInvoking(System.String)")(ToBinding(this), ToBinding(methodName));
}

bool MonoBehaviour::Internal_IsInvokingAll()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.MonoBehaviour::Internal_IsInvokingAll()")(ToBinding(this));
}

// The enumerator form of StartCoroutine forwards here. The engine's answer is an object reference,
// which FromBinding turns back into the Coroutine handle that StopCoroutine_Auto accepts.
Coroutine* MonoBehaviour::StartCoroutine_Auto(srt::Object* routine)
{
    return FromBinding<Coroutine>(
        KV_BINDING(ScriptingObject * (ScriptingObject*, ScriptingObject*),
                   "KavelEngine.MonoBehaviour::StartCoroutine_Auto(System.Collections.IEnumerator)")(
            ToBinding(this), ToBinding(routine)));
}

// Starting by name alone uses this binding too: StartCoroutine("Blink") becomes
// StartCoroutine("Blink", nullptr), so the engine cannot tell an omitted value from an explicit
// null.
Coroutine* MonoBehaviour::StartCoroutine(srt::String* methodName, srt::Object* value)
{
    return FromBinding<Coroutine>(KV_BINDING(ScriptingObject * (ScriptingObject*, ScriptingObject*, ScriptingObject*),
                                             "KavelEngine.MonoBehaviour::StartCoroutine(System.String,System.Object)")(
        ToBinding(this), ToBinding(methodName), ToBinding(value)));
}

void MonoBehaviour::StopCoroutine(srt::String* methodName)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.MonoBehaviour::StopCoroutine(System.String)")
    (ToBinding(this), ToBinding(methodName));
}

// Stopping by enumerator passes the enumerator object itself, not the Coroutine that starting it
// returned; that handle goes through StopCoroutine_Auto instead.
void MonoBehaviour::StopCoroutineViaEnumerator_Auto(srt::Object* routine)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*),
               "KavelEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)")
    (ToBinding(this), ToBinding(routine));
}

void MonoBehaviour::StopCoroutine_Auto(Coroutine* routine)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*),
               "KavelEngine.MonoBehaviour::StopCoroutine_Auto(KavelEngine.Coroutine)")
    (ToBinding(this), ToBinding(routine));
}

void MonoBehaviour::StopAllCoroutines()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.MonoBehaviour::StopAllCoroutines()")(ToBinding(this));
}

bool MonoBehaviour::get_useGUILayout()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.MonoBehaviour::get_useGUILayout()")(ToBinding(this));
}

void MonoBehaviour::set_useGUILayout(bool value)
{
    KV_BINDING(void(ScriptingObject*, bool), "KavelEngine.MonoBehaviour::set_useGUILayout(System.Boolean)")
    (ToBinding(this), value);
}

// Overloads register under one name each; the forms taking an enumerator
// take it as System.Object, as interface references cross as objects.
void MonoBehaviour::RegisterClass(srt::ClassBuilder<MonoBehaviour>& c)
{
    using StartByName = Coroutine* (MonoBehaviour::*)(srt::String*, srt::Object*);
    using StartByNameOnly = Coroutine* (MonoBehaviour::*)(srt::String*);
    using StartByEnumerator = Coroutine* (MonoBehaviour::*)(srt::Object*);
    using StopByName = void (MonoBehaviour::*)(srt::String*);
    using StopByEnumerator = void (MonoBehaviour::*)(srt::Object*);
    using StopByHandle = void (MonoBehaviour::*)(Coroutine*);
    using CancelByName = void (MonoBehaviour::*)(srt::String*);
    using CancelAll = void (MonoBehaviour::*)();
    using IsInvokingByName = bool (MonoBehaviour::*)(srt::String*);
    using IsInvokingAny = bool (MonoBehaviour::*)();

    c.extends<Behaviour>();
    c.method<&MonoBehaviour::Invoke>("Invoke");
    c.method<&MonoBehaviour::InvokeRepeating>("InvokeRepeating");
    // A bare &MonoBehaviour::CancelInvoke names two functions and cannot be a template argument by
    // itself; the cast to a member pointer type picks one. A further overload needs its own cast
    // and its own line here.
    c.method<static_cast<CancelByName>(&MonoBehaviour::CancelInvoke)>("CancelInvoke");
    c.method<static_cast<CancelAll>(&MonoBehaviour::CancelInvoke)>("CancelInvoke");
    // Carries the private flag, while the no-argument CancelInvoke that forwards to it is
    // registered without one.
    c.method<&MonoBehaviour::Internal_CancelInvokeAll>("Internal_CancelInvokeAll", srt::Private);
    c.method<static_cast<IsInvokingByName>(&MonoBehaviour::IsInvoking)>("IsInvoking");
    c.method<static_cast<IsInvokingAny>(&MonoBehaviour::IsInvoking)>("IsInvoking");
    c.method<&MonoBehaviour::Internal_IsInvokingAll>("Internal_IsInvokingAll", srt::Private);
    c.method<&MonoBehaviour::StartCoroutine_Auto>("StartCoroutine_Auto");
    // The three StartCoroutine forms differ only in parameters, so the member pointer type carries
    // the choice: one object, a string plus an object, or a string alone.
    c.method<static_cast<StartByEnumerator>(&MonoBehaviour::StartCoroutine)>("StartCoroutine");
    c.method<static_cast<StartByName>(&MonoBehaviour::StartCoroutine)>("StartCoroutine");
    c.method<static_cast<StartByNameOnly>(&MonoBehaviour::StartCoroutine)>("StartCoroutine");
    c.method<static_cast<StopByName>(&MonoBehaviour::StopCoroutine)>("StopCoroutine");
    c.method<static_cast<StopByEnumerator>(&MonoBehaviour::StopCoroutine)>("StopCoroutine");
    c.method<static_cast<StopByHandle>(&MonoBehaviour::StopCoroutine)>("StopCoroutine");
    c.method<&MonoBehaviour::StopCoroutineViaEnumerator_Auto>("StopCoroutineViaEnumerator_Auto");
    c.method<&MonoBehaviour::StopCoroutine_Auto>("StopCoroutine_Auto");
    c.method<&MonoBehaviour::StopAllCoroutines>("StopAllCoroutines");
    c.method<&MonoBehaviour::get_useGUILayout>("get_useGUILayout");
    c.method<&MonoBehaviour::set_useGUILayout>("set_useGUILayout");
}
} // namespace KavelEngine
