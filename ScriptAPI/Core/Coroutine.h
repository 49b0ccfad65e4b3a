#pragma once

#include "Platform/ScriptRuntime/Registration.h"

namespace KavelEngine
{
// The base without fields of the objects a coroutine can wait on that the
// engine owns a record for (coroutine handles, asynchronous operations).
struct CoroutineYield : srt::Object
{
    KV_CLASS(CoroutineYield);
    void ctor() {}
};

// The handle of a running or finished coroutine. Only the engine creates
// handles; the handle owns a reference to the engine's coroutine record and
// releases it when it is collected.
struct Coroutine : CoroutineYield
{
    KV_CLASS(Coroutine);

    srt::IntPtr m_NativeHandle;

    // Binding: frees a finished record, else marks it as no longer held.
    void ReleaseCoroutine();
    void Finalize();
};
static_assert(sizeof(Coroutine) == 24);
} // namespace KavelEngine
