#pragma once

#include "Runtime/Objects/ObjectTypes.h"

#include <cstdint>
#include <string>

template <class T> class dynamic_array;

// The process-wide table of manager singletons, found by slot number. Slots
// 0-22 hold the global managers, loaded from the global managers file (each
// from local id slot + 1); slots 23-26 the managers of the loaded scene.
struct ManagerContext
{
    enum Slot : int32_t
    {
        kPlayerSettings = 0,
        kInputManager = 1,
        kTagManager = 2,
        kAudioManager = 3,
        kScriptMapper = 4,
        kMonoManager = 5,
        kGraphicsSettings = 6,
        kTimeManager = 7,
        kDelayedCallManager = 8,
        kPhysicsManager = 9,
        kBuildSettings = 10,
        kQualitySettings = 11,
        kResourceManager = 12,
        kNetworkManager = 13,
        kMasterServerInterface = 14,
        kNavMeshAreas = 15,
        kPhysics2DSettings = 16,
        kKavelAdsSettings = 17,
        kClusterInputManager = 18,
        kRuntimeInitializeOnLoadManager = 19,
        kCloudWebServicesManager = 20,
        kKavelAnalyticsManager = 21,
        kKavelConnectSettings = 22,
        kGlobalManagerCount = 23,
        kSceneSettings = 23,
        kRenderSettings = 24,
        kLightmapSettings = 25,
        kNavMeshSettings = 26,
        kManagerCount = 27,
    };

    Object* managers[kManagerCount];
    // The class each slot must hold; -1 when that class is not registered.
    int32_t classIDs[kManagerCount];

    // Sets every class id from the slot's class name; after class registration.
    void InitializeClassIDs();

    // The class name of a slot, or "" outside the table.
    static const char* GetSlotClassName(int32_t slot);
};

ManagerContext& GetManagerContext();

// For managers that must be loaded: the caller does not test for null.
Object& GetManagerFromContext(int32_t slot);
// Null when the slot is empty (or outside the table).
Object* GetManagerPtrFromContext(int32_t slot);
bool ManagerContextHasManager(int32_t slot);
// Null empties the slot.
void SetManagerInContext(int32_t slot, Object* manager);

// The preload data's asset instance ids, in stored order. The asset code
// installs this at start-up; the loading of the remaining global managers
// reads the preload data of the global assets file through it.
using PreloadedInstanceIDsFunction = void (*)(Object& preloadData, dynamic_array<InstanceID>& ids);
void SetPreloadedInstanceIDsFunction(PreloadedInstanceIDsFunction function);

constexpr int32_t kPreloadDataClassID = 150;

// The no-graphics start-up phase: the first global managers, in their fixed
// order; stops at the first one missing. Empty on success, else the error.
std::string LoadFirstGlobalManagers(const char* path);
// The graphics start-up phase: every global slot of the mask (missing managers
// are tolerated), then the global assets file with its preload data.
std::string LoadRemainingGlobalManagers(const char* managersPath, const char* assetsPath, uint32_t slotMask);
// The load error of the first global slot of the mask whose class is
// registered but holds no manager; empty when there is none.
std::string FindMissingGlobalManager(uint32_t slotMask);
