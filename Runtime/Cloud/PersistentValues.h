#pragma once

// The connect client's small record kept across runs, and the cloud user id
// of an earlier installation's values file.

#include "Runtime/Cloud/JsonDocument.h"

#include <cstdint>
#include <string>

namespace KavelEngine::Connect
{
class BasePersistentValues
{
public:
    virtual ~BasePersistentValues() = default;
    // Each field takes its member when it has the right type.
    virtual void Read(CloudWebService::JsonValueRef object);
    // Adds the members in their fixed order; existing names are not added again.
    virtual void Write(CloudWebService::JsonValueRef object);

    std::string configEntityTag;
    uint32_t appInfoHash = 0;
    bool appInstalled = false;
};

class PersistentValues : public BasePersistentValues
{
public:
    void Read(CloudWebService::JsonValueRef object) override;
    void Write(CloudWebService::JsonValueRef object) override;

    // False for an empty or unparsable text (the fields keep their values).
    static bool Load(PersistentValues& values, const std::string& text);
    static void Save(PersistentValues& values, std::string& out);

    uint64_t customEventTime = 0;
    uint32_t customEventCount = 0;
};

// The "userid" of the values file under "<persistent>/Kavel/<project>/Analytics",
// else ".../Cloud/Analytics"; empty when neither opens or the key is missing.
std::string ReadCloudUserIdFromValuesFile();
// The text search over one file's content.
std::string FindCloudUserIdInValuesText(const std::string& content);
// The same with the persistent data path and project id given.
std::string ReadCloudUserIdFromValuesFile(const std::string& persistentDataPath, const std::string& cloudProjectId);
} // namespace KavelEngine::Connect
