#include "Runtime/Cloud/CommonHeader.h"

#include "Runtime/Cloud/JsonDocument.h"

namespace KavelEngine::Connect
{
void CommonHeader::ToJson(const CommonHeader& header, std::string& out)
{
    CloudWebService::JsonDocument document;
    document.SetObject();
    CloudWebService::JsonValueRef root = document.Root();
    root.AddString("appid", header.appid);
    root.AddString("userid", header.userid);
    root.AddUInt64("sessionid", header.sessionid);
    root.AddString("platform", header.platform);
    root.AddString("sdk_ver", header.sdk_ver);
    if (header.debug_device)
        root.AddBool("debug_device", true);
    const std::pair<const char*, const std::string*> optional[] = {
        {"clouduserid", &header.clouduserid},       {"cloudprojectid", &header.cloudprojectid},
        {"organizationid", &header.organizationid}, {"localprojectid", &header.localprojectid},
        {"machineid", &header.machineid},           {"deviceid", &header.deviceid},
        {"license_hash", &header.license_hash},
    };
    for (const auto& member : optional)
        if (!member.second->empty())
            root.AddString(member.first, *member.second);
    document.ToString(out);
}
} // namespace KavelEngine::Connect
