#pragma once

// The JSON object that says who sends a batch of analytics events.

#include <cstdint>
#include <string>

namespace KavelEngine::Connect
{
struct CommonHeader
{
    std::string appid;
    std::string userid;
    uint64_t sessionid = 0;
    std::string sdk_ver;
    bool debug_device = false;
    std::string platform;
    std::string clouduserid;
    std::string cloudprojectid;
    std::string organizationid;
    std::string localprojectid;
    std::string machineid;
    std::string deviceid;
    std::string license_hash;

    // Compact JSON text; "platform" comes before "sdk_ver", empty optional texts are left out.
    static void ToJson(const CommonHeader& header, std::string& out);
};
} // namespace KavelEngine::Connect
