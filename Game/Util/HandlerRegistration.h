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
} // namespace kvgame
