/*
 * Checks how behaviours join, leave and run in the manager lists that drive Update and
 * FixedUpdate. A test behaviour writes what happens to it into one shared list of strings, and the
 * list tests compare that record with the exact sequence they expect. The fixture gives each
 * behaviour a game object of its own, so activating the object or enabling the behaviour drives
 * registration, and calling a manager's Update runs one pass. Hooks change the lists from inside a
 * running pass, where order and membership are hardest to keep. The last test covers the stored
 * form of the enabled flag instead.
 */
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// One record shared by all behaviours, so calls from different objects keep their relative order.
// It is built on first use and outlives each test, which is why SetUp empties it.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// A behaviour that joins the Update and FixedUpdate lists under its execution
// order and records its registration and its updates; a hook may run in them.
class ListedBehaviour : public Behaviour
{
public:
    using Super = Behaviour;
    static constexpr int32_t kClassID = 252;
    static inline ClassType s_ClassType;

    ListedBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    // Leaving the lists has to happen at this level: once the base destructor runs, the override
    // and both nodes are already gone. A behaviour that has left before adds nothing to the record
    // here.
    ~ListedBehaviour() override { UnregisterFromManager(); }
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        // The base type is passed as parent below, so it is registered first, but only if no one
        // has done so yet. That way the two classes may be registered in either order.
        if (Object::GetClassType(Behaviour::kClassID) == nullptr)
            Behaviour::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Behaviour::s_ClassType, "ListedBehaviour",
                                  static_cast<int32_t>(sizeof(ListedBehaviour)),
                                  &ConstructObjectOfClass<ListedBehaviour>, false);
    }

    void Update() override { Ran("Update"); }
    void FixedUpdate() override { Ran("FixedUpdate"); }

    std::string label;
    int32_t executionOrder = 0;
    // Called with "Update" or "FixedUpdate", so a hook that is set runs in passes of both kinds. A
    // direct update does not go through it.
    std::function<void(const std::string&)> hook;
    // Made by the Update passes in place of Update when set.
    BehaviourDirectUpdate direct;

    // Sets the call in two places: the field is what a later registration hands over, the node is
    // what a behaviour already in the list runs from. With only the node set, the next disable and
    // enable would bring back the old call.
    void SetDirect(const BehaviourDirectUpdate& call)
    {
        direct = call;
        m_UpdateNode.SetDirectUpdate(call);
    }
    // A direct update that records its text; one whose text starts with '!'
    // reports a failure, which records the text and the failure context.
    static BehaviourDirectUpdate RecordingDirect(const char* text, intptr_t failureContext = 0)
    {
        // The text pointer is kept, not copied, so it must outlive the behaviour's registration;
        // string literals do. A non-null return is the failure, here the text itself, which is
        // then handed to the failed callback. With "!b second" and 7 the record gets "!b second"
        // and then "!b second failed 7".
        BehaviourDirectUpdate call;
        call.function = [](const void* context, void*) -> void*
        {
            Calls().push_back(static_cast<const char*>(context));
            return *static_cast<const char*>(context) == '!' ? const_cast<void*>(context) : nullptr;
        };
        call.context = text;
        call.failed = [](void* failure, intptr_t context)
        { Calls().push_back(std::string(static_cast<const char*>(failure)) + " failed " + std::to_string(context)); };
        call.failureContext = failureContext;
        return call;
    }

protected:
    void RegisterWithManager() override
    {
        Calls().push_back(label + " register");
        // The direct call goes to the Update list alone; the fixed list keeps calling the virtual
        // FixedUpdate.
        GetBehaviourManager().AddBehaviour(m_UpdateNode, executionOrder, direct);
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, executionOrder);
    }
    void UnregisterFromManager() override
    {
        // The two nodes are added and removed together, so the update node answers for both.
        // Testing it before the removal keeps a repeated call, such as the one from the
        // destructor, out of the record.
        if (m_UpdateNode.IsInList())
            Calls().push_back(label + " unregister");
        m_UpdateNode.RemoveFromList();
        m_FixedNode.RemoveFromList();
    }

