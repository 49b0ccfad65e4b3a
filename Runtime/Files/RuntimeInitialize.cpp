#include "Runtime/Files/RuntimeInitialize.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Files/FileSystem.h"

namespace
{
// Start-up and shutdown run on the main thread only, before and after the
// engine's other threads.
bool g_RuntimeInitialized = false;

constexpr size_t kMainThreadTempAllocatorSize = 1024 * 1024;
}

void RuntimeInitialize()
{
    if (g_RuntimeInitialized)
        return;
    g_RuntimeInitialized = true;

    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(kMainThreadTempAllocatorSize);
    // Runtime-static callbacks may use the file system, so it comes first.
    CreateFileSystem();
    RuntimeStaticRegistry::InitializeAll();
}

void RuntimeCleanup()
{
    if (!g_RuntimeInitialized)
        return;
    g_RuntimeInitialized = false;

    RuntimeStaticRegistry::CleanupAll();
    DestroyFileSystem();
    GetMemoryManager().FrameMaintenance(true);
    GetMemoryManager().ThreadCleanup();
}
