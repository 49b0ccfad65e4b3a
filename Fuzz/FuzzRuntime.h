#pragma once

// The runtime a fuzz target needs before its first input: this thread as the
// main thread, its memory, the static registries, and a console that prints
// nothing (damaged inputs log on every run).

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <cstdarg>

inline bool QuietFuzzConsole(ConsoleKind, const char*, va_list)
{
    return false;
}

inline void InitializeQuietFuzzRuntime()
{
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    RuntimeStaticRegistry::InitializeAll();
    SetConsoleHook(&QuietFuzzConsole);
}
