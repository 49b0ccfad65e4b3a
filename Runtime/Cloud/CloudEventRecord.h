#pragma once

// The records the connect client hands to a cloud service handler: one
// queued event, shared by reference count between the client, the data
// producer's blocks and the dispatcher; and the dispatch settings.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace KavelEngine::CloudWebService
{
class DataProducer;

struct SharedEventRecord
{
    std::string text;
    int32_t priority = 0;
    DataProducer* owner = nullptr;
    std::atomic<int32_t> refCount{1};

    // One reference, allocated with the cloud-service label.
    static SharedEventRecord* Create(std::string text, int32_t priority);
    void Retain() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Frees the record at the last reference.
    void Release();
};

struct DispatchSettings
{
    bool legacyForm = true;
    int32_t maxEventsPerRequest = 1;
    int32_t archiveExpirySeconds = 2592000;
    int32_t maxContinuousRequests = 20;
    int32_t continuousPauseSeconds = 60;
    std::string headerKey = "header";
    std::string eventsKey = "events";
    std::string eventsUrl;
    std::vector<int32_t> retryIntervals;
};
} // namespace KavelEngine::CloudWebService
