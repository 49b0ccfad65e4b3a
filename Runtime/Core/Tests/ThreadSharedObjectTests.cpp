#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
int g_SharedRecordsDestroyed = 0;

class SharedRecord : public ThreadSharedObject
{
public:
    ~SharedRecord() override { ++g_SharedRecordsDestroyed; }
};

// A second polymorphic base first, so the shared-object part does not start
// the block: a release that freed its own address would free a wrong pointer.
class Listener
{
public:
    virtual ~Listener() = default;
    virtual void Notify() {}
    int pad = 0;
};
class ListenerRecord : public Listener, public ThreadSharedObject
{
public:
    ~ListenerRecord() override { ++g_SharedRecordsDestroyed; }
};

class ThreadSharedObjectTest : public testing::Test
{
protected:
    void SetUp() override { g_SharedRecordsDestroyed = 0; }
};
} // namespace

TEST_F(ThreadSharedObjectTest, ReleaseWithLabelDestroysOnTheLastReferenceOnly)
{
    SharedRecord* record = KavelNew<SharedRecord>(kMemDefault);
    EXPECT_EQ(record->GetRefCount(), 1);
    record->AddRef();
    EXPECT_EQ(record->GetRefCount(), 2);

    record->ReleaseWithLabel(kMemDefault);
    EXPECT_EQ(g_SharedRecordsDestroyed, 0);
    EXPECT_EQ(record->GetRefCount(), 1);
    record->ReleaseWithLabel(kMemDefault);
    EXPECT_EQ(g_SharedRecordsDestroyed, 1);
}

TEST_F(ThreadSharedObjectTest, ReleaseWithLabelFreesTheWholeBlockOfAnyDerivedRecord)
{
    ListenerRecord* record = KavelNew<ListenerRecord>(kMemDefault);
    ThreadSharedObject* shared = record;
    ASSERT_NE(static_cast<void*>(shared), static_cast<void*>(record));
    shared->ReleaseWithLabel(kMemDefault);
    EXPECT_EQ(g_SharedRecordsDestroyed, 1);
}

TEST_F(ThreadSharedObjectTest, ReleaseAndDeleteIgnoresNullAndDeletesOnTheLastReference)
{
    ThreadSharedObject::ReleaseAndDelete(nullptr);

    SharedRecord* record = new SharedRecord;
    record->AddRef();
    ThreadSharedObject::ReleaseAndDelete(record);
    EXPECT_EQ(g_SharedRecordsDestroyed, 0);
    ThreadSharedObject::ReleaseAndDelete(record);
    EXPECT_EQ(g_SharedRecordsDestroyed, 1);
}

TEST_F(ThreadSharedObjectTest, ACopyIsANewRecordWithItsOwnSingleReference)
{
    SharedRecord original;
    original.AddRef();
    original.AddRef();
    SharedRecord copy(original);
    EXPECT_EQ(copy.GetRefCount(), 1);
    copy = original;
    EXPECT_EQ(copy.GetRefCount(), 1);
    EXPECT_EQ(original.GetRefCount(), 3);
}

namespace
{
// Each holder writes its own slot before it lets go; the destructor, on
// whichever thread drops the last reference, must see every write.
constexpr int kHolders = 8;
std::atomic<int> g_SumSeenByDestructor{-1};

class SharedWork : public ThreadSharedObject
{
public:
    int slots[kHolders] = {};
    ~SharedWork() override
    {
        int sum = 0;
        for (int value : slots)
            sum += value;
        g_SumSeenByDestructor.store(sum);
    }
};
} // namespace

TEST_F(ThreadSharedObjectTest, TheLastReleaseOnAnyThreadSeesEveryHoldersWrites)
{
    SharedWork* work = KavelNew<SharedWork>(kMemDefault);
    for (int i = 0; i < kHolders; ++i)
        work->AddRef();
    std::vector<std::thread> threads;
    for (int i = 0; i < kHolders; ++i)
    {
        threads.emplace_back(
            [work, i]
            {
                work->slots[i] = i + 1;
                work->ReleaseWithLabel(kMemDefault);
            });
    }
    work->ReleaseWithLabel(kMemDefault); // the creator's reference
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(g_SumSeenByDestructor.load(), kHolders * (kHolders + 1) / 2);
}
