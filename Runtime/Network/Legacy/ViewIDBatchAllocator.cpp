/*
 * Maps allocated view ids to players by batch, where an id's batch is its number divided by the
 * batch size. The server fills the owner table through AllocateBatch, a client fills the received
 * list through FeedAvailableBatch, and FindOwner reads whichever applies; Initialize must come
 * first, as it sets the size and empties both.
 */
#include "Runtime/Network/Legacy/ViewIDBatchAllocator.h"

#include "Runtime/Network/Legacy/NetworkViewID.h"

#include <algorithm>

void ViewIDBatchAllocator::Initialize(uint32_t batchSize, uint32_t minimumAvailable, int32_t serverPlayer,
                                      int32_t ownPlayer)
{
    m_BatchSize = batchSize;
    m_MinimumAvailable = minimumAvailable;
    m_ServerPlayer = serverPlayer;
    m_OwnPlayer = ownPlayer;
    m_BatchOwners.clear();
    m_ReceivedBatches.clear();
    m_AvailableRanges.clear();
    m_OutstandingBatchRequests = 0;
}

uint32_t ViewIDBatchAllocator::AllocateBatch(int32_t player)
{
    m_BatchOwners.push_back(player);
    return static_cast<uint32_t>(m_BatchOwners.size() - 1);
}

void ViewIDBatchAllocator::FeedAvailableBatch(uint32_t batch)
{
    m_ReceivedBatches.push_back(batch);
    // First id and count: batch 7 of size 50 becomes (350, 50).
    m_AvailableRanges.emplace_back(batch * m_BatchSize, m_BatchSize);
}

int32_t ViewIDBatchAllocator::FindOwner(uint32_t id, uint32_t kind) const
{
    if (kind == NetworkViewID::kScene)
        return m_ServerPlayer;
    // A batch size of 0 would divide by zero, so every id then counts as batch 0.
    const uint32_t batch = m_BatchSize != 0 ? id / m_BatchSize : 0;
    // The role is not stored: with no batch received the owner table decides, and an id beyond it
    // gives -1.
    if (m_ReceivedBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    if (std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), batch) != m_ReceivedBatches.end())
        return m_OwnPlayer;
    return m_ServerPlayer;
}
