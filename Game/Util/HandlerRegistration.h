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

// An event field's add and remove operations.
template <class D> void CombineHandler(D*& event, D* handler)
{
    event = static_cast<D*>(srt::Delegate::Combine(event, handler));
}
template <class D> void RemoveHandler(D*& event, D* handler)
{
    event = static_cast<D*>(srt::Delegate::Remove(event, handler));
}
} // namespace kvgame
