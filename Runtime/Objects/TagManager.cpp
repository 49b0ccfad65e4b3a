/*
 * Maps tag and layer names to numbers and back, and keeps the ordered table of sorting layers.
 * Registration never overwrites an entry, so whatever is registered first keeps its place. Loading
 * depends on that: it resets to the built-in entries, then registers the user tags and layers from
 * the data, and last locates the default sorting layer. Only the names of user tags are stored;
 * their ids are given out again by position on reading.
 */
#include "Runtime/Objects/TagManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cstdio>

KAVEL_IMPLEMENT_CLASS(TagManager)

namespace
{
// Gives the lookups that return a reference something that outlives the call when there is no
// entry.
const std::string& EmptyString()
{
    static const std::string empty;
    return empty;
}
} // namespace

template <class TransferFunction> void SortingLayerEntry::Transfer(TransferFunction& transfer)
{
    TRANSFER(name);
    TRANSFER(uniqueID);
    transfer.Align();
}

KAVEL_INSTANTIATE_TRANSFER(SortingLayerEntry)

TagManager::TagManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_DefaultSortingLayerIndex(0)
{
}

// Everything is cleared before the built-ins are registered again; otherwise each of them would
// collide with its own earlier entry and be logged.
void TagManager::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_StringToTag.clear();
    m_TagToString.clear();
    m_StringToLayer.clear();
    for (std::string& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();
    m_SortingLayers.push_back(SortingLayerEntry{"Default", 0});
    m_DefaultSortingLayerIndex = 0;

    const std::pair<int32_t, const char*> tags[] = {{0, "Untagged"},   {1, "Respawn"},    {2, "Finish"},
                                                    {3, "EditorOnly"}, {5, "MainCamera"}, {7, "GameController"},
                                                    {6, "Player"}};
    for (const auto& tag : tags)
        RegisterTag(tag.first, tag.second);
    // Indexes 3, 6 and 7 are left unnamed, although they lie below the first user layer.
    const std::pair<uint32_t, const char*> layers[] = {
        {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
    for (const auto& layer : layers)
        RegisterLayer(layer.first, layer.second);
}

void TagManager::LogAlreadyRegistered(const char* what, const std::string& name) const
{
    std::string message = what;
    message += name;
    message += " already registered";
    LogMessage(message.c_str(), 0, "", __LINE__, kLogModeLog, GetInstanceID());
}

// The two directions are filled independently. Registering "Player" again as 20000 logs a message
// and leaves the name mapped to 6, but id 20000 still gets "Player" as its name.
void TagManager::RegisterTag(int32_t tag, const std::string& name)
{
    if (!m_StringToTag.emplace(name, tag).second && !name.empty())
        LogAlreadyRegistered("Default GameObject Tag: ", name);
    if (!m_TagToString.emplace(tag, name).second)
        LogAlreadyRegistered("Default GameObject Tag for name: ", name);
}

void TagManager::RegisterLayer(uint32_t index, const std::string& name)
{
    if (index >= kLayerCount)
        return;
    // The empty name is entered like any other: the first unnamed layer takes it, and later ones
    // fail here without a log.
    if (!m_StringToLayer.emplace(name, static_cast<int32_t>(index)).second && !name.empty())
        LogAlreadyRegistered("Default GameObject BitMask: ", name);
    // An empty string marks a free slot, so a layer can be named once until the next reset.
    if (!m_LayerNames[index].empty())
    {
        LogAlreadyRegistered("Default GameObject BitMask for name: ", name);
        return;
    }
    m_LayerNames[index] = name;
}

int32_t TagManager::StringToTag(const std::string& name) const
{
    const auto it = m_StringToTag.find(name);
    return it != m_StringToTag.end() ? it->second : -1;
}

const std::string& TagManager::TagToString(int32_t tag) const
{
    const auto it = m_TagToString.find(tag);
    return it != m_TagToString.end() ? it->second : EmptyString();
}

int32_t TagManager::StringToLayer(const std::string& name) const
{
    const auto it = m_StringToLayer.find(name);
    return it != m_StringToLayer.end() ? it->second : -1;
}

const std::string& TagManager::LayerToString(uint32_t index) const
{
    if (index >= kLayerCount)
    {
        LogMessage("Layer index out of bounds", 0, "", __LINE__, kLogModeError, 0);
        return EmptyString();
    }
    return m_LayerNames[index];
}

// Id 0 is answered without the table, so the result is "Default" whatever name the stored entry
// has.
std::string TagManager::GetSortingLayerNameFromUniqueID(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return "Default";
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == uniqueID)
            return entry.name;
    return "<unknown layer>";
}

// An unknown name gives 0, the same as the default layer, so the result alone does not tell the
// two apart. With duplicate names the first entry counts.
uint32_t TagManager::GetSortingLayerUniqueIDFromName(const std::string& name) const
{
    if (name.empty())
        return 0;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.name == name)
            return entry.uniqueID;
    return 0;
}

