/*
 * Gathers the engine's event lists into one struct with a single shared instance, reached through
 * Get(). Code interested in an event registers a function on the matching member, and raising the
 * event means calling Invoke on that member with the arguments its template parameters name. The
 * lists are independent, each with its own entries, count and limit of kMaxCallback. Their order
 * is part of the contract: GlobalCallbacks.cpp checks the total size and several offsets at
 * compile time.
 */
#pragma once

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdint>
#include <string>

// Forward declarations are enough, because the lists name these types only as references or
// pointers in function signatures.
class AwakeOrderQueue;
class BaseRenderer;
class Camera;
struct CullResults;
struct SceneCullingVisibleSets;
class UnusedAssetVisitor;

// The engine-wide event lists. Members keep their fixed positions (0-47):
// modules and the owners of the events refer to them by position as well as by name.
// A scene is passed as its handle (an instance id).
struct GlobalCallbacks
{
    // All lists have the same size whatever their arguments, since the entries and the count live
    // in CallbackArrayBase and the template adds no fields. That is what makes a position equal to
    // offset divided by list size.
    CallbackArray<> waitForLoadingOperation;                                  // 0
    CallbackArray<> didReloadScriptDomain;                                    // 1: never raised in the player
    CallbackArray<int32_t> sceneUnloaded;                                     // 2
    CallbackArray<> didUnloadSceneObjects;                                    // 3
    CallbackArray<> loadingThreadWoke;                                        // 4
    // An argument taken by reference is the same object for each callback in the pass, so what one
    // adds to the queue is visible to the next.
    CallbackArray<int32_t, AwakeOrderQueue&, int32_t> sceneLoadedBeforeAwake; // 5
    CallbackArray<int32_t, AwakeOrderQueue&, int32_t> sceneLoaded;            // 6
    CallbackArray<UnusedAssetVisitor&> collectUnusedAssetRoots;               // 7
    CallbackArray<> didLoadLevel;                                             // 8
    // Reserved lists keep the later positions in place; deleting this one would move
    // engineReadyNoGraphics from 10 to 9 and shift everything after it.
    CallbackArray<> reserved9;                                                // 9
    CallbackArray<> engineReadyNoGraphics;                                    // 10
    CallbackArray<> initializingGraphicsDevice;                               // 11
    CallbackArray<> initializedEngineGraphics;                                // 12
    CallbackArray<> engineReadyGraphics;                                      // 13
    CallbackArray<> graphicsCapsReady;                                        // 14
    CallbackArray<> beforeObjectsDestroyed;                                   // 15
    CallbackArray<> afterObjectsDestroyed;                                    // 16
    CallbackArray<> reserved17;                                               // 17
    CallbackArray<> reserved18;                                               // 18
    CallbackArray<> reserved19;                                               // 19
    CallbackArray<> reserved20;                                               // 20
    CallbackArray<> audioConfigurationChanged;                                // 21
    CallbackArray<int32_t, uint64_t, uint64_t> sessionStateChanged;           // 22
    CallbackArray<bool> playerPause;                                          // 23
    CallbackArray<> reserved24;                                               // 24
    CallbackArray<> playerQuit;                                               // 25
    CallbackArray<> reserved26;                                               // 26
    CallbackArray<> reserved27;                                               // 27
    CallbackArray<> reserved28;                                               // 28
    CallbackArray<> beforeScriptDomainUnload;                                 // 29: never raised in the player
    CallbackArray<> firstLevelLoadStarting;                                   // 30
    CallbackArray<Camera&> beforeCameraRender;                                // 31
    CallbackArray<Camera&> beforeStandaloneCameraRender;                      // 32
    CallbackArray<CullResults&, SceneCullingVisibleSets&> cullingOutputReady; // 33
    // Renderer type t sits at position 34 + t, so type 3 is position 37. The index must stay below
    // kRendererTypeCount.
    CallbackArray<BaseRenderer**, int32_t, Camera&, const void*> rendererTypeCallbacks[10]; // 34-43, by renderer type
    CallbackArray<const std::string&, const std::string&, LogType, bool> logMessage;        // 44
    CallbackArray<int32_t, int32_t> activeSceneChanged;                                     // 45
    CallbackArray<> probeDataChanged;                                                       // 46
    CallbackArray<int32_t> gfxDeviceEvent;                                                  // 47

    // Counts positions, not declarations: 38 single lists plus the ten in rendererTypeCallbacks.
    // Adding a list without raising this breaks the size assertion.
    static constexpr int kMemberCount = 48;
    static constexpr int kRendererTypeCount = 10;

    // The single process-wide instance, usable from static initializers on.
    static GlobalCallbacks& Get();
};
