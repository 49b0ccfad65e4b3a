#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/ObjectTypes.h"

#include <cstddef>
#include <cstdint>

// The awake mode of objects integrated from a file.
constexpr int32_t kAwakeFromLoad = 3;

// Objects that enter the instance-id map together and are woken in a fixed
// class order: managers, game objects, transforms, textures, shaders,
// materials, ..., behaviours last.
class AwakeOrderQueue
{
public:
    static constexpr int kBucketCount = 14;

    struct Item
    {
        Object* object;
        InstanceID instanceID;
        int32_t classID;
    };

    explicit AwakeOrderQueue(MemLabelId label = kMemTempAlloc);

    // The bucket of a class id (first matching test wins).
    static int GetBucketOfClass(int32_t classID);

    void Add(Object& object);
    // Enters every object into the instance-id map, under the map lock.
    void RegisterAll();
    // Objects of a load: CheckConsistency on each live object, then per
    // bucket by ascending id AwakeAfterLoad(3) on each live object.
    void AwakeSortedByInstanceID();
    // Per bucket in insertion order; behaviours by script execution order,
    // ties by descending id.
    void AwakeInExecutionOrder(int32_t awakeMode);
    void Clear();

    // Ascending instance ids; ids given twice keep no particular order.
    static void SortByInstanceID(dynamic_array<Item>& items);

    // Calls visit(item) on each item in order. The objects of a load lie
    // wherever the allocator had room: each is asked for a few items ahead,
    // so that its cache miss overlaps the visits before it. The objects need
    // not be alive: asking ahead reads nothing.
    template <class Items, class Visit> static void VisitPrefetched(const Items& items, Visit visit)
    {
        constexpr size_t kAhead = 8;
        const size_t count = items.size();
        for (size_t i = 0; i < count; ++i)
        {
            if (i + kAhead < count)
                __builtin_prefetch(items[i + kAhead].object);
            visit(items[i]);
        }
    }

    size_t Size() const;
    const dynamic_array<Item>& GetBucketItems(int index) const { return m_Buckets[index]; }

private:
    dynamic_array<Item> m_Buckets[kBucketCount];
    // Objects of a load come in runs of one class.
    int32_t m_LastClassID = -1;
    int m_LastBucket = 0;
    // Set by RegisterAll when the map took every object: while the map's
    // erase count stays at m_RegisteredErasures, an item's object is what a
    // lookup of its id would find.
    bool m_AllRegistered = false;
    uint64_t m_RegisteredErasures = 0;
};

// Makes the object model's activation queues wake through the class order.
void InstallAwakeOrderRunner();
