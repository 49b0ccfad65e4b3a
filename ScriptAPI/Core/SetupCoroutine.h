#pragma once

#include "Platform/ScriptRuntime/Registration.h"

namespace KavelEngine
{
// The members the engine calls by name while it steps coroutines.
struct SetupCoroutine : srt::Object
{
    KV_CLASS(SetupCoroutine);

    // Steps `enumerator` (an IEnumerator) and stores the result of its
    // MoveNext as one byte at `returnValueAddress`; a zero address raises
    // ArgumentException without stepping.
    static void InvokeMoveNext(srt::Object* enumerator, srt::IntPtr returnValueAddress);
    // Calls the instance method `name` (public or not) of the behaviour's
    // run-time class, with `variable` as its one argument unless it is null,
    // and returns its result.
    static srt::Object* InvokeMember(srt::Object* behaviour, srt::String* name, srt::Object* variable);
};
} // namespace KavelEngine
