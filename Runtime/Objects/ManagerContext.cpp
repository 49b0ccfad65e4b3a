/*
 * Keeps one process-wide table from slot numbers to manager objects and fills its global slots
 * from data files. InitializeClassIDs has to run first, because the loaders compare each object
 * they find with the class id of its slot. LoadFirstGlobalManagers then fills six slots and stops
 * at a gap, while LoadRemainingGlobalManagers fills the slots of a mask, leaves gaps as null and
 * goes on to the assets file. FindMissingGlobalManager can report such a gap afterwards.
 */
#include "Runtime/Objects/ManagerContext.h"

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialization/PersistentManagerInterface.h"

namespace
{
// Cleared at static initialization; main thread only afterwards.
constinit ManagerContext g_ManagerContext = {};
// Stays null until the asset code installs a function; with null, no ids are preloaded.
PreloadedInstanceIDsFunction g_PreloadedInstanceIDs = nullptr;

// Indexed by slot number, so the order must match the Slot enum. One name too many does not
// compile, but a forgotten one shifts the names after it and leaves a null pointer at the end.
constexpr const char* kSlotClassNames[ManagerContext::kManagerCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "MonoManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "NavMeshAreas",
    "Physics2DSettings",
    "KavelAdsSettings",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "KavelAnalyticsManager",
    "KavelConnectSettings",
    "SceneSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};

bool IsValidSlot(int32_t slot)
{
    return slot >= 0 && slot < ManagerContext::kManagerCount;
}

// The object of a local id of a managers file when it is an object of a
// registered class deriving from the wanted one, else null.
Object* LoadManagerObject(const char* path, int64_t localID, int32_t wantedClassID)
{
    IPersistentManager* persistentManager = GetPersistentManagerInterface();
    if (persistentManager == nullptr)
        return nullptr;
    // The path and local id are turned into an instance id first, and the object is looked up by
    // that id.
    const InstanceID id = persistentManager->InstanceIDForPathAndLocalID(path, localID);
    Object* object = Object::IDToPointer(id);
    if (object == nullptr || Object::GetClassType(object->GetClassIDFromFlags()) == nullptr)
        return nullptr;
    // A slot whose class is not registered (-1) holds nothing.
    if (!object->IsDerivedFrom(wantedClassID))
        return nullptr;
    return object;
}
} // namespace

void ManagerContext::InitializeClassIDs()
{
    for (int32_t slot = 0; slot < kManagerCount; ++slot)
        classIDs[slot] = -1;
    for (int32_t slot = 0; slot < kManagerCount; ++slot)
        classIDs[slot] = Object::StringToClassID(kSlotClassNames[slot]);
}

const char* ManagerContext::GetSlotClassName(int32_t slot)
{
    return IsValidSlot(slot) ? kSlotClassNames[slot] : "";
}

ManagerContext& GetManagerContext()
{
    return g_ManagerContext;
}

Object& GetManagerFromContext(int32_t slot)
{
    // The slot must be within 0 to 26 and filled: neither the range nor a null entry is tested
    // here.
    return *g_ManagerContext.managers[slot];
}

Object* GetManagerPtrFromContext(int32_t slot)
{
    return IsValidSlot(slot) ? g_ManagerContext.managers[slot] : nullptr;
}

bool ManagerContextHasManager(int32_t slot)
{
    return GetManagerPtrFromContext(slot) != nullptr;
}

void SetManagerInContext(int32_t slot, Object* manager)
{
    if (IsValidSlot(slot))
        g_ManagerContext.managers[slot] = manager;
}

void SetPreloadedInstanceIDsFunction(PreloadedInstanceIDsFunction function)
{
    g_PreloadedInstanceIDs = function;
}

namespace
{
std::string ManagerLoadError(int32_t slot)
{
    // Reads the name without a range test, so the slot must be valid. Slot 10 gives "Failed to
    // load BuildSettings (internal index #10)" and the hint about the data file.
    return FormatString("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built "
                        "with mismatching\r\neditor and platform support versions.",
                        kSlotClassNames[slot], slot);
}
} // namespace

std::string LoadFirstGlobalManagers(const char* path)
{
    static constexpr int32_t kFirstSlots[] = {
        ManagerContext::kPlayerSettings,  ManagerContext::kInputManager,
        ManagerContext::kBuildSettings,   ManagerContext::kGraphicsSettings,
        ManagerContext::kQualitySettings, ManagerContext::kRuntimeInitializeOnLoadManager,
    };
    for (int32_t slot : kFirstSlots)
    {
        // Local ids in the file start at 1, so slot 10 is read from local id 11.
        Object* manager = LoadManagerObject(path, slot + 1, g_ManagerContext.classIDs[slot]);
        // Stored before the test: a failed slot ends up null, and the slots loaded before it keep
        // their managers.
        g_ManagerContext.managers[slot] = manager;
        if (manager == nullptr)
            return ManagerLoadError(slot);
    }
    return std::string();
}

std::string FindMissingGlobalManager(uint32_t slotMask)
{
    // Bit n of the mask stands for slot n, so 0x402 selects slots 1 and 10. Slots 0 to 22 fit in
    // the 32 bits.
    for (int32_t slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        if ((slotMask & (1u << slot)) != 0 && g_ManagerContext.classIDs[slot] != -1 &&
            g_ManagerContext.managers[slot] == nullptr)
            return ManagerLoadError(slot);
    return std::string();
}

std::string LoadRemainingGlobalManagers(const char* managersPath, const char* assetsPath, uint32_t slotMask)
{
    for (int32_t slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        // A skipped slot keeps what it holds, whereas a selected slot whose object cannot be
        // loaded is overwritten with null.
        if ((slotMask & (1u << slot)) == 0 || g_ManagerContext.classIDs[slot] == -1)
            continue;
        g_ManagerContext.managers[slot] = LoadManagerObject(managersPath, slot + 1, g_ManagerContext.classIDs[slot]);
    }

    Object* preloadData = LoadManagerObject(assetsPath, 1, kPreloadDataClassID);
    if (preloadData == nullptr)
        return "PreloadData is missing. It should always be there.";

    // Not null at this point, since LoadManagerObject returns an object only when it got a
    // persistent manager.
    IPersistentManager* persistentManager = GetPersistentManagerInterface();
    dynamic_array<InstanceID> ids(kMemTempJobAlloc);
    if (g_PreloadedInstanceIDs != nullptr)
        g_PreloadedInstanceIDs(*preloadData, ids);
    // The listed objects are requested before the rest of the assets file is loaded below.
    if (!ids.empty())
        persistentManager->LoadObjects(ids.data(), static_cast<int32_t>(ids.size()));

    if (persistentManager->LoadFileCompletely(assetsPath) != 0)
        return "PlayerInitEngineGraphics: Loading game manager assets failed";
    return std::string();
}
