#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"

namespace kvgame
{
// The game's event handler types: sealed delegates whose Invoke is their
// only member.
template <class D> void RegisterHandlerClass(srt::ClassBuilder<D>& c)
{
    c.template extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    c.template method<&D::Invoke>("Invoke");
}

// The combined handler must be of the event's type, as a cast of the
// combination would demand.
template <class D> D* AsHandler(srt::Delegate* combined)
{
    if (combined != nullptr && !srt::ClassIsSubclassOf(combined->klass, srt::ClassOf<D>()))
        srt::RaiseInvalidCast("Specified cast is not valid.");
    return static_cast<D*>(combined);
}
// An event field's add and remove operations.
template <class D> void CombineHandler(D*& event, D* handler)
{
    event = AsHandler<D>(srt::Delegate::Combine(event, handler));
}
template <class D> void RemoveHandler(D*& event, D* handler)
{
    event = AsHandler<D>(srt::Delegate::Remove(event, handler));
}
} // namespace kvgame
