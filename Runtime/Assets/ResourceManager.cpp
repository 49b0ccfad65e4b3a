/*
 * Turns resource paths and built-in asset names into loaded objects. The path loaders normalise
 * the path, copy the matching container entries, then pass each through LoadResourceEntry, which
 * loads the asset, walks its dependency graph and lets a selector choose what to return. That walk
 * finds dependencies by binary search, so the list has to be in instance ID order, which Transfer
 * restores on reading. Built-in assets use a separate table that is filled first, sorted by
 * FinishRegistration and then searched by name and class.
 */
#include "Runtime/Assets/ResourceManager.h"

#include "Runtime/Assets/AssetTransfers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/PersistentManagerInterface.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cstring>

KAVEL_IMPLEMENT_CLASS(ResourceManager)

template <class TransferFunction> void ResourceManager_Dependency::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Object);
    TRANSFER(m_Dependencies);
}

KAVEL_INSTANTIATE_TRANSFER(ResourceManager_Dependency)

namespace
{
constexpr int32_t kMonoScriptClassIDForResources = 115;

// Looks at the instance ID alone. The sort after reading and the search in PreloadDependencies
// must share this order, or the search misses entries.
bool DependencyBefore(const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
{
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}

std::string ResourcePathWithSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The asset itself when of the class, else a game object's first component
// of it, else null.
ResourceSelector ResourceOfClass(int32_t classID)
{
    // The class ID is captured by value, so the selector stays valid after this function has
    // returned.
    return [classID](Object& asset) -> Object*
    {
        if (asset.IsDerivedFrom(classID))
            return &asset;
        if (asset.IsDerivedFrom(GameObject::kClassID))
            return static_cast<GameObject&>(asset).QueryComponentDerivedFrom(classID);
        return nullptr;
    };
}

// Returns null both when the reference yields no asset and when the selector passes the asset
// over; callers treat the two alike. The selector runs last, so it sees an asset whose
// dependencies have been visited.
Object* LoadResourceEntry(const PPtr<Object>& reference, const ResourceSelector& select)
{
    Object* asset = reference.Dereference();
    if (asset == nullptr)
        return nullptr;
    // Without a manager there is no dependency list to follow, and the asset is still offered to
    // the selector.
    if (ResourceManager* manager = GetResourceManager())
        manager->PreloadDependencies(asset->GetInstanceID());
    return select(*asset);
}
} // namespace

template <class TransferFunction> void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Container);
    TRANSFER(m_DependentAssets);
    // PreloadDependencies searches this list with lower_bound, which needs it sorted whatever
    // order the data was stored in. The stable sort keeps entries with equal IDs in stored order,
    // so the search lands on the first one stored.
    if constexpr (TransferFunction::IsReading())
        std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), DependencyBefore);
}

KAVEL_IMPLEMENT_SERIALIZE(ResourceManager)

ResourceManager::Range ResourceManager::GetPathRange(const std::string& path) const
{
    // The query is lower-cased but the keys are compared as stored, so a key matches here just
    // when it is already in lower case.
    return m_Container.equal_range(ToLower(path));
}

// Walks the same graph twice from the same root, the first time loading scripts alone, so that
// scripts are in memory before the assets that may use them.
void ResourceManager::PreloadDependencies(InstanceID id)
{
    std::vector<InstanceID> visited;
    PreloadDependencies(id, true, visited);
    // Without this reset the second pass would find the root already visited and return at once,
    // loading nothing.
    visited.clear();
    PreloadDependencies(id, false, visited);
}

