#include "Runtime/Cloud/PersistentValues.h"

#include "Runtime/Files/FolderFunctions.h"
#include "Runtime/Player/PlayerSettings.h"

#include <fstream>
#include <iterator>

namespace KavelEngine::Connect
{
using CloudWebService::JsonDocument;
using CloudWebService::JsonValueRef;

void BasePersistentValues::Read(JsonValueRef object)
{
    object.GetString("config_etag", configEntityTag, configEntityTag);
    object.GetUInt("app_info_hash", appInfoHash, appInfoHash);
    object.GetBool("app_installed", appInstalled, appInstalled);
}

void BasePersistentValues::Write(JsonValueRef object)
{
    object.AddString("config_etag", configEntityTag);
    // Written from a signed value: hashes of 2^31 and above come out negative.
    object.AddInt("app_info_hash", static_cast<int32_t>(appInfoHash));
    object.AddBool("app_installed", appInstalled);
}

void PersistentValues::Read(JsonValueRef object)
{
    BasePersistentValues::Read(object);
    object.GetUInt64("custom_event_time", customEventTime, customEventTime);
    object.GetUInt("custom_event_count", customEventCount, customEventCount);
}

void PersistentValues::Write(JsonValueRef object)
{
    BasePersistentValues::Write(object);
    object.AddUInt64("custom_event_time", customEventTime);
    object.AddInt("custom_event_count", static_cast<int32_t>(customEventCount));
}

bool PersistentValues::Load(PersistentValues& values, const std::string& text)
{
    if (text.empty())
        return false;
    JsonDocument document;
    if (!document.Parse(text.data(), text.size()))
        return false;
    values.Read(document.Root());
    return true;
}

void PersistentValues::Save(PersistentValues& values, std::string& out)
{
    JsonDocument document;
    document.SetObject();
    values.Write(document.Root());
    document.ToString(out);
}

std::string FindCloudUserIdInValuesText(const std::string& content)
{
    static const std::string key = "\"userid\":\"";
    const size_t at = content.find(key);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + key.size();
    const size_t end = content.find('"', start);
    if (end == std::string::npos)
        return std::string();
    return content.substr(start, end - start);
}

std::string ReadCloudUserIdFromValuesFile(const std::string& persistentDataPath, const std::string& cloudProjectId)
{
    const std::string paths[] = {
        persistentDataPath + "/Kavel/" + cloudProjectId + "/Analytics/values",
        persistentDataPath + "/Kavel/" + cloudProjectId + "/Cloud/Analytics/values",
    };
    for (const std::string& path : paths)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file.is_open())
            continue;
        const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return FindCloudUserIdInValuesText(content);
    }
    return std::string();
}

std::string ReadCloudUserIdFromValuesFile()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return ReadCloudUserIdFromValuesFile(GetPersistentDataPath(), settings != nullptr ? settings->cloudProjectId
                                                                                        : std::string());
}
} // namespace KavelEngine::Connect
