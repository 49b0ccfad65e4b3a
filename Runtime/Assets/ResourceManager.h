#pragma once

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// An asset of the resources folders and the assets it needs loaded first.
struct ResourceManager_Dependency
{
    KAVEL_DECLARE_TRANSFER_STRUCT(ResourceManager_Dependency)

    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;
};

// Maps the lower-cased paths of everything placed in the game's resources
// folders to the assets.
class ResourceManager : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager, 147)
    KAVEL_DECLARE_SERIALIZE(ResourceManager)

public:
    using Container = std::multimap<std::string, PPtr<Object>>;
    using Range = std::pair<Container::const_iterator, Container::const_iterator>;

    ResourceManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    bool SkipInDependencyScan() const override { return true; }

    // The entries whose key is the path lower-cased (ASCII letters only).
    Range GetPathRange(const std::string& path) const;
    Range GetContainerRange() const { return Range(m_Container.begin(), m_Container.end()); }

    // Loads what the asset depends on: first every script of its dependency
    // graph, then everything else, depth first.
    void PreloadDependencies(InstanceID id);

    // Kept sorted by m_Object after every read.
    std::vector<ResourceManager_Dependency> m_DependentAssets;
    Container m_Container;

private:
    void PreloadDependencies(InstanceID id, bool scriptsOnly, std::vector<InstanceID>& visited);
};

// The manager of the loaded game settings, or null.
ResourceManager* GetResourceManager();

// What a resource entry yields once its asset is loaded: the asset, a part of
// it, or null to pass the entry over.
using ResourceSelector = std::function<Object*(Object& asset)>;

// What the resource loads of scripts find under a path, as engine objects:
// each matching asset of the class, or a game object's first component of it.
// Backslashes in the path count as '/'.
Object* LoadResource(const std::string& path, int32_t classID);
Object* LoadResource(const std::string& path, const ResourceSelector& select);
// Every entry whose key is the path or lies under it (ASCII case ignored); an
// empty path or one ending in '/' matches all keys that start with it.
std::vector<Object*> LoadAllResources(const std::string& path, int32_t classID);
std::vector<Object*> LoadAllResources(const std::string& path, const ResourceSelector& select);

// The engine's own built-in assets by name and class, in the built-in
// resource file.
class BuiltinResourceManager
{
public:
    struct Resource
    {
        const char* name;
        int32_t classID;
        int64_t fileID;
        InstanceID instanceID;
    };

    // Asks the persistent manager for the id of the file's object. The name
    // is kept as given: static text.
    InstanceID RegisterResource(int64_t fileID, const char* name, int32_t classID);
    // Sorts the table by name, then class, and allows lookups.
    void FinishRegistration();
    // Exact name and class; 0 when absent.
    InstanceID GetResourceInstanceID(int32_t classID, const char* name) const;
    // Null (with an error) when absent or of another class; null without one
    // before the table is built, except for "Soft.psd".
    Object* GetResource(int32_t classID, const char* name) const;
    // Destroys the loaded built-in objects and empties the table.
    void DestroyResources();

    const std::vector<Resource>& GetResources() const { return m_Resources; }
    const std::string& GetResourceFilePath() const { return m_ResourcePath; }

private:
    std::vector<Resource> m_Resources;
    std::string m_ResourcePath = "Library/kavel default resources";
    bool m_AllowLookups = false;
};

BuiltinResourceManager& GetBuiltinResourceManager();
void InitializeBuiltinResources();
void DestroyBuiltinResources();
bool AreBuiltinResourcesInitialized();