// Recursive step of the walk. The root itself is not loaded here; a node's dependencies are, each
// one before its own dependencies are visited. IDs without an entry in the list end the recursion.
void ResourceManager::PreloadDependencies(InstanceID id, bool scriptsOnly, std::vector<InstanceID>& visited)
{
    // The visited list is kept sorted, so this position serves both as the membership test and as
    // the place to insert. With {3, 9} and ID 5 it points at 9, and inserting there gives {3, 5,
    // 9}.
    const auto seen = std::lower_bound(visited.begin(), visited.end(), id);
    if (seen != visited.end() && *seen == id)
        return;
    // A key with just its object set is enough, because DependencyBefore reads no other field.
    ResourceManager_Dependency key;
    key.m_Object = PPtr<Object>(id);
    const auto entry = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), key, DependencyBefore);
    if (entry == m_DependentAssets.end() || entry->m_Object.GetInstanceID() != id)
        return;
    // Marked before recursing, so a cycle ends: with A needing B and B needing A, the second
    // arrival at A returns above. The position found earlier is still valid because the list has
    // not changed since.
    visited.insert(seen, id);
    // Copied: a load may read another manager, never this one, but the
    // recursion must not depend on that.
    const std::vector<PPtr<Object>> dependencies = entry->m_Dependencies;
    for (const PPtr<Object>& dependency : dependencies)
    {
        const InstanceID dependencyID = dependency.GetInstanceID();
        bool load = !scriptsOnly;
        if (scriptsOnly)
        {
            // Stays -1 when the object is not live and no persistent manager exists. That differs
            // from the script class, so the dependency is left for the second pass.
            int32_t classID = -1;
            // A live object tells its class directly; otherwise the persistent manager is asked
            // for the serialized class, so the class can be checked without dereferencing the
            // dependency here.
            if (Object* live = Object::FindInIDMap(dependencyID))
                classID = live->GetClassID();
            else if (PersistentManager* persistent = GetPersistentManagerPtr())
                classID = persistent->GetSerializedClassID(dependencyID);
            load = classID == kMonoScriptClassIDForResources;
        }
        // Dereferenced for the sake of loading it; the pointer is not needed.
        if (load)
            dependency.Dereference();
        // Runs even when the dependency was not loaded, so the scripts-only pass still reaches
        // scripts that lie behind other assets.
        PreloadDependencies(dependencyID, scriptsOnly, visited);
    }
}

ResourceManager* GetResourceManager()
{
    return static_cast<ResourceManager*>(GetManagerPtrFromContext(ManagerContext::kResourceManager));
}

Object* LoadResource(const std::string& path, int32_t classID)
{
    return LoadResource(path, ResourceOfClass(classID));
}

// Tries the entries stored under one exact path and returns the first object the selector accepts.
// Entries after that one are not loaded. A path may have several entries, for instance a texture
// and a prefab under the same name, which is why the class decides.
Object* LoadResource(const std::string& path, const ResourceSelector& select)
{
    ResourceManager* manager = GetResourceManager();
    if (manager == nullptr)
        return nullptr;
    const ResourceManager::Range range = manager->GetPathRange(ResourcePathWithSlashes(path));
    // Copied: loading may change the manager's container.
    const std::vector<PPtr<Object>> matches = [&]
    {
        std::vector<PPtr<Object>> list;
        for (auto it = range.first; it != range.second; ++it)
            list.push_back(it->second);
        return list;
    }();
    for (const PPtr<Object>& reference : matches)
        if (Object* found = LoadResourceEntry(reference, select))
            return found;
    return nullptr;
}

std::vector<Object*> LoadAllResources(const std::string& path, int32_t classID)
{
    return LoadAllResources(path, ResourceOfClass(classID));
}

// Unlike LoadResource this scans the whole container, since it matches by prefix, and it
// lower-cases the keys as well as the path. The result is in container order.
std::vector<Object*> LoadAllResources(const std::string& path, const ResourceSelector& select)
{
    std::vector<Object*> result;
    ResourceManager* manager = GetResourceManager();
    if (manager == nullptr)
        return result;
    const std::string prefix = ToLower(ResourcePathWithSlashes(path));
    // For "ui", the keys "ui" and "ui/button" match but "uikit" does not, because its next
    // character is no '/'. For "ui/", "ui/button" matches and "ui" is too short.
    const bool matchesAllBelow = prefix.empty() || prefix.back() == '/';
    std::vector<PPtr<Object>> matches;
    for (const auto& [key, reference] : manager->m_Container)
    {
        if (key.size() < prefix.size() || ToLower(key.substr(0, prefix.size())) != prefix)
            continue;
        // Equal length is tested before the next character is read, so the index stays inside the
        // key.
        if (matchesAllBelow || key.size() == prefix.size() || key[prefix.size()] == '/')
            matches.push_back(reference);
    }
    // Loading starts after the scan has ended, so a load that changes the container cannot disturb
    // the iteration. Entries the selector rejects are left out, so the result can be shorter than
    // the list of matches.
    for (const PPtr<Object>& reference : matches)
        if (Object* found = LoadResourceEntry(reference, select))
            result.push_back(found);
    return result;
}

