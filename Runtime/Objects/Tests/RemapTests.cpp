/*
 * Tests two walks over object references: a remapping transfer that shows each reference to a
 * functor and can write the answer back, and a collector that gathers the objects reachable from a
 * root. Meta flags link the two subjects, since strong references carry a flag that plain and weak
 * ones lack.
 */
#include "Runtime/Objects/Tests/SerializationTestSupport.h"

#include <map>

namespace
{
using Remap = SerializationTest;

// Records what it is shown and answers from a table.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    // An ID missing from the table is returned unchanged, so writing back leaves such a reference
    // as it was.
    InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) override
    {
        seen.emplace_back(id, metaFlags);
        auto it = mapping.find(id);
        return it != mapping.end() ? it->second : id;
    }
    std::vector<std::pair<InstanceID, uint32_t>> seen;
    std::map<InstanceID, InstanceID> mapping;
};

TEST(RemapMetaFlags, PushOrsWithTheCurrentFlagsAndPopRestores)
{
    PointerRemapTransfer transfer(0, false);
    EXPECT_EQ(transfer.GetMetaFlags(), 0u);
    // Each push stores the current flags combined with the new ones: 0x40, then 0x40 | 0x1 = 0x41.
    // A pop returns to the earlier combination.
    transfer.PushMetaFlag(0x40);
    transfer.PushMetaFlag(0x1);
    EXPECT_EQ(transfer.GetMetaFlags(), 0x41u);
    transfer.PopMetaFlag();
    EXPECT_EQ(transfer.GetMetaFlags(), 0x40u);
    transfer.PopMetaFlag();
    transfer.PopMetaFlag(); // the bottom entry stays
    EXPECT_EQ(transfer.GetMetaFlags(), 0u);
}

TEST_F(Remap, VisitsEveryReferenceWithItsFlagsAndWritesBackWhenAsked)
{
    TestSerialized* object = static_cast<TestSerialized*>(Object::Produce(TestSerialized::kClassID));
    object->Fill(-100, -102);
    // The functor must see the same references in both modes; only the write-back pass may change
    // the object.
    for (bool writeBack : {false, true})
    {
        RecordingFunctor functor;
        // Null is mapped to itself, because null references are shown to the functor too.
        functor.mapping = {{-100, -500}, {-102, -502}, {0, 0}};
        PointerRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        object->TransferRemapPointers(transfer);
        // Point refs (no flags), the strong one, the weak one, the strong list.
        const std::vector<std::pair<InstanceID, uint32_t>> expected = {{-100, 0}, {0, 0},       {-100, 0x40},
                                                                       {-102, 0}, {-100, 0x40}, {0, 0x40}};
        EXPECT_EQ(functor.seen, expected) << writeBack;
        EXPECT_EQ(object->m_Strong.GetInstanceID(), writeBack ? -500 : -100);
        EXPECT_EQ(object->m_Weak.GetInstanceID(), writeBack ? -502 : -102);
        EXPECT_EQ(object->m_Points[0].ref.GetInstanceID(), writeBack ? -500 : -100);
        EXPECT_TRUE(object->m_StrongList[1].IsNull()); // null stays null
        // Puts the original IDs back after a pass that may have replaced them.
        object->Fill(-100, -102);
    }
}

TEST_F(Remap, TheCollectorFollowsStrongReferencesOnlyAndVisitsEachObjectOnce)
{
    auto make = [] { return static_cast<TestSerialized*>(Object::Produce(TestSerialized::kClassID)); };
    TestSerialized* root = make();
    TestSerialized* strong = make();
    TestSerialized* weak = make();
    TestSerialized* behindWeak = make();
    root->m_Strong = PPtr<Object>(strong->GetInstanceID());
    root->m_Weak = PPtr<Object>(weak->GetInstanceID());
    // This object is reachable only through the weak reference, so it must be missing from the
    // result along with the weak one.
    weak->m_Strong = PPtr<Object>(behindWeak->GetInstanceID());
    // A cycle back to the root and a reference to itself.
    strong->m_StrongList = {PPtr<Object>(root->GetInstanceID()), PPtr<Object>(strong->GetInstanceID())};
    // A reference to an id nobody has.
    strong->m_Strong = PPtr<Object>(-9998);

    std::set<InstanceID> ids;
    CollectReferencedObjects(*root, ids);
    // The cycle ends because an ID already in the set is not followed again. The unknown ID -9998
    // is not reported.
    EXPECT_EQ(ids, (std::set<InstanceID>{root->GetInstanceID(), strong->GetInstanceID()}));
}

TEST_F(Remap, ALongChainOfReferencesDoesNotDeepenTheStack)
{
    // Deep enough that one stack frame per link would overflow the stack.
    const int length = 60000;
    std::vector<TestSerialized*> chain;
    chain.reserve(length);
    for (int i = 0; i < length; ++i)
        chain.push_back(static_cast<TestSerialized*>(Object::Produce(TestSerialized::kClassID)));
    // Stops one short of the end, as the last object has nothing to link to.
    for (int i = 0; i + 1 < length; ++i)
        chain[static_cast<size_t>(i)]->m_Strong = PPtr<Object>(chain[static_cast<size_t>(i) + 1]->GetInstanceID());
    std::set<InstanceID> ids;
    CollectReferencedObjects(*chain[0], ids);
    // The count includes the starting object.
    EXPECT_EQ(ids.size(), static_cast<size_t>(length));
}
} // namespace