private:
    // The record is written before the hook runs, so whatever the hook causes, even an exception,
    // comes after the behaviour's own line.
    void Ran(const std::string& what)
    {
        Calls().push_back(label + " " + what);
        if (hook)
            hook(what);
    }

    // A node holds a place in one list, so being in the Update and the fixed list at once takes
    // two of them.
    BehaviourListNode m_UpdateNode{this};
    BehaviourListNode m_FixedNode{this};
};

class BehaviourTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        Calls().clear();
        RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr,
                               &Behaviour::CleanupClass);
        RegisterClassCallbacks(ListedBehaviour::kClassID, &ListedBehaviour::RegisterClass, nullptr, nullptr, nullptr);
        GameObjectTest::SetUp();
    }

    // A behaviour on a game object of its own (active or not).
    ListedBehaviour* MakeBehaviour(const char* label, int32_t order = 0, bool active = true)
    {
        GameObject* gameObject = MakeGameObject(label, {}, active);
        auto* behaviour = static_cast<ListedBehaviour*>(Object::Produce(ListedBehaviour::kClassID, 0, kMemBaseObject));
        // Label and order must be set before the component is added: on an active object adding it
        // registers at once, and registration reads both. On an inactive object nothing is
        // registered until Activate, which leaves a test time to set more, such as a direct
        // update.
        behaviour->label = label;
        behaviour->executionOrder = order;
        gameObject->AddComponentInternal(behaviour);
        return behaviour;
    }

    // Returns the record and empties it, so each check sees just the calls since the last one.
    // Called without using the result, it drops the registrations made by set-up.
    static std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls = Calls();
        Calls().clear();
        return calls;
    }
};

TEST_F(BehaviourTest, RegisteredExactlyWhileActiveAndEnabled)
{
    ListedBehaviour* b = MakeBehaviour("b");
    GameObject& go = b->GetGameObject();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"b register"});

    struct Step
    {
        const char* what;
        std::function<void()> run;
        bool enabled;
        bool activeAndEnabled;
        std::vector<std::string> calls;
    };
    // Each step starts from the state the one before it left, so the order of the rows matters.
    // GetEnabled follows the behaviour's own flag alone; being registered needs the game object
    // active as well. An empty list of calls is a check too: enabling twice must not register
    // twice.
    const Step steps[] = {
        {"enable again", [&] { b->SetEnabled(true); }, true, true, {}},
        {"disable", [&] { b->SetEnabled(false); }, false, false, {"b unregister"}},
        {"deactivate while disabled", [&] { go.Deactivate(kNormalDeactivate); }, false, false, {}},
        {"enable while inactive", [&] { b->SetEnabled(true); }, true, false, {}},
        {"activate", [&] { go.Activate(); }, true, true, {"b register"}},
        {"deactivate", [&] { go.Deactivate(kNormalDeactivate); }, true, false, {"b unregister"}},
        {"disable while inactive", [&] { b->SetEnabled(false); }, false, false, {}},
        {"activate while disabled", [&] { go.Activate(); }, false, false, {}},
    };
    for (const Step& step : steps)
    {
        step.run();
        EXPECT_EQ(b->GetEnabled(), step.enabled) << step.what;
        EXPECT_EQ(b->IsActiveAndEnabled(), step.activeAndEnabled) << step.what;
        EXPECT_EQ(TakeCalls(), step.calls) << step.what;
    }
}