// --- Built-in resources -------------------------------------------------------------

namespace
{
RuntimeStatic<BuiltinResourceManager> g_BuiltinResources(kMemResource, 16, "Assets", "BuiltinResourceManager");
bool g_BuiltinResourcesInitialized = false;

// The class breaks ties between equal names: "Arial.ttf" is listed with classes 21, 28 and 128,
// which sort in that order. Sorting and lookup both go through this function and must keep doing
// so.
bool BuiltinBefore(const BuiltinResourceManager::Resource& a, const char* name, int32_t classID)
{
    const int order = std::strcmp(a.name, name);
    return order != 0 ? order < 0 : a.classID < classID;
}

// The names are string literals, so the table built from these rows can keep the bare pointers.
struct BuiltinResourceRow
{
    int64_t fileID;
    const char* name;
    int32_t classID;
};

// The engine's built-in assets, in registration order.
constexpr BuiltinResourceRow kBuiltinResourceRows[] = {
    {17, "Internal-ErrorShader.shader", 48},
    {68, "Internal-Clear.shader", 48},
    {69, "Internal-Colored.shader", 48},
    {10001, "Soft.psd", 28},
    {10100, "Arial.ttf", 21},
    {10101, "Font.shader", 48},
    {10102, "Arial.ttf", 128},
    {10103, "Arial.ttf", 28},
    {10202, "Cube.fbx", 43},
    {10206, "New-Cylinder.fbx", 43},
    {10207, "New-Sphere.fbx", 43},
    {10208, "New-Capsule.fbx", 43},
    {10209, "New-Plane.fbx", 43},
    {10210, "Quad.fbx", 43},
    {10211, "icosphere.fbx", 43},
    {10212, "icosahedron.fbx", 43},
    {10213, "pyramid.fbx", 43},
    {10200, "Sphere.fbx", 43},
    {10203, "Cylinder.fbx", 43},
    {10204, "Plane.fbx", 43},
    {10205, "Capsule.fbx", 43},
    {10401, "EscToExit_back.png", 28},
    {10402, "EscToExit_text.png", 28},
    {10411, "WarningSign.psd", 28},
    {11000, "GameSkin/GameSkin.guiskin", 114},
    {11001, "GameSkin/box.png", 28},
    {11002, "GameSkin/button active.png", 28},
    {11003, "GameSkin/button hover.png", 28},
    {11004, "GameSkin/button on hover.png", 28},
    {11005, "GameSkin/button on.png", 28},
    {11006, "GameSkin/button.png", 28},
    {11007, "GameSkin/horizontal scrollbar thumb.png", 28},
    {11008, "GameSkin/horizontal scrollbar.png", 28},
    {11009, "GameSkin/horizontalslider.png", 28},
    {11010, "GameSkin/slider thumb active.png", 28},
    {11011, "GameSkin/slider thumb.png", 28},
    {11012, "GameSkin/slidert humb hover.png", 28},
    {11013, "GameSkin/toggle active.png", 28},
    {11014, "GameSkin/toggle hover.png", 28},
    {11015, "GameSkin/toggle on hover.png", 28},
    {11016, "GameSkin/toggle on.png", 28},
    {11017, "GameSkin/toggle on active.png", 28},
    {11018, "GameSkin/toggle.png", 28},
    {11019, "GameSkin/vertical scrollbar thumb.png", 28},
    {11020, "GameSkin/vertical scrollbar.png", 28},
    {11021, "GameSkin/verticalslider.png", 28},
    {11022, "GameSkin/window on.png", 28},
    {11023, "GameSkin/window.png", 28},
    {11024, "GameSkin/textfield.png", 28},
    {11025, "GameSkin/textfield on.png", 28},
    {11026, "GameSkin/textfield hover.png", 28},
    {11998, "DeveloperConsole", 115},
    {11999, "UserAuthorizationDialog", 115},
    {12001, "GUISkin", 115},
};
} // namespace

