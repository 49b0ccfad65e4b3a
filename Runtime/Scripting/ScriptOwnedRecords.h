#pragma once

#include "Runtime/Scripting/ScriptingApi.h"

#include <mutex>
#include <unordered_set>

// The records script objects own through their handle. Script objects the
// script side keeps for the whole run (its master event, its skins' styles,
// the layout caches' insets) are never finalized, so the set, never destroyed
// itself, keeps those records reachable until the process ends. Records are
// also made on the loading thread while it reads a skin: the set has a lock.
template <class R> void DeleteScriptOwnedRecord(R* record)
{
    delete record;
}

template <class R, void (*Delete)(R*) = &DeleteScriptOwnedRecord<R>> class ScriptOwnedRecords
{
public:
    static ScriptOwnedRecords& Get()
    {
        static auto* records = new ScriptOwnedRecords;
        return *records;
    }
    // Stores the record into the script object.
    void Own(ScriptingObjectPtr self, R* record)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Records.insert(record);
        }
        SetPlainHandle(self, record);
    }
    // Frees the script object's record (none: nothing) and clears its handle.
    void Free(ScriptingObjectPtr self)
    {
        auto* record = static_cast<R*>(GetPlainHandle(self));
        if (record == nullptr)
            return;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Records.erase(record);
        }
        if (self != nullptr)
            SetPlainHandle(self, nullptr);
        Delete(record);
    }

private:
    std::mutex m_Mutex;
    std::unordered_set<R*> m_Records;
};