TEST_F(BehaviourTest, PassesRunByExecutionOrderThenByArrival)
{
    // Made out of order on purpose: -100 and 0 have to overtake 50, while the two with order 0
    // must stay in the order they were made.
    MakeBehaviour("late", 50);
    MakeBehaviour("first", -100);
    MakeBehaviour("default", 0);
    MakeBehaviour("default2", 0);
    TakeCalls();

    GetBehaviourManager().Update();
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"first Update", "default Update", "default2 Update", "late Update"}));
    // The late list is empty; the fixed one runs the same order.
    GetLateBehaviourManager().Update();
    // RegisterWithManager joins neither of these two managers, so their passes must not reach the
    // behaviours.
    GetUpdateManager().Update();
    EXPECT_TRUE(TakeCalls().empty());
    GetFixedBehaviourManager().Update();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"first FixedUpdate", "default FixedUpdate", "default2 FixedUpdate",
                                                     "late FixedUpdate"}));
}

TEST_F(BehaviourTest, ChangesDuringAPassTakeEffectAsTheListsPromise)
{
    ListedBehaviour* a = MakeBehaviour("a");
    ListedBehaviour* b = MakeBehaviour("b");
    ListedBehaviour* c = MakeBehaviour("c");
    ListedBehaviour* d = MakeBehaviour("d");
    TakeCalls();

    // a switches b off and on again: b leaves this pass and queues behind the
    // others. c takes itself out; d goes on.
    a->hook = [&](const std::string&)
    {
        b->SetEnabled(false);
        b->SetEnabled(true);
    };
    c->hook = [&](const std::string&) { c->SetEnabled(false); };
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"a Update", "b unregister", "b register", "c Update",
                                                     "c unregister", "d Update"}));

    // Without this, a would send b to the back again in the second pass. The list now holds a, d,
    // b: c is out, and b kept the place it got by coming back.
    a->hook = nullptr;
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"a Update", "d Update", "b Update"}));
    (void)d;
}

TEST_F(BehaviourTest, ABehaviourLeavingWithTheOneAfterItEndsNeitherTurn)
{
    ListedBehaviour* a = MakeBehaviour("a");
    ListedBehaviour* b = MakeBehaviour("b");
    ListedBehaviour* c = MakeBehaviour("c");
    MakeBehaviour("d");
    TakeCalls();
    // b takes out both itself and c, the behaviour that would run next. A pass that had noted c,
    // or still went on from b, would lose its way; d must run all the same, and the second pass
    // must find just a and d.
    b->hook = [&](const std::string&)
    {
        b->SetEnabled(false);
        c->SetEnabled(false);
    };
    GetBehaviourManager().Update();
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"a Update", "b Update", "b unregister", "c unregister", "d Update",
                                                     "a Update", "d Update"}));
    (void)a;
}

TEST_F(BehaviourTest, APassRunFromAnUpdateCoversOnlyWhatTheRunningPassHasPassed)
{
    ListedBehaviour* a = MakeBehaviour("a");
    ListedBehaviour* b = MakeBehaviour("b");
    MakeBehaviour("c");
    ListedBehaviour* late = MakeBehaviour("late", 0, false);
    TakeCalls();
    // b brings in a newcomer and runs the pass again from inside its update:
    // the inner pass takes the newcomer in behind b and stops where the outer
    // pass stands; the outer pass then goes on with c.
    b->hook = [&](const std::string&)
    {
        b->hook = nullptr;
        late->GetGameObject().Activate();
        GetBehaviourManager().Update();
    };
    GetBehaviourManager().Update();
    // The outer pass gives the first "a" and "b", the inner one the second "a" and "b" and then
    // "late", and the outer one ends with "c". No behaviour runs twice in the same pass.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"a Update", "b Update", "late register", "a Update", "b Update",
                                                     "late Update", "c Update"}));
    // The newcomer keeps its place right behind b, ahead of c, although c was listed long before
    // it.
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"a Update", "b Update", "late Update", "c Update"}));

    // Taken in during a pass by a direct call, a newcomer waits for the next one.
    ListedBehaviour* later = MakeBehaviour("later", 0, false);
    TakeCalls();
    a->hook = [&](const std::string&)
    {
        a->hook = nullptr;
        later->GetGameObject().Activate();
        GetBehaviourManager().IntegratePendingLists();
    };
    GetBehaviourManager().Update();
    GetBehaviourManager().Update();
    // The direct call puts "later" right behind a, where the pass already stands, yet the first
    // pass goes on with b. The second pass runs it between a and b.
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"a Update", "later register", "b Update", "late Update", "c Update", "a Update",
                                        "later Update", "b Update", "late Update", "c Update"}));
}

