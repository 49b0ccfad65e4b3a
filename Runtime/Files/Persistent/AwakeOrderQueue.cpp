/*
 * Sorts objects into buckets by class and wakes them bucket by bucket. For a load, objects are
 * added, entered into the id map by RegisterAll and woken by AwakeSortedByInstanceID; for
 * activation, RunInClassOrder fills a temporary queue and calls AwakeInExecutionOrder. Waking one
 * object may destroy another, so objects are woken through their ids, except while the map's erase
 * count proves that the stored pointers still hold.
 */
#include "Runtime/Files/Persistent/AwakeOrderQueue.h"

#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/Objects/AwakeQueue.h"
#include "Runtime/Objects/BaseObject.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
// GetBucketOfClass tests kComponentID, kGameManagerID and kCollider2DID by derivation, so they
// stand for whole families; the other ids match one exact class.
enum : int32_t
{
    kGameObjectID = 1,
    kComponentID = 2,
    kTransformID = 4,
    kGameManagerID = 9,
    kMaterialID = 21,
    kTextureID = 27,
    kShaderID = 48,
    kRigidbody2DID = 50,
    kCollider2DID = 53,
    kRigidbodyID = 54,
    kAnimatorID = 95,
    kMonoBehaviourID = 114,
    kBucket6ClassID = 156,
    kCanvasID = 223,
    kRectTransformID = 224,
};

void AwakeObject(Object* object, int32_t mode)
{
    if (object != nullptr)
        object->AwakeAfterLoad(mode);
}

void AwakeItem(const AwakeOrderQueue::Item& item, int32_t mode)
{
    // Reached by id: an object destroyed by an earlier awake is skipped.
    AwakeObject(Object::IDToPointer(item.instanceID), mode);
}

// Zero is the neutral order. Without a hook all behaviours tie, and their ids alone decide.
int32_t ExecutionOrder(const AwakeOrderQueue::Item& item)
{
    const PersistentScriptHooks& hooks = GetPersistentScriptHooks();
    if (item.classID != kMonoBehaviourID || hooks.getExecutionOrder == nullptr || item.object == nullptr)
        return 0;
    return hooks.getExecutionOrder(item.object);
}

// Entries whose object is already gone are dropped. The rest were found through the id map, so
// this queue has no need of RegisterAll.
void RunInClassOrder(const AwakeQueueEntry* entries, size_t count, int32_t awakeMode)
{
    AwakeOrderQueue queue(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        if (Object* object = Object::IDToPointer(entries[i].instanceID))
            queue.Add(*object);
    queue.AwakeInExecutionOrder(awakeMode);
}
} // namespace

AwakeOrderQueue::AwakeOrderQueue(MemLabelId label)
{
    // Set before the first Add, so that the buckets allocate under the caller's label from the
    // start.
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.set_memory_label(label);
}

// The returned number is the place in the waking order, while the order of the tests decides which
// family claims a class. Specific components must be tested before kComponentID: a transform is a
// component too and would otherwise land in 11 instead of 2, waking after the bodies and
// colliders.
int AwakeOrderQueue::GetBucketOfClass(int32_t classID)
{
    if (classID == kTransformID || classID == kRectTransformID)
        return 2;
    if (classID == kMonoBehaviourID)
        return 13;
    if (classID == kGameObjectID)
        return 1;
    if (classID == kBucket6ClassID)
        return 6;
    if (classID == kAnimatorID)
        return 12;
    if (classID == kRigidbody2DID || classID == kRigidbodyID)
        return 9;
    if (Object::IsDerivedFromClassID(classID, kCollider2DID))
        return 10;
    if (classID == kCanvasID)
        return 8;
    if (Object::IsDerivedFromClassID(classID, kComponentID))
        return 11;
    if (Object::IsDerivedFromClassID(classID, kGameManagerID))
        return 0;
    if (classID == kMaterialID)
        return 5;
    if (classID == kShaderID)
        return 4;
    if (classID == kTextureID)
        return 3;
    // Whatever no test claims wakes after shaders and materials but before canvases, bodies and
    // other components.
    return 7;
}

void AwakeOrderQueue::Add(Object& object)
{
    // The new object may not be in the id map yet, so the shortcut set up by RegisterAll no longer
    // covers the whole queue.
    m_AllRegistered = false;
    const int32_t classID = object.GetClassID();
    // The derivation tests run only when the class changes; a run of one class reuses the last
    // bucket.
    if (classID != m_LastClassID)
    {
        m_LastBucket = GetBucketOfClass(classID);
        m_LastClassID = classID;
    }
    m_Buckets[m_LastBucket].push_back(Item{&object, object.GetInstanceID(), classID});
}

// Takes the map lock once for the whole queue and reserves room for all items up front. Call it
// after the last Add, since a later Add withdraws m_AllRegistered.
void AwakeOrderQueue::RegisterAll()
{
    Object::LockIDMap();
    Object::ReserveIDMapLockHeld(Size());
    bool all = true;
    for (const dynamic_array<Item>& bucket : m_Buckets)
        VisitPrefetched(bucket, [&all](const Item& item)
                        { all &= Object::RegisterInstanceIDLockHeld(item.object, item.classID); });
    m_AllRegistered = all;
    // Read while the lock is still held, so the count belongs to the same state of the map as the
    // registrations.
    m_RegisteredErasures = Object::GetIDMapEraseCount();
    Object::UnlockIDMap();
}

