#pragma once

// Hands out view ids in batches: the server keeps which player owns each
// batch; a client keeps the batches it was given.

#include <cstdint>
#include <utility>
#include <vector>

class ViewIDBatchAllocator
{
public:
    void Initialize(uint32_t batchSize, uint32_t minimumAvailable, int32_t serverPlayer, int32_t ownPlayer);
    // Server: a new batch owned by the player; its index.
    uint32_t AllocateBatch(int32_t player);
    // Client: a batch given to us.
    void FeedAvailableBatch(uint32_t batch);
    // The player owning an id of a kind (scene or allocated); -1 on the
    // server for a batch it never handed out.
    int32_t FindOwner(uint32_t id, uint32_t kind) const;

    uint32_t GetBatchSize() const { return m_BatchSize; }
    uint32_t GetMinimumAvailable() const { return m_MinimumAvailable; }
    const std::vector<uint32_t>& GetReceivedBatches() const { return m_ReceivedBatches; }
    const std::vector<int32_t>& GetBatchOwners() const { return m_BatchOwners; }
    const std::vector<std::pair<uint32_t, uint32_t>>& GetAvailableRanges() const { return m_AvailableRanges; }
    int32_t& OutstandingBatchRequests() { return m_OutstandingBatchRequests; }

private:
    std::vector<int32_t> m_BatchOwners;
    std::vector<uint32_t> m_ReceivedBatches;
    std::vector<std::pair<uint32_t, uint32_t>> m_AvailableRanges;
    uint32_t m_BatchSize = 50;
    uint32_t m_MinimumAvailable = 100;
    int32_t m_OutstandingBatchRequests = 0;
    int32_t m_OwnPlayer = -1;
    int32_t m_ServerPlayer = 0;
};