BuiltinResourceManager& GetBuiltinResourceManager()
{
    return *g_BuiltinResources.Get();
}

// Appends without sorting, so FinishRegistration has to follow before lookups. Without a
// persistent manager the row is still added, with ID 0, which GetResource treats as not found.
InstanceID BuiltinResourceManager::RegisterResource(int64_t fileID, const char* name, int32_t classID)
{
    IPersistentManager* persistent = GetPersistentManagerInterface();
    const InstanceID id =
        persistent != nullptr ? persistent->InstanceIDForPathAndLocalID(m_ResourcePath.c_str(), fileID) : 0;
    m_Resources.push_back(Resource{name, classID, fileID, id});
    return id;
}

void BuiltinResourceManager::FinishRegistration()
{
    std::stable_sort(m_Resources.begin(), m_Resources.end(),
                     [](const Resource& a, const Resource& b) { return BuiltinBefore(a, b.name, b.classID); });
    m_AllowLookups = true;
}

// Returns 0 for a null name, for an absent row and for a row registered with ID 0, so callers
// cannot tell these apart.
InstanceID BuiltinResourceManager::GetResourceInstanceID(int32_t classID, const char* name) const
{
    if (name == nullptr)
        return 0;
    const auto at = std::lower_bound(m_Resources.begin(), m_Resources.end(), std::make_pair(name, classID),
                                     [](const Resource& r, const std::pair<const char*, int32_t>& key)
                                     { return BuiltinBefore(r, key.first, key.second); });
    // lower_bound gives the first row not before the key, which need not be equal to it. Asking
    // for "Arial.ttf" with class 43 lands on the row with class 128, and the result is 0.
    if (at == m_Resources.end() || at->classID != classID || std::strcmp(at->name, name) != 0)
        return 0;
    return at->instanceID;
}

Object* BuiltinResourceManager::GetResource(int32_t classID, const char* name) const
{
    // Until FinishRegistration has run, other names return null here without logging an error.
    if (name == nullptr || (!m_AllowLookups && std::strcmp(name, "Soft.psd") != 0))
        return nullptr;
    const InstanceID id = GetResourceInstanceID(classID, name);
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    // The row's class is just what was registered; the object itself is checked too, so a caller
    // may cast the result to the class it asked for.
    if (object != nullptr && object->IsDerivedFrom(classID))
        return object;
    LogMessage((std::string("The resource ") + name + " could not be loaded from the resource file!").c_str(), 0, "",
               __LINE__, kLogModeError);
    return nullptr;
}

// Looks objects up in the ID map, so rows whose object is not live are passed over and nothing is
// loaded merely to be destroyed.
void BuiltinResourceManager::DestroyResources()
{
    for (const Resource& resource : m_Resources)
        if (Object* object = Object::FindInIDMap(resource.instanceID))
            DestroySingleObject(object);
    m_Resources.clear();
}

void InitializeBuiltinResources()
{
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    // Rows are appended to what the table holds, so a second initialization must come after
    // DestroyBuiltinResources, or each row would be present twice.
    for (const BuiltinResourceRow& row : kBuiltinResourceRows)
        manager.RegisterResource(row.fileID, row.name, row.classID);
    manager.FinishRegistration();
    // Set last, so the flag reads true once the table is sorted and open for lookups.
    g_BuiltinResourcesInitialized = true;
}

void DestroyBuiltinResources()
{
    GetBuiltinResourceManager().DestroyResources();
    g_BuiltinResourcesInitialized = false;
}

bool AreBuiltinResourcesInitialized()
{
    return g_BuiltinResourcesInitialized;
}