int32_t TagManager::GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    // The value is the table position minus that of the default layer. For the order Back,
    // Default, Front the default index is 1, so Back gives -1 and Front gives 1. An unknown id
    // gives 0 and thus sorts with the default layer.
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int32_t>(i) - m_DefaultSortingLayerIndex;
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return true;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == uniqueID)
            return true;
    return false;
}

// The insertion at the front shifts every other entry by one, so the default index has to be
// determined after this call.
void TagManager::EnsureDefaultSortingLayer()
{
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == 0)
            return;
    m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry{"Default", 0});
}

void TagManager::RegisterUserTags(const std::vector<std::string>& tags)
{
    // Ids are handed out in sequence and empty names use none: "A", "", "B" become 20000 for A and
    // 20001 for B.
    int32_t next = kFirstUserTag;
    for (const std::string& tag : tags)
        if (!tag.empty())
            RegisterTag(next++, tag);
}

void TagManager::RegisterUserLayers(const std::vector<std::string>& layers)
{
    // Empty names are registered too; the built-in indexes never come from data.
    const size_t end = std::min<size_t>(layers.size(), kLayerCount);
    // Ten names register layers 8 and 9; a list of eight or fewer registers none.
    for (size_t i = kFirstUserLayer; i < end; ++i)
        RegisterLayer(static_cast<uint32_t>(i), layers[i]);
}

template <class TransferFunction> void TagManager::TransferLayers(TransferFunction& transfer)
{
    // All 32 names are written, built-in ones included, so that list position equals layer index;
    // reading takes only those from index 8 on.
    std::vector<std::string> layers(m_LayerNames, m_LayerNames + kLayerCount);
    transfer.Transfer(layers, "layers", kMetaScriptField);
    if constexpr (TransferFunction::IsReading())
        RegisterUserLayers(layers);
}

template <> void TagManager::TransferLayers(ConvertingBinaryReader& transfer)
{
    if (!transfer.IsStoredVersion(1))
    {
        std::vector<std::string> layers(m_LayerNames, m_LayerNames + kLayerCount);
        transfer.Transfer(layers, "layers", kMetaScriptField);
        // When the field is absent, the names in the vector did not come from the data, so they
        // are not registered.
        if (transfer.DidReadLastField())
            RegisterUserLayers(layers);
        return;
    }
    // The first layout kept one string field per layer.
    for (uint32_t i = 0; i < kLayerCount; ++i)
    {
        // Field names carry the layer index itself, not a count within their group: index 7 is
        // "Builtin Layer 7" and index 8 is "User Layer 8".
        char fieldName[64];
        std::snprintf(fieldName, sizeof(fieldName), i < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d",
                      static_cast<int>(i));
        std::string name = m_LayerNames[i];
        transfer.Transfer(name, fieldName);
        if (i < kFirstUserLayer)
            m_LayerNames[i] = name;
        else if (transfer.DidReadLastField())
            RegisterLayer(i, name);
    }
}

template <class TransferFunction> void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Version 2 stores the layers as one list; the converting reader recognizes version 1 by its
    // separate fields.
    transfer.SetVersion(2);
    // A remapping pass ends after the base class, so it neither resets nor registers anything.
    if constexpr (TransferFunction::IsRemapping())
        return;
    else
    {
        // Needed because registration keeps existing entries: without the reset, names from before
        // the load would win over those in the data.
        if constexpr (TransferFunction::IsReading())
            ResetToDefaults();

        std::vector<std::string> tags;
        if constexpr (!TransferFunction::IsReading())
        {
            // The map is ordered by id, so the names come out ascending and the built-in tags, all
            // below 20000, are left out. Gaps are not stored: tags 20000 and 20002 come back as
            // 20000 and 20001.
            for (auto it = m_TagToString.lower_bound(kFirstUserTag);
                 it != m_TagToString.end() && it->first <= kLastUserTag; ++it)
                tags.push_back(it->second);
        }
        transfer.Transfer(tags, "tags", kMetaScriptField);
        if constexpr (TransferFunction::IsReading())
        {
            // Only the converting reader has to ask whether the field was there; other readers
            // count it as read.
            bool found = true;
            if constexpr (TransferFunction::IsConverting())
                found = transfer.DidReadLastField();
            if (found)
                RegisterUserTags(tags);
        }

        TransferLayers(transfer);
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");

        if constexpr (TransferFunction::IsReading())
        {
            // From here on an entry with id 0 exists, so the search below always finds one. The
            // first match counts.
            EnsureDefaultSortingLayer();
            for (size_t i = 0; i < m_SortingLayers.size(); ++i)
                if (m_SortingLayers[i].uniqueID == 0)
                {
                    m_DefaultSortingLayerIndex = static_cast<int32_t>(i);
                    break;
                }
        }
    }
}

KAVEL_IMPLEMENT_SERIALIZE(TagManager)

TagManager& GetTagManager()
{
    // The cast is unchecked: the object in that slot has to be a TagManager.
    return static_cast<TagManager&>(GetManagerFromContext(ManagerContext::kTagManager));
}
