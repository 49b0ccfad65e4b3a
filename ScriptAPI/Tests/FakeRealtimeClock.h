#pragma once

#include "Platform/ScriptRuntime/Runtime.h"

// The engine's real-time clock as the scripting API's tests fake it. A
// binding keeps the first function it resolves for the rest of the process,
// so every suite registers this one function and chooses its answer instead
// of registering a fake of its own.
namespace scriptapi_test
{
inline float (*g_FakeRealtimeAnswer)() = nullptr;

inline float FakeRealtimeSinceStartup()
{
    return g_FakeRealtimeAnswer();
}

// Registers the shared fake and makes `answer` what it returns.
inline void UseFakeRealtime(float (*answer)())
{
    g_FakeRealtimeAnswer = answer;
    srt::RegisterInternalCall("KavelEngine.Time::get_realtimeSinceStartup", &FakeRealtimeSinceStartup);
}
} // namespace scriptapi_test
