/*
 * These tests drive one compiled animator controller through its life: created empty, read from
 * bytes built by the data tool, awakened, cleaned up and destroyed. A read fills in the constant,
 * the names and the clip list, while the clip-set bindings and the links to clips appear only once
 * AwakeAfterLoad runs, so most tests follow the order write, read, awake, check. Notifications are
 * checked through the users attached to a controller: deliveries made during setup are dropped
 * with Take(), then the event is triggered and the receivers' names are compared. The last test
 * feeds deliberately damaged data through three kinds of read.
 */
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Animation/Tests/ClipTestSupport.h"
#include "Runtime/Animation/Tests/ControllerTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

#include <gtest/gtest.h>

using namespace animation_test;
namespace ad = tools::animation;

namespace
{
class AnimatorControllerTest : public ClipTest
{
protected:
    static AnimatorController* NewController(const char* name = "Controller") { return NewTestController(name); }
    // The user link is a member of the component, so the tests reach it through `users` and
    // recognise its owner later by the game object's name.
    MotionUser* NewUser(const char* name)
    {
        GameObject* go = MakeGameObject(name, {MotionUser::kClassID});
        return static_cast<MotionUser*>(go->QueryComponentExactClassID(MotionUser::kClassID));
    }
    // A controller read from the data tool's bytes through the plain read.
    static AnimatorController* ReadNewController(const ad::ControllerData& data)
    {
        // The controller takes the name stored in the data. It is not awakened here: callers that
        // need bindings or clip links must call AwakeAfterLoad themselves.
        AnimatorController* c = NewController(data.name.c_str());
        // The writer and the reader get the same flag value; the damaged-data test uses true for
        // both as its second kind of read.
        ReadStreamObject(*c, ad::WriteAnimatorController(data, false).data, false);
        return c;
    }
};

// Sorted because the order in which users are told is not part of what the tests check. Duplicates
// are kept, so a user told twice gives "A", "A", "B" and fails the comparison.
std::vector<std::string> Receivers(const std::vector<Delivery>& deliveries)
{
    std::vector<std::string> names;
    for (const Delivery& d : deliveries)
        names.push_back(d.gameObject);
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

TEST_F(AnimatorControllerTest, RegisteredAbstractBaseAndConcreteController)
{
    // The base class is registered, yet producing it yields null; only the derived controller can
    // be instantiated.
    EXPECT_EQ(Object::Produce(RuntimeAnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    const ClassType* type = Object::GetClassType(AnimatorController::kClassID);
    ASSERT_NE(type, nullptr);
    ASSERT_NE(Object::GetClassType(RuntimeAnimatorController::kClassID), nullptr);
    EXPECT_TRUE(Object::IsDerivedFromClassID(AnimatorController::kClassID, RuntimeAnimatorController::kClassID));
    EXPECT_TRUE(Object::IsDerivedFromClassID(RuntimeAnimatorController::kClassID, NamedObject::kClassID));
}

TEST_F(AnimatorControllerTest, DestroyingAControllerNotifiesEachUserOnceAndEmptiesBothSides)
{
    AnimatorController* controller = NewController();
    MotionUser* a = NewUser("A");
    MotionUser* b = NewUser("B");
    controller->GetUsers().AddUser(a->users);
    controller->GetUsers().AddUser(b->users);
    // Attaching users may already have delivered messages. Emptying the record here makes the next
    // Take count only what the destruction causes.
    Take();
    DestroySingleObject(controller);
    EXPECT_EQ(Receivers(Take("OnDidModifyAnimatorController")), (std::vector<std::string>{"A", "B"}));
    // The link is held on both sides. A user that still counted the destroyed controller would be
    // left with a stale entry.
    EXPECT_EQ(a->users.GetCount(), 0);
    EXPECT_EQ(b->users.GetCount(), 0);
}

TEST_F(AnimatorControllerTest, ClipDependenciesSkipMissingClipsAndRebuildWithoutDuplicates)
{
    AnimationClip* walk = NewClip("Walk");
    AnimationClip* run = NewClip("Run");
    ad::ControllerData data;
    // No clip was made for 987654, so three entries give two dependencies.
    data.clips = {{walk->GetInstanceID(), 0}, {987654, 0}, {run->GetInstanceID(), 0}};
    AnimatorController* controller = ReadNewController(data);
    controller->RebuildClipDependencies();
    EXPECT_EQ(controller->GetClipDependencies().GetCount(), 2);
    // A rebuild replaces the links rather than adding to them: the count stays 2 instead of
    // growing to 4, and each clip still lists one user.
    controller->RebuildClipDependencies();
    EXPECT_EQ(controller->GetClipDependencies().GetCount(), 2);
    EXPECT_EQ(walk->GetUserList().GetCount(), 1);
    EXPECT_EQ(run->GetUserList().GetCount(), 1);
    // Destroying the controller must also take it out of the clips' user lists, as the clips live
    // on.
    DestroySingleObject(controller);
    EXPECT_EQ(walk->GetUserList().GetCount(), 0);
}

TEST_F(AnimatorControllerTest, NewControllerHasNothing)
{
    AnimatorController* controller = NewController();
    EXPECT_EQ(controller->GetControllerConstant(true), nullptr);
    EXPECT_EQ(controller->GetClipSetBindings(), nullptr);
    // An empty name table answers an empty string for any id, including 0 and the largest one.
    for (uint32_t id : {0u, 1u, 0xFFFFFFFFu})
        EXPECT_EQ(controller->LookupName(id), "");
    EXPECT_TRUE(controller->GetMultiThreadedStateMachine());
    EXPECT_TRUE(controller->GetAnimationClips().empty());
    EXPECT_TRUE(controller->GetStateMachineBehaviours().empty());
    EXPECT_TRUE(controller->GetStateMachineBehaviourVectorDescription().m_StateMachineBehaviourRanges.pairs.empty());
    // Awakening without a compiled constant is allowed and builds no bindings.
    controller->AwakeAfterLoad(0);
    EXPECT_EQ(controller->GetClipSetBindings(), nullptr);
}

TEST_F(AnimatorControllerTest, AwakeBuildsTheBindingsOnceFromTheControllersBlob)
{
    AnimationClip* walk = NewClip("Walk");
    ad::ControllerData data = SmallControllerData({walk->GetInstanceID(), 424242});
    // Id 55 appears twice and the first entry wins, so LookupName(55) gives "Speed" and "Ignored"
    // is never returned.
    data.tos = {{55, "Speed"}, {56, "Jump"}, {55, "Ignored"}};
    AnimatorController* controller = ReadNewController(data);
    ASSERT_NE(controller->GetControllerConstant(), nullptr);
    EXPECT_EQ(controller->LookupName(55), "Speed");
    EXPECT_EQ(controller->LookupName(56), "Jump");
    EXPECT_EQ(controller->LookupName(57), "");
    controller->AwakeAfterLoad(0);
    const ClipSetBindings* bindings = controller->GetClipSetBindings();
    ASSERT_NE(bindings, nullptr);
    // The bindings are placed in the controller's own allocator next to the constant, so they must
    // not be freed separately and do not outlive that allocator's memory.
    EXPECT_TRUE(controller->GetFields().m_Allocator.Holds(bindings, sizeof(ClipSetBindings)));
    // A second awake must keep the same bindings object, since pointers to it may already be held.
    // The dependency count also stays 1: walk exists, 424242 does not.
    controller->AwakeAfterLoad(0);
    EXPECT_EQ(controller->GetClipSetBindings(), bindings);
    EXPECT_EQ(controller->GetClipDependencies().GetCount(), 1);
}

TEST_F(AnimatorControllerTest, CleanupNotifiesUsersAndLeavesAnEmptyMultiThreadedController)
{
    ad::ControllerData data = SmallControllerData({});
    // Set to false so that the return to the default, true, can be seen after the cleanup.
    data.multiThreadedStateMachine = false;
    AnimatorController* controller = ReadNewController(data);
    ASSERT_FALSE(controller->GetMultiThreadedStateMachine());
    MotionUser* a = NewUser("A");
    MotionUser* b = NewUser("B");
    controller->GetUsers().AddUser(a->users);
    controller->GetUsers().AddUser(b->users);
    Take();
    // Called directly so that the emptied controller can still be inspected; the object itself is
    // destroyed at the end of the test.
    controller->CleanupBeforeDestroy();
    EXPECT_EQ(Receivers(Take("OnDidModifyAnimatorController")), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(controller->GetMultiThreadedStateMachine());
    EXPECT_EQ(controller->GetControllerConstant(), nullptr);
    EXPECT_EQ(controller->GetFields().m_Allocator.GetHead(), nullptr);
    // With the constant gone, a later awake has nothing to build from and must leave the bindings
    // null.
    controller->AwakeAfterLoad(0);
    EXPECT_EQ(controller->GetClipSetBindings(), nullptr);
    DestroySingleObject(controller);
}

TEST_F(AnimatorControllerTest, ClipChangesReachTheUsersOfEveryDependentController)
{
    AnimationClip* walk = NewClip("Walk");
    AnimatorController* first = ReadNewController(SmallControllerData({walk->GetInstanceID()}));
    AnimatorController* second = ReadNewController(SmallControllerData({walk->GetInstanceID()}));
    // Awakening links each controller to the clip. Without it the clip would have no users and a
    // change to it would reach nobody.
    first->AwakeAfterLoad(0);
    second->AwakeAfterLoad(0);
    MotionUser* a = NewUser("A");
    MotionUser* b = NewUser("B");
    first->GetUsers().AddUser(a->users);
    second->GetUsers().AddUser(b->users);
    Take();
    // The change travels two steps: from the clip to both controllers, then from each controller
    // to its own user.
    walk->SetName("Stroll");
    EXPECT_EQ(Receivers(Take("OnDidModifyAnimatorController")), (std::vector<std::string>{"A", "B"}));
    // Destruction sends the same message once more and also removes the clip from the controllers'
    // dependencies.
    DestroySingleObject(walk);
    EXPECT_EQ(Receivers(Take("OnDidModifyAnimatorController")), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(first->GetClipDependencies().GetCount(), 0);
}

TEST_F(AnimatorControllerTest, BehavioursOfAStateAreFoundByStateAndLayer)
{
    ad::ControllerData data = SmallControllerData({});
    // Each range reads state, layer, first position and count. State 200 on layer 0 takes two
    // entries from position 1 of the index list, 1 and 7. Layer -1 is matched like any other value
    // and is no wildcard: asking for layer 1 finds nothing.
    data.behaviourRanges = {{200, -1, 0, 1}, {200, 0, 1, 2}};
    data.behaviourIndices = {0, 1, 7};
    data.behaviours = {{21, 0}, {22, 0}};
    AnimatorController* controller = ReadNewController(data);
    const auto& description = controller->GetStateMachineBehaviourVectorDescription();
    const size_t count = controller->GetStateMachineBehaviours().size();
    struct Case
    {
        uint32_t state;
        int32_t layer;
        std::vector<uint32_t> expected;
    };
    // Index 7 lies beyond the list of two behaviours: skipped.
    for (const Case& c : {Case{200, -1, {0}}, Case{200, 0, {1}}, Case{200, 1, {}}, Case{201, 0, {}}})
        EXPECT_EQ(kinetra::FindStateBehaviourIndices(description, c.state, c.layer, count), c.expected)
            << c.state << " " << c.layer;
}

TEST_F(AnimatorControllerTest, CopyOfTheClipListKeepsItsLabel)
{
    AnimatorController* controller = NewController();
    // Before any read the copy carries the general array label; after one it carries the label of
    // the controller's own clip list.
    EXPECT_EQ(controller->CopyAnimationClips().get_memory_label(), kMemDynamicArray);
    ad::ControllerData data;
    data.clips = {{5, 0}, {6, 0}};
    ReadStreamObject(*controller, ad::WriteAnimatorController(data).data, false);
    const dynamic_array<PPtr<AnimationClip>> copy = controller->CopyAnimationClips();
    EXPECT_EQ(copy.get_memory_label(), controller->GetClipListLabel());
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[1].GetInstanceID(), 6);
}

TEST_F(AnimatorControllerTest, ADamagedConstantIsDroppedAfterEveryReadKind)
{
    struct Case
    {
        const char* what;
        void (*damage)(ad::ControllerData&);
        bool valid;
    };
    // `valid` tells whether the constant survives the read. Not every odd value is refused: a
    // layer with state machine index 5 and a blend tree index of -1 are accepted. Indices past the
    // end are refused, such as leaf clip 2 when the list holds only clips 0 and 1.
    const Case cases[] = {
        {"untouched", [](ad::ControllerData&) {}, true},
        {"layer naming no state machine", [](ad::ControllerData& c) { c.layers[0].stateMachineIndex = 5; }, true},
        {"negative blend tree index", [](ad::ControllerData& c) { c.stateMachines[0].states[0].blendTreeIndices = {-1}; },
         true},
        {"default values left out", [](ad::ControllerData& c) { c.omit.insert("m_DefaultValues"); }, true},
        {"default state", [](ad::ControllerData& c) { c.stateMachines[0].defaultState = 2; }, false},
        {"state destination",
         [](ad::ControllerData& c) { c.stateMachines[0].states[0].transitions[0].destination = 2; }, false},
        {"selector destination",
         [](ad::ControllerData& c) { c.stateMachines[0].states[1].transitions[0].destination = 30001; }, false},
        {"selector transition destination",
         [](ad::ControllerData& c) { c.stateMachines[0].selectors[0].transitions[0].destination = 7; }, false},
        {"any-state destination",
         [](ad::ControllerData& c) {
             ad::Transition t;
             t.destination = 9;
             c.stateMachines[0].anyStateTransitions = {t};
         },
         false},
        {"blend tree index", [](ad::ControllerData& c) { c.stateMachines[0].states[0].blendTreeIndices = {1}; }, false},
        {"child index",
         [](ad::ControllerData& c) { c.stateMachines[0].states[1].blendTrees[0].nodes[0].childIndices = {1, 3}; },
         false},
        {"leaf clip", [](ad::ControllerData& c) { c.stateMachines[0].states[0].blendTrees[0].nodes[0].clipID = 2; },
         false},
        {"clip on an inner node",
         [](ad::ControllerData& c) { c.stateMachines[0].states[1].blendTrees[0].nodes[0].clipID = 0; }, false},
        {"float value index", [](ad::ControllerData& c) { c.values[0].index = 1; }, false},
        {"trigger value index", [](ad::ControllerData& c) { c.values[1].index = 1; }, false},
    };
    for (const Case& c : cases)
        for (int kind = 0; kind < 3; ++kind)
        {
            // Built anew for each run, because the damage changes it in place.
            ad::ControllerData data = SmallControllerData({11, 12});
            c.damage(data);
            // Only the converting read finds its way around a missing field.
            if (!data.omit.empty() && kind != 2)
                continue;
            AnimatorController* controller = NewController("Small");
            // A fresh capture per run, so the expected count of one message covers this read
            // alone.
            LogCapture log;
            const tools::BuiltObject stored = ad::WriteAnimatorController(data, kind == 1);
            if (kind == 2)
                ReadAgainstStoredTree(
                    stored, 0, [&](ConvertingBinaryReader& reader) { controller->TransferReadConverting(reader); },
                    kMemAnimation);
            else
                ReadStreamObject(*controller, stored.data, kind == 1);
            EXPECT_EQ(controller->GetControllerConstant() != nullptr, c.valid) << c.what << " kind " << kind;
            EXPECT_EQ(log.Count("The animator controller 'Small' holds a damaged compiled controller"), c.valid ? 0 : 1)
                << c.what << " kind " << kind;
            // Awakening after a dropped constant must be harmless and build nothing.
            controller->AwakeAfterLoad(0);
            EXPECT_EQ(controller->GetClipSetBindings() != nullptr, c.valid) << c.what;
            DestroySingleObject(controller);
        }
}
