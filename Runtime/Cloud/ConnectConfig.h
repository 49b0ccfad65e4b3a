#pragma once

// The remote configuration: the server's document that tunes the analytics
// client's endpoints, event protocol and batching, retry and expiry limits.
// The record starts from built-in defaults; each document overrides only the
// keys it names.

#include "Runtime/Cloud/CloudEventRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KavelEngine::CloudWebService
{
// The events path added to the configured events base URL.
constexpr const char* kConnectEventsPath = "/v1/events";
constexpr size_t kConnectMaxRetryIntervals = 20;

struct ConnectConfig
{
    // The endpoints come from the cloud settings: the events URL is the
    // events base plus "/v1/events", and both stay empty (off) when no base
    // is configured.
    ConnectConfig();

    bool connectEnabled = true;
    bool analyticsEnabled = true;
    std::string eventsUrl;
    std::string configBaseUrl;
    int32_t protocolVersion = -1;
    int32_t minWaitCount = 1;
    int32_t maxEventsPerRequest = 30;
    int32_t blockTimeoutSeconds = 300;
    int32_t maxEventsPerBlock = 300;
    int32_t resumeTimeoutSeconds = 1800;
    int32_t maxContinuousRequests = 20;
    int32_t continuousPauseSeconds = 60;
    int32_t archiveExpirySeconds = 2592000;
    int32_t customEventsPerHour = 100;
    int32_t customEventItemCount = 10;
    int32_t customEventItemsSize = 500;
    std::vector<int32_t> retryIntervals{1, 2, 30, 60, 120, 300};

    // True when the text parsed and held "connect" or "analytics". Members
    // that are absent, of another type, not whole 32-bit numbers after
    // truncation, or limits below 0 (retry intervals below 1) keep the
    // field's value, so a document cannot switch delivery off by accident.
    bool ApplyJson(const std::string& text);
};

// The dispatch settings the client hands to its handler: the bare message
// form and the "header" key for protocol 0, else the line form and "common";
// the events URL override wins over the configuration's.
void FillDispatchSettings(const ConnectConfig& config, int32_t protocolVersion, const std::string& eventUrlOverride,
                          DispatchSettings& settings);
} // namespace KavelEngine::CloudWebService
