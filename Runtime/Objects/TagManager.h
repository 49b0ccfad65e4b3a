#pragma once

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A named draw-order group; unique id 0 is always the default layer.
struct SortingLayerEntry
{
    KAVEL_DECLARE_TRANSFER_STRUCT(SortingLayerEntry)

    std::string name;
    uint32_t uniqueID = 1;
};

// The names by which game objects are grouped: tags (16-bit ids), the 32
// layers and the ordered sorting layers. Earlier registrations win.
class TagManager : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager, 78)
    KAVEL_DECLARE_SERIALIZE(TagManager)

public:
    static constexpr int32_t kFirstUserTag = 20000;
    static constexpr int32_t kLastUserTag = 30000;
    static constexpr uint32_t kLayerCount = 32;
    static constexpr uint32_t kFirstUserLayer = 8;

    TagManager(MemLabelId label, ObjectCreationMode mode);

    // Only the built-in tags, layers and the default sorting layer remain.
    void ResetToDefaults() override;
    bool SkipInDependencyScan() const override { return true; }

    // -1 when the name is not registered.
    int32_t StringToTag(const std::string& name) const;
    // Empty when the id is not registered.
    const std::string& TagToString(int32_t tag) const;
    int32_t StringToLayer(const std::string& name) const;
    // An index of 32 or more is an error and gives the empty name.
    const std::string& LayerToString(uint32_t index) const;

    std::string GetSortingLayerNameFromUniqueID(uint32_t uniqueID) const;
    uint32_t GetSortingLayerUniqueIDFromName(const std::string& name) const;
    // Position relative to the default layer: layers before it are negative.
    int32_t GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const;
    bool IsSortingLayerUniqueIDValid(uint32_t uniqueID) const;
    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int32_t GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

    void RegisterTag(int32_t tag, const std::string& name);
    void RegisterLayer(uint32_t index, const std::string& name);

private:
    // A plain log with this manager as context.
    void LogAlreadyRegistered(const char* what, const std::string& name) const;
    void RegisterUserTags(const std::vector<std::string>& tags);
    void RegisterUserLayers(const std::vector<std::string>& layers);
    void EnsureDefaultSortingLayer();
    template <class TransferFunction> void TransferLayers(TransferFunction& transfer);

    std::map<std::string, int32_t> m_StringToTag;
    std::map<int32_t, std::string> m_TagToString;
    std::map<std::string, int32_t> m_StringToLayer;
    std::string m_LayerNames[kLayerCount];
    std::vector<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayerIndex;
};

// The manager of context slot 2, which must exist.
TagManager& GetTagManager();
