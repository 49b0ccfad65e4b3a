#pragma once

#include "Platform/System/PropertyList.h"

#include <mutex>
#include <string>
#include <vector>

namespace sys
{
// A key-value store kept as an XML property list. Changes live in memory and
// reach the file on Synchronize. Thread-safe.
class UserDefaults
{
public:
    // Reads the file when it exists, keeping every entry that parses and
    // logging each one dropped; a damaged file (cut short, malformed) keeps
    // the entries read whole before the damage. A copy of a file that could
    // not be read whole is kept before the first Synchronize writes, under
    // the path plus ".corrupt" or, when that is taken, plus ".corrupt.2",
    // ".corrupt.3" and so on: no copy replaces an earlier one.
    explicit UserDefaults(std::string filePath);

    // The application's store: "<sandbox>/Library/Preferences/<bundle id>.plist".
    static UserDefaults& Standard();
    // Drops the standard store without saving, so the next Standard() reads
    // again (a new sandbox or bundle).
    static void ResetStandard();

    // False when the key is missing.
    bool ObjectForKey(const std::string& key, PlistValue& value) const;
    void SetObject(const std::string& key, PlistValue value);
    void RemoveObject(const std::string& key);
    // Writes the whole store atomically. False when the file could not be
    // written; the values stay in memory.
    bool Synchronize();

    const std::string& FilePath() const { return m_FilePath; }

private:
    mutable std::mutex m_Mutex;
    std::mutex m_SyncMutex;
    std::string m_FilePath;
    PlistValue m_Values;
    bool m_SetAsideBeforeWrite = false; // under m_SyncMutex after construction
};

inline constexpr char kSetAsideSuffix[] = ".corrupt";
} // namespace sys
