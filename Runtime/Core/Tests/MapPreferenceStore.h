#pragma once

// A preference store kept in a map, for tests that need preferences without
// the platform's store.

#include "Runtime/Core/Misc/PlatformFolders.h"

#include <map>
#include <string>

class MapPreferenceStore : public PreferenceStore
{
public:
    bool GetString(const char* key, std::string& value) override
    {
        const auto it = values.find(key);
        if (it == values.end())
            return false;
        value = it->second;
        return true;
    }
    void SetString(const char* key, const std::string& value) override { values[key] = value; }

    std::map<std::string, std::string> values;
};
