/*
 * Checks the life of a weak pointer's shared record through a small owner and reference pair. The
 * owner creates the record and holds one reference; each ChannelRef adds another, and whoever
 * releases last frees it. The owner's destructor nulls the target first, so surviving references
 * read null instead of a dead pointer. A global count of destroyed records shows when the free
 * happens.
 */
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/WeakPtrSharedData.h"

#include <gtest/gtest.h>

namespace
{
int g_RecordsDestroyed = 0;

class Channel;

// What an owner type derives: the record keeps the target pointer.
class ChannelSharedData : public WeakPtrSharedData
{
public:
    ChannelSharedData(MemLabelId label, Channel* target) : WeakPtrSharedData(label), m_Target(target) {}
    ~ChannelSharedData() override { ++g_RecordsDestroyed; }
    void* GetTarget() const override { return m_Target; }
    void ClearTarget() { m_Target = nullptr; }

private:
    Channel* m_Target;
};

// The owner makes the record at construction and clears it when it goes away.
class Channel
{
public:
    Channel() : m_Shared(KavelNew<ChannelSharedData>(kMemAudio, kMemAudio, this)) {}
    ~Channel()
    {
        // The target must be cleared before the release: if no ChannelRef is left, the release
        // destroys the record, and m_Shared may not be touched after it.
        m_Shared->ClearTarget();
        m_Shared->ReleaseWithLabel(m_Shared->GetMemLabel());
    }
    ChannelSharedData* GetSharedData() const { return m_Shared; }

private:
    ChannelSharedData* m_Shared;
};

// A weak reference as its users build one: a reference on the record.
class ChannelRef
{
public:
    explicit ChannelRef(const Channel& channel) : m_Shared(channel.GetSharedData()) { m_Shared->AddRef(); }
    ChannelRef(const ChannelRef& other) : m_Shared(other.m_Shared) { m_Shared->AddRef(); }
    ChannelRef& operator=(const ChannelRef&) = delete;
    // The label is an argument, so it is read from the record before the release that may destroy
    // it.
    ~ChannelRef() { m_Shared->ReleaseWithLabel(m_Shared->GetMemLabel()); }
    Channel* Get() const { return static_cast<Channel*>(m_Shared->GetTarget()); }

private:
    WeakPtrSharedData* m_Shared;
};

class WeakPtrSharedDataTest : public testing::Test
{
protected:
    void SetUp() override { g_RecordsDestroyed = 0; }
};
} // namespace

TEST_F(WeakPtrSharedDataTest, ReferencesReadTheTargetThenNullAndTheLastOneFreesTheRecord)
{
    Channel* channel = KavelNew<Channel>(kMemAudio);
    EXPECT_EQ(channel->GetSharedData()->GetMemLabel(), kMemAudio);
    EXPECT_EQ(channel->GetSharedData()->GetRefCount(), 1);
    {
        ChannelRef first(*channel);
        ChannelRef second(first);
        EXPECT_EQ(first.Get(), channel);
        EXPECT_EQ(second.Get(), channel);
        EXPECT_EQ(channel->GetSharedData()->GetRefCount(), 3);

        // The owner, first and second make 3 references; deleting the owner leaves 2, so the
        // record stays readable.
        KavelDelete(channel, kMemAudio);
        EXPECT_EQ(first.Get(), nullptr);
        EXPECT_EQ(second.Get(), nullptr);
        EXPECT_EQ(g_RecordsDestroyed, 0);
    }
    EXPECT_EQ(g_RecordsDestroyed, 1);
}

TEST_F(WeakPtrSharedDataTest, OwnerFreesTheRecordWhenNoReferenceRemains)
{
    Channel* channel = KavelNew<Channel>(kMemAudio);
    {
        ChannelRef ref(*channel);
    }
    EXPECT_EQ(g_RecordsDestroyed, 0);
    KavelDelete(channel, kMemAudio);
    EXPECT_EQ(g_RecordsDestroyed, 1);
}

TEST_F(WeakPtrSharedDataTest, ReleaseAndDeleteUsesTheDeletingDestructor)
{
    ChannelSharedData* record = new ChannelSharedData(kMemNewDelete, nullptr);
    // The record starts with a single reference, so this one release is its last.
    ThreadSharedObject::ReleaseAndDelete(record);
    EXPECT_EQ(g_RecordsDestroyed, 1);
}
