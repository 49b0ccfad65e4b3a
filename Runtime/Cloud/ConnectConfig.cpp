#include "Runtime/Cloud/ConnectConfig.h"

#include "Runtime/Cloud/CloudPlatform.h"
#include "Runtime/Cloud/JsonDocumentImpl.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace KavelEngine::CloudWebService
{
namespace
{
const JsonValue* Member(const JsonValue* object, const char* name)
{
    if (object == nullptr || !object->IsObject())
        return nullptr;
    const auto it = object->FindMember(name);
    return it == object->MemberEnd() ? nullptr : &it->value;
}

// A section is applied only when it is an object.
const JsonValue* Section(const JsonValue* object, const char* name)
{
    const JsonValue* member = Member(object, name);
    return member != nullptr && member->IsObject() ? member : nullptr;
}

// A number as a 32-bit integer: fractions are cut toward zero, and numbers
// outside the 32-bit range are not taken.
bool ToInt32(const JsonValue& value, int32_t& out)
{
    if (value.IsInt())
    {
        out = value.GetInt();
        return true;
    }
    if (!value.IsDouble())
        return false; // other integers lie outside the 32-bit range
    const double truncated = std::trunc(value.GetDouble());
    if (!(truncated >= std::numeric_limits<int32_t>::min() && truncated <= std::numeric_limits<int32_t>::max()))
        return false;
    out = static_cast<int32_t>(truncated);
    return true;
}

void ReadInt(const JsonValue* object, const char* name, int32_t& field, int32_t minimum)
{
    const JsonValue* member = Member(object, name);
    int32_t value = 0;
    if (member != nullptr && ToInt32(*member, value) && value >= minimum)
        field = value;
}

void ReadBool(const JsonValue* object, const char* name, bool& field)
{
    const JsonValue* member = Member(object, name);
    if (member != nullptr && member->IsBool())
        field = member->GetBool();
}

void ApplySession(const JsonValue* session, ConnectConfig& config)
{
    int32_t resume = 0;
    ReadInt(session, "resume_timeout_in_sec", resume, std::numeric_limits<int32_t>::min());
    if (resume != 0)
        config.resumeTimeoutSeconds = resume;

    const JsonValue* retry = Member(session, "dispatch_retry_in_sec");
    if (retry != nullptr && retry->IsArray())
    {
        std::vector<int32_t> kept;
        const rapidjson::SizeType count = std::min<rapidjson::SizeType>(retry->Size(), kConnectMaxRetryIntervals);
        for (rapidjson::SizeType i = 0; i < count; ++i)
        {
            int32_t value = 0;
            // A wait of 0 means none: the block in flight would never be retried.
            if ((*retry)[i].IsNumber() && ToInt32((*retry)[i], value) && value >= 1)
                kept.push_back(value);
        }
        if (!kept.empty())
            config.retryIntervals = std::move(kept);
    }

    if (const JsonValue* grouping = Section(session, "grouping"))
    {
        ReadInt(grouping, "max_num_in_queue", config.maxEventsPerBlock, 0);
        ReadInt(grouping, "max_num_in_group", config.maxEventsPerRequest, 0);
        ReadInt(grouping, "min_wait_num_in_group", config.minWaitCount, 0);
        ReadInt(grouping, "max_timeout_in_sec", config.blockTimeoutSeconds, 0);
        ReadInt(grouping, "archived_session_expiry_time_in_sec", config.archiveExpirySeconds, 0);
        ReadInt(grouping, "max_continuous_request", config.maxContinuousRequests, 0);
        ReadInt(grouping, "max_continuous_request_timeout_in_sec", config.continuousPauseSeconds, 0);
    }
}
} // namespace

ConnectConfig::ConnectConfig()
{
    const CloudSettings& settings = GetCloudSettings();
    if (!settings.eventsUrl.empty())
        eventsUrl = settings.eventsUrl + kConnectEventsPath;
    configBaseUrl = settings.configBaseUrl;
}

bool ConnectConfig::ApplyJson(const std::string& text)
{
    if (text.empty())
        return false;
    JsonDocument document;
    if (!document.Parse(text.data(), text.size()))
        return false;
    const JsonValue* root = &document.GetImpl().dom;
    // A section that is not an object counts as absent.
    const JsonValue* connectMember = Section(root, "connect");
    const JsonValue* analyticsMember = Section(root, "analytics");

    if (connectMember != nullptr)
    {
        ReadBool(connectMember, "enabled", connectEnabled);
        const JsonValue* url = Member(connectMember, "events_end_point");
        if (url != nullptr && url->IsString())
            eventsUrl.assign(url->GetString(), url->GetStringLength());
        ReadInt(connectMember, "protocol_version", protocolVersion, std::numeric_limits<int32_t>::min());
        if (const JsonValue* session = Section(connectMember, "session"))
            ApplySession(session, *this);
    }
    if (analyticsMember != nullptr)
    {
        ReadBool(analyticsMember, "enabled", analyticsEnabled);
        if (const JsonValue* custom = Section(Section(analyticsMember, "events"), "custom_event"))
        {
            ReadInt(custom, "max_event_per_hour", customEventsPerHour, std::numeric_limits<int32_t>::min());
            ReadInt(custom, "max_num_of_items", customEventItemCount, std::numeric_limits<int32_t>::min());
            ReadInt(custom, "max_total_items_size", customEventItemsSize, std::numeric_limits<int32_t>::min());
        }
    }
    return connectMember != nullptr || analyticsMember != nullptr;
}

void FillDispatchSettings(const ConnectConfig& config, int32_t protocolVersion, const std::string& eventUrlOverride,
                          DispatchSettings& settings)
{
    settings.legacyForm = protocolVersion == 0;
    settings.maxEventsPerRequest = config.maxEventsPerRequest;
    settings.archiveExpirySeconds = config.archiveExpirySeconds;
    settings.maxContinuousRequests = config.maxContinuousRequests;
    settings.continuousPauseSeconds = config.continuousPauseSeconds;
    settings.headerKey = protocolVersion != 0 ? "common" : "header";
    settings.eventsKey = "events";
    settings.eventsUrl = !eventUrlOverride.empty() ? eventUrlOverride : config.eventsUrl;
    settings.retryIntervals = config.retryIntervals;
}
} // namespace KavelEngine::CloudWebService