void AwakeOrderQueue::SortByInstanceID(dynamic_array<Item>& items)
{
    const auto less = [](const AwakeOrderQueue::Item& a, const AwakeOrderQueue::Item& b)
    { return a.instanceID < b.instanceID; };
    // The ids of one load are mostly a dense block, often in hash order:
    // placed by offset into a table of the block when it is small enough,
    // else compared. Queues filled in id order are left as they are.
    const size_t count = items.size();
    if (std::is_sorted(items.begin(), items.end(), less))
        return;
    if (count < 64)
    {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    // Kept in 64 bits, so that a negative lowest and a large highest id subtract without
    // overflowing a 32-bit integer.
    int64_t lowest = items[0].instanceID;
    int64_t highest = lowest;
    for (const AwakeOrderQueue::Item& item : items)
    {
        lowest = std::min<int64_t>(lowest, item.instanceID);
        highest = std::max<int64_t>(highest, item.instanceID);
    }
    const uint64_t span = static_cast<uint64_t>(highest - lowest) + 1;
    // The table may have up to four slots per item. For 100 items, ids from 1000 to 1399 span 400
    // and use the table; ids up to 1400 span 401 and are sorted by comparison.
    if (span > 4 * static_cast<uint64_t>(count))
    {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    dynamic_array<uint32_t> slots(kMemTempAlloc);
    // UINT32_MAX marks an empty slot; the others hold an index into items.
    slots.resize_initialized(static_cast<size_t>(span), UINT32_MAX);
    for (size_t i = 0; i < count; ++i)
    {
        // With a lowest id of 1000, item 3 with id 1007 puts 3 into slot 7.
        uint32_t& slot = slots[static_cast<size_t>(items[i].instanceID - lowest)];
        if (slot != UINT32_MAX)
        {
            // The same id twice: no place of its own.
            std::sort(items.begin(), items.end(), less);
            // Items has not been changed up to here, so the comparison sort still starts from the
            // complete array.
            return;
        }
        slot = static_cast<uint32_t>(i);
    }
    dynamic_array<AwakeOrderQueue::Item> sorted(kMemTempAlloc);
    sorted.reserve(count);
    // Slots are in id order, so skipping the empty ones yields ascending ids without a comparison.
    for (uint32_t slot : slots)
        if (slot != UINT32_MAX)
            sorted.push_back(items[slot]);
    std::copy(sorted.begin(), sorted.end(), items.begin());
}

// Makes two full passes: every bucket is checked for consistency before the first object of any
// bucket wakes.
void AwakeOrderQueue::AwakeSortedByInstanceID()
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        SortByInstanceID(bucket);
    // Loaded data is repaired before anything wakes on it: a game object
    // wakes with its transform's children already checked.
    // Reached by id, so that an object destroyed by an earlier one is
    // skipped; while nothing has left the map since RegisterAll, the lookup
    // would find the item's own object.
    const auto live = [this](const Item& item)
    {
        // Tested anew for each item. If the third awake destroys an object, the erase count no
        // longer matches, and from the fourth item on the lookup by id is used, which finds
        // nothing for the destroyed one.
        return m_AllRegistered && Object::GetIDMapEraseCount() == m_RegisteredErasures
                   ? item.object
                   : Object::IDToPointer(item.instanceID);
    };
    for (const dynamic_array<Item>& bucket : m_Buckets)
        VisitPrefetched(bucket,
                        [&live](const Item& item)
                        {
                            if (Object* object = live(item))
                                object->CheckConsistency();
                        });
    for (const dynamic_array<Item>& bucket : m_Buckets)
        VisitPrefetched(bucket, [&live](const Item& item) { AwakeObject(live(item), kAwakeFromLoad); });
}

void AwakeOrderQueue::AwakeInExecutionOrder(int32_t awakeMode)
{
    for (int b = 0; b < kBucketCount; ++b)
    {
        dynamic_array<Item>& bucket = m_Buckets[b];
        // This is the behaviours' bucket from GetBucketOfClass; the others keep the order in which
        // objects were added.
        if (b == 13)
        {
            // Orders are read before sorting: the hook may be costly.
            std::vector<std::pair<int32_t, Item>> ordered;
            ordered.reserve(bucket.size());
            for (const Item& item : bucket)
                ordered.emplace_back(ExecutionOrder(item), item);
            // Behaviours with order 0 and id 5, order -10 and id 7, order 0 and id 9 wake as 7, 9,
            // 5.
            std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
                return a.first != b.first ? a.first < b.first : a.second.instanceID > b.second.instanceID;
            });
            for (size_t i = 0; i < ordered.size(); ++i)
                bucket[i] = ordered[i].second;
        }
        // Walks the bucket in place, so an awake must not add objects to this same queue.
        for (const Item& item : bucket)
            AwakeItem(item, awakeMode);
    }
}

// Each bucket is replaced by an empty one with its old memory label, so the queue can be filled
// again. The remembered class and bucket may stay, because a class maps to the same bucket every
// time.
void AwakeOrderQueue::Clear()
{
    m_AllRegistered = false;
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket = dynamic_array<Item>(bucket.get_memory_label());
}

size_t AwakeOrderQueue::Size() const
{
    size_t n = 0;
    for (const dynamic_array<Item>& bucket : m_Buckets)
        n += bucket.size();
    return n;
}

// The runner is a plain function without state: each run builds and drops its own queue.
void InstallAwakeOrderRunner()
{
    SetAwakeQueueRunner(&RunInClassOrder);
}