TEST_F(BehaviourTest, AnUpdateLeavingByAnExceptionKeepsTheListWhole)
{
    ListedBehaviour* a = MakeBehaviour("a");
    ListedBehaviour* b = MakeBehaviour("b");
    MakeBehaviour("c");
    TakeCalls();
    a->hook = [&](const std::string&)
    {
        a->hook = nullptr;
        throw std::runtime_error("update failed");
    };
    EXPECT_THROW(GetBehaviourManager().Update(), std::runtime_error);
    // Taking b out after the failed pass shows that its node can still be unlinked, and the next
    // pass starts again from a. The first pass recorded a alone, since the exception ended it
    // before b.
    b->SetEnabled(false);
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"a Update", "b unregister", "a Update", "c Update"}));
}

TEST_F(BehaviourTest, ABehaviourAddedDuringAFixedPassRunsInTheNextStep)
{
    ListedBehaviour* a = MakeBehaviour("a");
    ListedBehaviour* late = MakeBehaviour("late", 0, false);
    TakeCalls();
    // Activating puts "late" in both lists, but just fixed passes are run here, so no Update
    // appears in the record.
    a->hook = [&](const std::string&) { late->GetGameObject().Activate(); };
    GetFixedBehaviourManager().Update();
    a->hook = nullptr;
    GetFixedBehaviourManager().Update();
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"a FixedUpdate", "late register", "a FixedUpdate", "late FixedUpdate"}));
}

TEST_F(BehaviourTest, DestroyedBehavioursLeaveTheirLists)
{
    ListedBehaviour* a = MakeBehaviour("a");
    ListedBehaviour* b = MakeBehaviour("b");
    TakeCalls();
    a->hook = [&](const std::string&)
    {
        GameObject& owner = b->GetGameObject();
        // The component is taken out of its game object first, so the owner holds no pointer to it
        // once it is destroyed. Whichever of the two steps takes b out of the lists, the record
        // shows it once.
        owner.RemoveComponentAtIndex(owner.GetComponentIndex(b));
        DestroySingleObject(b);
    };
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"a Update", "b unregister"}));
}

TEST_F(BehaviourTest, ManyLeavingAndReturningBehavioursKeepTheirOrder)
{
    // Enough behaviours leave for the list to be closed up after a pass;
    // those left, and those coming back, still run in the promised order
    // and can still leave one by one.
    std::vector<ListedBehaviour*> all;
    for (int i = 0; i < 24; ++i)
        all.push_back(MakeBehaviour(std::to_string(i).c_str()));
    GetBehaviourManager().Update();
    // Of 24 behaviours, 16 leave, and the 8 whose number divides by three stay.
    for (int i = 0; i < 24; ++i)
        if (i % 3 != 0)
            all[static_cast<size_t>(i)]->SetEnabled(false);
    TakeCalls();
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"0 Update", "3 Update", "6 Update", "9 Update", "12 Update",
                                                     "15 Update", "18 Update", "21 Update"}));
    // 4 comes back before 1, so it runs before 1, although 1 was made first. 9, 21 and 0 leave the
    // front, middle and end of what is left, which gives 3, 6, 12, 15, 18, 4, 1.
    all[4]->SetEnabled(true);
    all[9]->SetEnabled(false);
    all[1]->SetEnabled(true);
    all[21]->SetEnabled(false);
    all[0]->SetEnabled(false);
    TakeCalls();
    GetBehaviourManager().Update();
    // The second pass must repeat the first: whatever is tidied up in between may not change the
    // order.
    GetBehaviourManager().Update();
    const std::vector<std::string> pass = {"3 Update",  "6 Update", "12 Update", "15 Update",
                                           "18 Update", "4 Update", "1 Update"};
    std::vector<std::string> twice = pass;
    twice.insert(twice.end(), pass.begin(), pass.end());
    EXPECT_EQ(TakeCalls(), twice);
}

