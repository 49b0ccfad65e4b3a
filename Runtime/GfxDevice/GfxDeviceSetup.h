#pragma once

// How the engine's one graphics device comes into being and how the engine
// reaches it: the real device called directly, or a threaded client with or
// without a render thread in front of it.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <atomic>
#include <cstdint>
#include <sparsehash/dense_hash_map>

class GfxDevice;
template <class... Args> class CallbackArray;

enum GfxThreadingMode : int32_t
{
    kGfxThreadingModeNone = 0,        // no device, or creation failed; also a direct device
    kGfxThreadingModeThreaded = 1,    // client with a render thread
    kGfxThreadingModeNonThreaded = 2, // client without a render thread
};

enum GfxThreadingOption : int32_t
{
    kGfxThreadingOptionDirect = 0, // "force-gfx-direct"
    kGfxThreadingOptionMT = 1,     // "force-gfx-mt"
    kGfxThreadingOptionST = 2,     // "force-gfx-st"
    kGfxThreadingOptionNone = 3,
};

enum GfxDeviceCreationFlags : uint32_t
{
    kGfxCreateThreaded = 0x1, // start a render thread
    kGfxCreatePassOn = 0x2,   // handed on to the creation of the real device
    kGfxCreateDirect = 0x4,   // the real device alone, no client
};

// Rendering APIs as the application shell selects them.
enum GfxRenderingAPI : int32_t
{
    kGfxAPIOpenGLES2 = 2,
    kGfxAPIOpenGLES3 = 3,
    kGfxAPIMetal = 4,
};

// What device creation takes from the modules around it. Each module fills
// its slots when it is installed; creation treats an empty slot as absent.
struct GfxDeviceCreationSlots
{
    // The real devices: OpenGL ES for renderers 8, 11 and 17, Metal for 16.
    GfxDevice* (*createGLESDevice)(GfxDeviceRenderer renderer) = nullptr;
    GfxDevice* (*createMetalDevice)() = nullptr;
    // The threaded client for a renderer that runs behind one (flags without
    // kGfxCreateDirect); null when it could not be made.
    GfxDevice* (*createThreadedClient)(GfxDeviceRenderer renderer, uint32_t flags) = nullptr;
    // The texture module's registry map, and making the back buffer the
    // active render target (no texture, mip 0, face -1, slice 0, flags 0).
    void (*createTextureLookupMap)() = nullptr;
    void (*setBackBufferActive)() = nullptr;
    // The application shell: the API it selected and its processor count.
    int32_t (*getSelectedRenderingAPI)() = nullptr;
    int32_t (*getProcessorCount)() = nullptr;
};
GfxDeviceCreationSlots& GetGfxDeviceCreationSlots();
// Whether any real device can be created in this build.
bool HasRealGfxDeviceBackEnd();

// Reads "force-gfx-direct", "force-gfx-st" and "force-gfx-mt" in that order;
// the first present wins, none leaves kGfxThreadingOptionNone.
void ReadGfxThreadingOptions();
int32_t GetGfxThreadingOption();

// The renderer of a shell API: 2 -> 8, 3 -> 11, 4 -> 16, anything else -> 4.
GfxDeviceRenderer GetRendererForRenderingAPI(int32_t renderingAPI);
// Of the renderers this build creates, only Metal may run behind the client.
bool CanRendererRunBehindClient(int32_t renderer);

struct GfxDeviceCreationChoice
{
    GfxDeviceRenderer renderer;
    uint32_t flags; // kGfxCreateThreaded and kGfxCreateDirect
    // The threading mode the factory will set for it.
    GfxThreadingMode ExpectedThreadingMode() const;
};
GfxDeviceCreationChoice ChooseGfxDeviceCreation(int32_t option, int32_t processorCount, bool interactive,
                                                int32_t renderingAPI);

// Creates the device for the shell's API, installs it for the engine and
// completes the capability record; null when no device could be made.
GfxDevice* InitializeGfxDevice(uint32_t flags);
// The factory: with kGfxCreateDirect the real device alone, otherwise the
// threaded client. Null when nothing could be made.
GfxDevice* CreateGfxDeviceClient(GfxDeviceRenderer renderer, uint32_t flags);
// Renderers 8, 11, 17 and 16; null for any other or when the back end is absent.
GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer, uint32_t flags);

bool IsGfxDevice();
// Set by SetGfxDevice only.
extern std::atomic<GfxDevice*> g_GfxDevice;
// The main thread's device; inline, as draws ask for it per mesh.
inline GfxDevice* GetGfxDevice()
{
    return g_GfxDevice.load(std::memory_order_acquire);
}
// The same pointer, for code that may run on other threads.
inline GfxDevice* GetUncheckedGfxDevice()
{
    return g_GfxDevice.load(std::memory_order_acquire);
}
// Also installs (or with null removes) the device for the shader warm-up and
// the screenshot capture.
void SetGfxDevice(GfxDevice* device);

// The real device behind a threaded client, else the global device.
GfxDevice* GetRealGfxDevice();
GfxDevice* GetUncheckedRealGfxDevice();
// Stores the real device and makes the calling thread its owner.
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThreadOwner();
// True when no real device is set or the calling thread owns it.
bool IsRealGfxDeviceThreadOwner();
// Destroys and frees the real device (label GfxDevice) when one is set.
void DestroyRealGfxDevice();

// Run when the device layer cleans up, so that users of device resources
// drop them first.
CallbackArray<>& GetGfxDeviceCleanupCallbacks();
// Run when the device has been made again after it lost its resources, so
// that users of device resources rebuild them.
CallbackArray<>& GetGfxDeviceRecreateCallbacks();

void SetGfxThreadingMode(int32_t mode);
int32_t GetGfxThreadingMode();

// The GL level the OpenGL ES device was initialised with (5 before).
void SetGfxContextLevel(int32_t level);
int32_t GetGfxContextLevel();

// Process-wide id counters shared by every device; ids are never reused.
// The first texture id is 11, the first compute-buffer id 1.
TextureID AllocateTextureID();
ComputeBufferID AllocateComputeBufferID();

// The back ends' texture records by id (empty key -1, deleted key -2).
using TextureIdMap = google::dense_hash_map<TextureID, intptr_t>;
// Creates the map when it does not exist yet.
void CreateTextureIdMap();
// Null before CreateTextureIdMap.
TextureIdMap* GetTextureIdMap();
constexpr TextureID kTextureIdMapEmptyKey = static_cast<TextureID>(-1);
constexpr TextureID kTextureIdMapDeletedKey = static_cast<TextureID>(-2);
constexpr size_t kTextureIdMapStartBuckets = 32;

// The render-event functions of the loaded native plug-ins, in registration order.
using PluginRenderEventFunc = void (*)(int32_t eventId);
void RegisterPluginRenderEvent(PluginRenderEventFunc function);
void UnregisterPluginRenderEvent(PluginRenderEventFunc function);
// Nothing while no device exists; otherwise each function, bracketed by the
// real device's BeginPluginEvent and EndPluginEvent.
void InvokePluginRenderEvents(int32_t eventId);

// The player's device creation: InitializeGfxDevice(0), then the device
// handed to the player through SetPlayerGfxDevice. False when no device.
bool CreatePlayerGfxDevice();
