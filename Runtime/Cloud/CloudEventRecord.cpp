/*
 * Creates event records and frees them when the last counted reference is released.
 */
#include "Runtime/Cloud/CloudEventRecord.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

namespace KavelEngine::CloudWebService
{
SharedEventRecord* SharedEventRecord::Create(std::string text, int32_t priority)
{
    SharedEventRecord* record = KavelNew<SharedEventRecord>(kMemCloudService);
    record->text = std::move(text);
    record->priority = priority;
    return record;
}

void SharedEventRecord::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes other holders' writes visible before the delete.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        KavelDelete(this, kMemCloudService);
}
} // namespace KavelEngine::CloudWebService
