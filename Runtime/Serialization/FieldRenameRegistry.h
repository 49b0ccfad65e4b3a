#pragma once

#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Utilities/LabeledAllocator.h"

#include <cstring>
#include <map>
#include <set>
#include <utility>

// Old names of renamed fields: (class or structure type name, current field
// name) -> the names the field was stored under before. The converting reader
// accepts a stored field of an old name where the code asks for the new one.
class FieldRenameRegistry
{
public:
    struct KeyLess
    {
        bool operator()(const std::pair<const char*, const char*>& a,
                        const std::pair<const char*, const char*>& b) const
        {
            const int first = std::strcmp(a.first, b.first);
            return first != 0 ? first < 0 : std::strcmp(a.second, b.second) < 0;
        }
    };
    using OldNames = std::set<const char*, CStringLess, LabeledAllocator<const char*>>;

    // A registry that owns its strings copies them (label Serialization);
    // otherwise the names must live as long as the registry (static texts).
    explicit FieldRenameRegistry(bool ownsStrings, MemLabelId label = kMemSerialization);
    ~FieldRenameRegistry();
    FieldRenameRegistry(const FieldRenameRegistry&) = delete;
    FieldRenameRegistry& operator=(const FieldRenameRegistry&) = delete;

    void AddFieldRename(const char* classTypeName, const char* oldName, const char* newName);
    // Null when the field has no old names.
    const OldNames* Find(const char* classTypeName, const char* newName) const;

private:
    using Key = std::pair<const char*, const char*>;
    using Map = std::map<Key, OldNames, KeyLess, LabeledAllocator<std::pair<const Key, OldNames>>>;

    const char* Copy(const char* text);

    bool m_OwnsStrings;
    MemLabelId m_Label;
    Map m_Map;
};

// Counts the renames added to any registry: what was derived from old names
// is valid while it is unchanged.
uint32_t GetFieldRenameGeneration();

// The process-wide registry, created at start-up with the engine's renames.
FieldRenameRegistry* GetFieldRenameRegistry();
void RegisterFieldRename(const char* classTypeName, const char* oldName, const char* newName);
// The old names in registry (the global one when null).
const FieldRenameRegistry::OldNames* FindOldFieldNames(const FieldRenameRegistry* registry, const char* classTypeName,
                                                       const char* newName);
