/*
 * Builds the engine's graphics device and holds the process-wide state through which other code
 * reaches it. Modules fill the creation slots beforehand; InitializeGfxDevice then combines the
 * threading option, processor count and selected API into a renderer and flags, has
 * CreateGfxDeviceClient make the device, publishes it and prepares the data that depends on it.
 * ReadGfxThreadingOptions must run before that for a command-line option to count. The device
 * pointers, owner, modes and id counters are atomics, while the slots, the option, the texture map
 * and the plug-in list are plain data without locking.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <atomic>
#include <vector>

// Written on the main thread before a render thread starts; read from any
// thread without locks.
std::atomic<GfxDevice*> g_GfxDevice{nullptr};

namespace
{
// Null while no real device has been set separately; GetRealGfxDevice then falls back to
// g_GfxDevice.
std::atomic<GfxDevice*> g_RealGfxDevice{nullptr};
std::atomic<ThreadId> g_RealGfxDeviceOwner{};

int32_t g_ThreadingOption = kGfxThreadingOptionNone;
std::atomic<int32_t> g_ThreadingMode{kGfxThreadingModeNone};
std::atomic<int32_t> g_ContextLevel{kGLLevelGL21};

// Shared by every device; never reset.
std::atomic<TextureID> g_TextureIDCounter{10};
std::atomic<ComputeBufferID> g_ComputeBufferIDCounter{0};

TextureIdMap* g_TextureIdMap = nullptr;

GfxDeviceCreationSlots g_CreationSlots;

// The list is built on first use, so a plug-in can register however early it is loaded.
std::vector<PluginRenderEventFunc>& PluginRenderEvents()
{
    static std::vector<PluginRenderEventFunc> functions;
    return functions;
}

// Renderer ids that may run behind the threaded client.
constexpr uint32_t kRenderersBehindClient = 0x117047;
} // namespace

GfxDeviceCreationSlots& GetGfxDeviceCreationSlots()
{
    return g_CreationSlots;
}

bool HasRealGfxDeviceBackEnd()
{
    return g_CreationSlots.createGLESDevice != nullptr || g_CreationSlots.createMetalDevice != nullptr;
}

void ReadGfxThreadingOptions()
{
    if (HasCommandLineArgument("force-gfx-direct"))
        g_ThreadingOption = kGfxThreadingOptionDirect;
    else if (HasCommandLineArgument("force-gfx-st"))
        g_ThreadingOption = kGfxThreadingOptionST;
    else if (HasCommandLineArgument("force-gfx-mt"))
        g_ThreadingOption = kGfxThreadingOptionMT;
    else
        g_ThreadingOption = kGfxThreadingOptionNone;
}

int32_t GetGfxThreadingOption()
{
    return g_ThreadingOption;
}

GfxDeviceRenderer GetRendererForRenderingAPI(int32_t renderingAPI)
{
    switch (renderingAPI)
    {
    case kGfxAPIOpenGLES2:
        return kGfxRendererOpenGLES20;
    case kGfxAPIOpenGLES3:
        return kGfxRendererOpenGLES3x;
    case kGfxAPIMetal:
        return kGfxRendererMetal;
    default:
        return kGfxRendererNull;
    }
}

bool CanRendererRunBehindClient(int32_t renderer)
{
    // The range test comes first because shifting a 32-bit value by a negative count, or by 32 or
    // more, is undefined. Renderer 16 finds its bit set in 0x117047, while 8, 11, 17 and 4 find
    // theirs clear.
    return renderer >= 0 && renderer < 32 && ((kRenderersBehindClient >> renderer) & 1) != 0;
}

GfxThreadingMode GfxDeviceCreationChoice::ExpectedThreadingMode() const
{
    // Direct outranks threaded, as it does in CreateGfxDeviceClient: flags 0x5 give None although
    // the threaded bit is set.
    if ((flags & kGfxCreateDirect) != 0)
        return kGfxThreadingModeNone;
    return (flags & kGfxCreateThreaded) != 0 ? kGfxThreadingModeThreaded : kGfxThreadingModeNonThreaded;
}

// The MT option asks for a render thread even with one processor or in a session that is not
// interactive. Both flags can be set at once: with no option, four processors and an interactive
// session, API 3 gives renderer 11 with flags 0x5, and API 4 gives renderer 16 with flags 0x1.
GfxDeviceCreationChoice ChooseGfxDeviceCreation(int32_t option, int32_t processorCount, bool interactive,
                                                int32_t renderingAPI)
{
    const bool threaded =
        option == kGfxThreadingOptionMT || (processorCount > 1 && interactive && option != kGfxThreadingOptionST);
    const GfxDeviceRenderer renderer = GetRendererForRenderingAPI(renderingAPI);
    const bool direct = !CanRendererRunBehindClient(renderer) || option == kGfxThreadingOptionDirect;
    return {renderer, (threaded ? kGfxCreateThreaded : 0u) | (direct ? kGfxCreateDirect : 0u)};
}

GfxDevice* InitializeGfxDevice(uint32_t flags)
{
    // Done ahead of the callbacks and the creation, so that both run with the setting already
    // changed. Without a settings object the argument has no effect.
    if (HasCommandLineArgument("force-gfx-jobs"))
        if (PlayerSettings* settings = GetPlayerSettingsPtr())
            settings->graphicsJobs = true;
    GlobalCallbacks::Get().initializingGraphicsDevice.Invoke();

    const GfxDeviceCreationSlots& slots = g_CreationSlots;
    const int32_t processors = slots.getProcessorCount != nullptr ? slots.getProcessorCount() : GetProcessorCount();
    // With no shell slot the API is 0, which maps to the null renderer, takes the direct path and
    // ends in the default case of CreateRealGfxDevice, so no device is made.
    const int32_t api = slots.getSelectedRenderingAPI != nullptr ? slots.getSelectedRenderingAPI() : 0;
    const GfxDeviceCreationChoice choice =
        ChooseGfxDeviceCreation(g_ThreadingOption, processors, IsInteractiveSession(), api);
    GfxDevice* device = CreateGfxDeviceClient(choice.renderer, flags | choice.flags);
    if (device == nullptr)
        return nullptr;

    // From here on GetGfxDevice returns the new device, so the steps and slot functions below can
    // already reach it. A failed creation has returned above and leaves the global pointer as it
    // was.
    SetGfxDevice(device);
    GetActiveColorSpace();
    FinalizeGraphicsCaps(GetGraphicsCaps());
    ResolveStaticVertexFormats();
    CreateTextureIdMap();
    if (slots.createTextureLookupMap != nullptr)
        slots.createTextureLookupMap();
    if (slots.setBackBufferActive != nullptr)
        slots.setBackBufferActive();
    return device;
}

GfxDevice* CreateGfxDeviceClient(GfxDeviceRenderer renderer, uint32_t flags)
{
    // The direct path does not touch the threading mode, and the mask lets no flag but
    // kGfxCreatePassOn through.
    if ((flags & kGfxCreateDirect) != 0)
        return CreateRealGfxDevice(renderer, flags & kGfxCreatePassOn);

    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    ConsolePrintf("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    // Set before the client is created, so that code running during the creation already reads the
    // new mode; a failure puts it back to None below.
    SetGfxThreadingMode(threaded ? kGfxThreadingModeThreaded : kGfxThreadingModeNonThreaded);
    GfxDevice* client = g_CreationSlots.createThreadedClient != nullptr
                            ? g_CreationSlots.createThreadedClient(renderer, flags)
                            : nullptr;
    if (client == nullptr)
        SetGfxThreadingMode(kGfxThreadingModeNone);
    return client;
}

GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer, uint32_t)
{
    switch (renderer)
    {
    case kGfxRendererOpenGLES20:
    case kGfxRendererOpenGLES3x:
    case kGfxRendererOpenGLCore:
        return g_CreationSlots.createGLESDevice != nullptr ? g_CreationSlots.createGLESDevice(renderer) : nullptr;
    case kGfxRendererMetal:
        return g_CreationSlots.createMetalDevice != nullptr ? g_CreationSlots.createMetalDevice() : nullptr;
    default:
        return nullptr;
    }
}

bool IsGfxDevice()
{
    return g_GfxDevice.load(std::memory_order_acquire) != nullptr;
}

void SetGfxDevice(GfxDevice* device)
{
    g_GfxDevice.store(device, std::memory_order_release);
    // Only the warm-up adapter follows the global pointer here; the player's adapter is installed
    // by CreatePlayerGfxDevice.
    InstallShaderWarmUpDeviceAdapter(device);
}

GfxDevice* GetRealGfxDevice()
{
    GfxDevice* real = g_RealGfxDevice.load(std::memory_order_acquire);
    return real != nullptr ? real : g_GfxDevice.load(std::memory_order_acquire);
}

GfxDevice* GetUncheckedRealGfxDevice()
{
    return GetRealGfxDevice();
}

void SetRealGfxDevice(GfxDevice* device)
{
    // The owner is stored before the pointer. A thread that sees the new device through an acquire
    // load therefore also sees its owner, which IsRealGfxDeviceThreadOwner relies on by loading in
    // the opposite order.
    SetRealGfxDeviceThreadOwner();
    g_RealGfxDevice.store(device, std::memory_order_release);
}

void SetRealGfxDeviceThreadOwner()
{
    g_RealGfxDeviceOwner.store(GetCurrentThreadID(), std::memory_order_release);
}

bool IsRealGfxDeviceThreadOwner()
{
    if (g_RealGfxDevice.load(std::memory_order_acquire) == nullptr)
        return true;
    // Thread ids are opaque in POSIX, so they are compared with pthread_equal and not with ==.
    return pthread_equal(g_RealGfxDeviceOwner.load(std::memory_order_acquire), GetCurrentThreadID()) != 0;
}

void DestroyRealGfxDevice()
{
    // Clearing the pointer in one atomic step before the deletion means that GetRealGfxDevice
    // stops returning the device first, and that two callers cannot both receive it for deletion.
    GfxDevice* real = g_RealGfxDevice.exchange(nullptr, std::memory_order_acq_rel);
    KavelDelete(real, kMemGfxDevice);
}

CallbackArray<>& GetGfxDeviceCleanupCallbacks()
{
    static CallbackArray<> callbacks;
    return callbacks;
}

CallbackArray<>& GetGfxDeviceRecreateCallbacks()
{
    static CallbackArray<> callbacks;
    return callbacks;
}

void SetGfxThreadingMode(int32_t mode)
{
    // Relaxed order is enough because the mode is a value of its own and publishes no other data.
    g_ThreadingMode.store(mode, std::memory_order_relaxed);
}

int32_t GetGfxThreadingMode()
{
    return g_ThreadingMode.load(std::memory_order_relaxed);
}

void SetGfxContextLevel(int32_t level)
{
    g_ContextLevel.store(level, std::memory_order_relaxed);
}

int32_t GetGfxContextLevel()
{
    return g_ContextLevel.load(std::memory_order_relaxed);
}

TextureID AllocateTextureID()
{
    // fetch_add returns the value before the addition, so the first call gets 10 and returns 11.
    // Concurrent callers still get different ids, since the addition is atomic.
    return g_TextureIDCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

ComputeBufferID AllocateComputeBufferID()
{
    return g_ComputeBufferIDCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void CreateTextureIdMap()
{
    // An existing map is kept with its records, so repeating the device initialisation does not
    // lose them.
    if (g_TextureIdMap != nullptr)
        return;
    // sparsehash sizes the table for twice the expected count.
    g_TextureIdMap = KavelNew<TextureIdMap>(kMemRenderer, kTextureIdMapStartBuckets / 2 - 1);
    // dense_hash_map needs its empty key before the first insertion and its deleted key before the
    // first erase. The two must differ, and neither can serve as a texture id.
    g_TextureIdMap->set_empty_key(kTextureIdMapEmptyKey);
    g_TextureIdMap->set_deleted_key(kTextureIdMapDeletedKey);
}

TextureIdMap* GetTextureIdMap()
{
    return g_TextureIdMap;
}

void RegisterPluginRenderEvent(PluginRenderEventFunc function)
{
    // Null is dropped, but duplicates are kept: a function registered twice runs twice per event.
    if (function != nullptr)
        PluginRenderEvents().push_back(function);
}

void UnregisterPluginRenderEvent(PluginRenderEventFunc function)
{
    std::vector<PluginRenderEventFunc>& functions = PluginRenderEvents();
    // Removes the first match only, so each registration needs its own removal; an unknown
    // function changes nothing.
    const auto found = std::find(functions.begin(), functions.end(), function);
    if (found != functions.end())
        functions.erase(found);
}

void InvokePluginRenderEvents(int32_t eventId)
{
    if (!IsGfxDevice())
        return;
    GfxDevice* device = GetRealGfxDevice();
    // By index: a plug-in may register another while it runs.
    const std::vector<PluginRenderEventFunc>& functions = PluginRenderEvents();
    for (size_t i = 0; i < functions.size(); ++i)
    {
        // Copied out before the call, because a registration made inside it may reallocate the
        // vector. The size is read again on each pass, so a function added meanwhile still runs
        // for this event.
        const PluginRenderEventFunc function = functions[i];
        device->BeginPluginEvent();
        function(eventId);
        device->EndPluginEvent();
    }
}

bool CreatePlayerGfxDevice()
{
    GfxDevice* device = InitializeGfxDevice(0);
    if (device == nullptr)
        return false;
    InstallPlayerGfxDeviceAdapter(device);
    return true;
}
