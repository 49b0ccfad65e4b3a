#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Exception.h"

#include <cstdint>
#include <type_traits>

namespace KavelEngine
{
// The callback delegates of events: no result, the type arguments as
// parameters; EventAction<> takes none. A combined value calls its parts in
// the order they were combined and stops at the first exception.
template <class... T> struct EventAction : srt::MulticastDelegate
{
    KV_CLASS(EventAction);

    void Invoke(T... args) { InvokeAll(this, args...); }

    // Every entry of a delegate with these parameters, whatever its class.
    static void InvokeAll(srt::MulticastDelegate* action, T... args)
    {
        if (action->_invocationList == nullptr)
        {
            InvokeEntry(action, args...);
            return;
        }
        // A combined value never changes, so the list can be walked as it stands.
        srt::Array<srt::Delegate*>* list = action->_invocationList;
        for (int32_t i = 0; i < list->Length(); ++i)
            InvokeEntry(list->data()[i], args...);
    }

    // One entry: straight through the method's typed entry when its
    // parameters are exactly T..., so value arguments stay unboxed and
    // nothing is allocated. A method of the shared reference form that takes
    // a narrower class goes through the runtime's checked call instead.
    static void InvokeEntry(srt::Delegate* entry, T... args)
    {
        const srt::Method* method = entry->method();
        if (method->IsStatic())
        {
            if (TypedEntryFits(method))
                return reinterpret_cast<void (*)(T...)>(method->fastThunk)(args...);
            return InvokeSlow(method, nullptr, args...);
        }
        srt::Object* target = srt::Checked(entry->_target);
        if ((method->flags & srt::MethodVirtual) != 0)
            if (const srt::Method* override = srt::ObjectGetVirtualMethod(target, method))
                method = override;
        if (TypedEntryFits(method))
            return reinterpret_cast<void (*)(srt::Object*, T...)>(method->fastThunk)(target, args...);
        InvokeSlow(method, target, args...);
    }

    static bool TypedEntryFits(const srt::Method* method)
    {
        if (method->fastThunk == nullptr || method->params.size() != sizeof...(T))
            return false;
        size_t i = 0;
        return ((method->params[i] != nullptr && method->params[i++]->klass == srt::ClassOf<T>()) && ...);
    }

    static void InvokeSlow(const srt::Method* method, srt::Object* target, T&... args)
    {
        void* block[sizeof...(T) + 1] = {ArgumentSlot(args)...};
        srt::Object* exception = nullptr;
        srt::MethodInvoke(method, target, block, &exception, false);
        if (exception != nullptr)
            srt::RaiseException(exception);
    }
    template <class A> static void* ArgumentSlot(A& value)
    {
        if constexpr (srt::kIsManagedReference<A>)
            return static_cast<srt::Object*>(value);
        else
            return &value;
    }
};
} // namespace KavelEngine

namespace kvapi
{
// The names under which the delegate classes are registered, by arity.
inline constexpr const char* kEventActionNames[] = {"EventAction", "EventAction`1", "EventAction`2", "EventAction`3",
                                                    "EventAction`4"};

// The parameter types of the delegate class's Invoke, for the signature test
// of CreateDelegate.
const srt::Method* DelegateInvokeMethod(const srt::Class* delegateClass);
} // namespace kvapi

namespace KavelEngine
{
template <class... T> void EventAction<T...>::RegisterClass(srt::ClassBuilder<EventAction<T...>>& c)
{
    c.template extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    if constexpr (sizeof...(T) > 0)
        srt::SetGenericInstance(c.Get(),
                                srt::ClassFromName(srt::ImageOpen("KavelEngine.dll"), "KavelEngine",
                                                   kvapi::kEventActionNames[sizeof...(T)]),
                                {srt::ClassOf<T>()...});
    c.template method<&EventAction::Invoke>("Invoke");
}
} // namespace KavelEngine
