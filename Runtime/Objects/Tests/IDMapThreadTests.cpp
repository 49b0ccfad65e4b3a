#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using IDMapThreads = ObjectModelTest;

// The loading thread looks ids up under the lock and produces objects that it
// leaves to the main thread to register, while the main thread produces,
// registers and destroys objects (the map grows past its initial size).
TEST_F(IDMapThreads, LoadingThreadWorksBesideMainThreadChanges)
{
    LogCapture log;
    constexpr int kMainObjects = 80000;
    constexpr int kLoadedObjects = 2000;

    std::atomic<InstanceID> newest{0};
    std::atomic<bool> mainDone{false};
    std::mutex handOverLock;
    std::vector<Object*> handOver;

    std::thread loader(
        [&]
        {
            int produced = 0;
            while (!mainDone.load() || produced < kLoadedObjects)
            {
                const InstanceID id = newest.load();
                // The answers are not dereferenced: the main thread may destroy the objects at any time.
                Object::IDToPointerThreadSafe(id, 1);
                Object::IDToPointerThreadSafe(id + 2, 1);
                if (produced < kLoadedObjects)
                {
                    Object* object = Object::Produce(TestTransform::kClassID, 2 * (produced + 1), kMemBaseObject,
                                                     kCreateObjectFromNonMainThread);
                    std::lock_guard<std::mutex> lock(handOverLock);
                    handOver.push_back(object);
                    ++produced;
                }
            }
        });

    std::vector<Object*> alive;
    std::vector<Object*> integrated;
    auto integrate = [&]
    {
        std::vector<Object*> batch;
        {
            std::lock_guard<std::mutex> lock(handOverLock);
            batch.swap(handOver);
        }
        Object::LockIDMap();
        for (Object* object : batch)
            Object::RegisterInstanceIDLockHeld(object);
        Object::UnlockIDMap();
        integrated.insert(integrated.end(), batch.begin(), batch.end());
    };
    for (int i = 0; i < kMainObjects; ++i)
    {
        Object* object = Make<TestGameObject>();
        newest.store(object->GetInstanceID());
        alive.push_back(object);
        if (i % 4 == 3)
        {
            DestroySingleObject(alive[alive.size() / 2]);
            alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(alive.size() / 2));
        }
        if (i % 64 == 0)
            integrate();
    }
    mainDone.store(true);
    loader.join();
    integrate();

    EXPECT_EQ(integrated.size(), static_cast<size_t>(kLoadedObjects));
    EXPECT_GT(GetInstanceIDMapBucketCount(), 131072u);
    for (int i = 1; i <= kLoadedObjects; ++i)
        ASSERT_NE(Object::FindInIDMap(2 * i), nullptr) << i;
    for (Object* object : alive)
        DestroySingleObject(object);
    for (Object* object : integrated)
        DestroySingleObject(object);
    dynamic_array<Object*> left(kMemTempAlloc);
    Object::FindObjectsOfType(0, left);
    EXPECT_TRUE(left.empty());
    EXPECT_TRUE(log.lines().empty()); // no change of the map came from the loading thread
}
} // namespace
