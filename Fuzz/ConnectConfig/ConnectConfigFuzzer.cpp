// The remote configuration's ApplyJson on arbitrary text, twice over one
// record (settings accumulate), then the dispatch settings built from it: no
// negative limit and no retry interval below one second may reach the
// dispatcher, and the retry list keeps between 1 and 20 entries.

#include "Runtime/Cloud/ConnectConfig.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace KavelEngine::CloudWebService;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find('\0');
    ConnectConfig config;
    config.ApplyJson(text.substr(0, split));
    if (split != std::string::npos)
        config.ApplyJson(text.substr(split + 1));
    DispatchSettings settings;
    FillDispatchSettings(config, config.protocolVersion < 0 ? 0 : config.protocolVersion, std::string(), settings);
    if (settings.maxEventsPerRequest < 0 || settings.archiveExpirySeconds < 0 || settings.maxContinuousRequests < 0 ||
        settings.continuousPauseSeconds < 0 || config.maxEventsPerBlock < 0 || config.blockTimeoutSeconds < 0)
        std::abort();
    if (settings.retryIntervals.empty() || settings.retryIntervals.size() > kConnectMaxRetryIntervals)
        std::abort();
    for (int32_t interval : settings.retryIntervals)
        if (interval < 1)
            std::abort();
    return 0;
}