TEST_F(BehaviourTest, ADirectUpdateIsMadeInPlaceOfTheVirtualOne)
{
    ListedBehaviour* a = MakeBehaviour("a");
    ListedBehaviour* b = MakeBehaviour("b", 0, false);
    // Set while the object is inactive, so the call reaches the manager through registration.
    // SetDirect, used further down, covers a behaviour already listed.
    b->direct = ListedBehaviour::RecordingDirect("b first");
    b->GetGameObject().Activate();
    MakeBehaviour("c");
    TakeCalls();
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"a Update", "b first", "c Update"}));
    // Replaced while listed (a failure is reported with its context), and
    // dropped again: the virtual update returns.
    b->SetDirect(ListedBehaviour::RecordingDirect("!b second", 7));
    a->SetDirect(ListedBehaviour::RecordingDirect("a third"));
    GetBehaviourManager().Update();
    b->SetDirect({});
    GetBehaviourManager().Update();
    GetFixedBehaviourManager().Update();
    // A reported failure does not end the pass, as c still runs after b. In the fixed pass a is
    // called through its virtual function, although its direct update is still set.
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"a third", "!b second", "!b second failed 7", "c Update", "a third", "b Update",
                                        "c Update", "a FixedUpdate", "b FixedUpdate", "c FixedUpdate"}));
}

TEST_F(BehaviourTest, TheEnabledFlagIsOneAlignedByte)
{
    ListedBehaviour* b = MakeBehaviour("b");
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*b);
    TypeTreeIterator root = tree->Root();
    EXPECT_STREQ(root.Type(), "Behaviour");
    TypeTreeIterator enabled = FindChild(root, "m_Enabled");
    ASSERT_TRUE(enabled);
    EXPECT_STREQ(enabled.Type(), "UInt8");
    EXPECT_EQ(enabled->m_ByteSize, 1);
    EXPECT_EQ(enabled->m_MetaFlag, 0x101u | kMetaAlignAfter);

    // Stored as disabled, since a new behaviour starts out enabled and a read that did nothing
    // would otherwise go unnoticed.
    b->SetEnabled(false);
    for (uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianness)})
    {
        // The component's game-object reference (12 bytes) comes first.
        const StoredBytes stored = StoreObject(*b, flags);
        const Bytes bytes = stored.Bytes();
        ASSERT_EQ(bytes.size(), 16u);
        // One byte for the flag and three of padding bring 12 bytes to 16. A single byte has no
        // byte order, so the same four bytes are expected with and without the swap flag.
        EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.end()), (Bytes{0, 0, 0, 0}));
        ListedBehaviour* copy = MakeBehaviour("copy");
        EXPECT_EQ(ReadObject(*copy, stored, flags), 16u);
        EXPECT_FALSE(copy->GetEnabled());
        // Serves two checks: the enabled state must be stored as 1, and the converting read below
        // needs an enabled copy to turn off again.
        copy->SetEnabled(true);
        const Bytes enabledBytes = StoreObject(*copy, flags).Bytes();
        ASSERT_EQ(enabledBytes.size(), 16u);
        EXPECT_EQ(Bytes(enabledBytes.begin() + 12, enabledBytes.end()), (Bytes{1, 0, 0, 0}));
        ReadObjectConverting(*copy, *tree, stored, flags);
        EXPECT_FALSE(copy->GetEnabled());
    }
}
} // namespace
