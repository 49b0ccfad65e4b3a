/*
 * Keeps, for a class and the current name of one of its fields, the set of names that field had
 * before, so a reader can find data stored under an old name. Entries go in through AddFieldRename
 * and come out through Find, both keyed by class name and new name. One global registry, filled
 * with the engine's own renames when it is constructed, serves the free functions, and
 * FindOldFieldNames uses it when the caller passes no registry. A single generation counter,
 * shared by all registries, goes up with each registration.
 */
#include "Runtime/Serialization/FieldRenameRegistry.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"

#include <atomic>

FieldRenameRegistry::FieldRenameRegistry(bool ownsStrings, MemLabelId label)
    : m_OwnsStrings(ownsStrings), m_Label(label),
      m_Map(KeyLess(), LabeledAllocator<std::pair<const Key, OldNames>>(label))
{
}

FieldRenameRegistry::~FieldRenameRegistry()
{
    // Without ownership the map holds the callers' pointers, which must not be freed here.
    if (!m_OwnsStrings)
        return;
    for (auto& entry : m_Map)
    {
        // Frees the strings while the map still holds them; its own destruction then only releases
        // nodes and reads no names.
        for (const char* name : entry.second)
            FreeWithLabel(const_cast<char*>(name), m_Label);
        FreeWithLabel(const_cast<char*>(entry.first.first), m_Label);
        FreeWithLabel(const_cast<char*>(entry.first.second), m_Label);
    }
}

const char* FieldRenameRegistry::Copy(const char* text)
{
    // The terminator is counted, so the copy takes it along: "width" takes 6 bytes.
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(KAVEL_MALLOC(m_Label, length));
    std::memcpy(copy, text, length);
    return copy;
}

namespace
{
std::atomic<uint32_t> g_FieldRenameGeneration{0};
} // namespace

uint32_t GetFieldRenameGeneration()
{
    return g_FieldRenameGeneration.load(std::memory_order_acquire);
}

void FieldRenameRegistry::AddFieldRename(const char* classTypeName, const char* oldName, const char* newName)
{
    auto it = m_Map.find(Key(classTypeName, newName));
    if (it == m_Map.end())
    {
        // The key is copied only for a new pair, so a second old name for the same field allocates
        // no further key. Without ownership the three strings must outlive the registry.
        const Key key = m_OwnsStrings ? Key(Copy(classTypeName), Copy(newName)) : Key(classTypeName, newName);
        it = m_Map.emplace(key, OldNames(CStringLess(), LabeledAllocator<const char*>(m_Label))).first;
    }
    const char* name = m_OwnsStrings ? Copy(oldName) : oldName;
    // The set already had this old name and kept its own pointer, so the fresh copy would
    // otherwise leak.
    if (!it->second.insert(name).second && m_OwnsStrings)
        FreeWithLabel(const_cast<char*>(name), m_Label);
    // Raised after the insert and also for a duplicate, so a changed number means the renames may
    // differ, not that they do. It pairs with the acquire load in GetFieldRenameGeneration.
    g_FieldRenameGeneration.fetch_add(1, std::memory_order_acq_rel);
}

// The result points into the map and stays valid across later additions, until the registry is
// destroyed.
const FieldRenameRegistry::OldNames* FieldRenameRegistry::Find(const char* classTypeName, const char* newName) const
{
    auto it = m_Map.find(Key(classTypeName, newName));
    return it != m_Map.end() ? &it->second : nullptr;
}

namespace
{
// The fields the engine's classes renamed over time. Registered with the
// registry itself, so a converting read finds them before any class has
// been initialized; a class registering one again changes nothing.
struct EngineFieldRenames
{
    // String literals live for the whole run, so the registry keeps their pointers without
    // copying.
    EngineFieldRenames() : registry(false)
    {
        // Each row is class, old name, new name: looking up "m_Mesh" of "MeshFilter" gives a set
        // holding "m_LodMesh".
        static const char* const kRenames[][3] = {
            {"Camera", "is ortho graphic", "orthographic"},
            {"RenderSettings", "m_Ambient", "m_AmbientLight"},
            {"RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity"},
            {"MeshFilter", "m_LodMesh", "m_Mesh"},
            {"RectTransform", "m_Position", "m_AnchoredPosition"},
            {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
            {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
            {"PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier"},
            {"PlayerSettings", "iPhoneBundleVersion", "bundleVersion"},
            {"PlayerSettings", "enableHWStatistics", "submitAnalytics"},
            {"GUISkin", "customStyles", "m_CustomStyles"},
            {"MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier"},
            {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
            {"Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
            {"AnimationClip", "m_UseCompression", "m_Compressed"},
            {"AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings"},
            {"AvatarConstant", "m_Skeleton", "m_AvatarSkeleton"},
            {"AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose"},
            {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
            {"ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
            {"StateConstant", "m_ID", "m_PathID"},
            {"CharacterInfo", "width", "advance"},
        };
        for (const auto& rename : kRenames)
            registry.AddFieldRename(rename[0], rename[1], rename[2]);
    }

    FieldRenameRegistry registry;
};

RuntimeStatic<EngineFieldRenames> g_FieldRenames(kMemSerialization, 16, "Serialization", "FieldRenameRegistry",
                                                 kRuntimeStaticCreateOnInitialize);
} // namespace

FieldRenameRegistry* GetFieldRenameRegistry()
{
    EngineFieldRenames* renames = g_FieldRenames.Get();
    return renames != nullptr ? &renames->registry : nullptr;
}

// Does nothing while the global registry does not exist.
void RegisterFieldRename(const char* classTypeName, const char* oldName, const char* newName)
{
    if (FieldRenameRegistry* registry = GetFieldRenameRegistry())
        registry->AddFieldRename(classTypeName, oldName, newName);
}

// Null means no old names are known, or that no registry was passed and the global one does not
// exist. A passed registry is searched alone, without falling back to the global one.
const FieldRenameRegistry::OldNames* FindOldFieldNames(const FieldRenameRegistry* registry, const char* classTypeName,
                                                       const char* newName)
{
    if (registry == nullptr)
        registry = GetFieldRenameRegistry();
    return registry != nullptr ? registry->Find(classTypeName, newName) : nullptr;
}
