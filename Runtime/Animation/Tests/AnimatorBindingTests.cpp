// The Animator's bindings, called through the names they are registered
// under with stand-in script wrappers (a header, then the engine object's
// pointer where the runtime keeps it), on a controller whose parameters and
// states are named by their hashes.

#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/Animation/Tests/AnimatorTestSupport.h"
#include "Runtime/Animation/Tests/BindingTestSupport.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace animator_script_bindings
{
using namespace animation_test;
namespace
{
// The bindings get this struct's address as a ScriptingObjectPtr, so the layout is a contract:
// native has to follow the header bytes directly. A member put before or between them would be
// read as the engine object.
struct StandInAnimatorWrapper
{
    char header[kScriptingObjectHeaderSize] = {};
    Object* native = nullptr;
};

using BoolOf = bool(ScriptingObjectPtr);
using IntOf = int32_t(ScriptingObjectPtr);
using StateInfoOf = AnimatorStateInfoRecord(ScriptingObjectPtr, int32_t);
using BoolOfLayer = bool(ScriptingObjectPtr, int32_t);
using CrossFadeOf = void(ScriptingObjectPtr, int32_t, float, int32_t, float);
using PlayOf = void(ScriptingObjectPtr, int32_t, int32_t, float);
using ObjectOf = ScriptingObjectPtr(ScriptingObjectPtr);
using HashOf = int32_t(ScriptingObjectPtr);
using SetBoolOf = void(ScriptingObjectPtr, ScriptingObjectPtr, bool);
using GetBoolOf = bool(ScriptingObjectPtr, ScriptingObjectPtr);
using TriggerOf = void(ScriptingObjectPtr, ScriptingObjectPtr);

// Looks a binding up by name and function type. The cast checks nothing by itself, so F has to be
// the very signature the binding was registered with. Except in the resolve and StringToHash
// tests, the result is called without a null check.
template <class F> F* AnimatorBinding(const char* member)
{
    // "get_layerCount" becomes "KavelEngine.Animator::get_layerCount". The string is a named local
    // because the lookup gets a pointer into it, which must stay valid during the call.
    const std::string name = std::string("KavelEngine.Animator::") + member;
    return reinterpret_cast<F*>(srt::ResolveInternalCallRaw(name.c_str(), &typeid(F)));
}

// The bindings pass hashes as int32_t, while the controller's ids are unsigned. The cast keeps the
// bits, so a hash of 0x80000000 or more turns negative; compare state records with this function
// and m_StateID with plain ZlibNameHash.
int32_t NameHash(const char* text)
{
    return static_cast<int32_t>(ZlibNameHash(text));
}

// Idle goes to Run on the "Jump" trigger; "Walking" is a bool, "Speed" a
// float; the states carry the hashes of their names and paths.
kinetra_test::MachineSpec NamedMachine()
{
    // Only the ids, the first transition's condition and the second state's blend tree are
    // replaced. The rest, such as the transition's timing, stays as WalkJumpMachine sets it, so a
    // change there reaches these tests too.
    kinetra_test::MachineSpec machine = WalkJumpMachine();
    machine.states[0].nameID = ZlibNameHash("Idle");
    machine.states[0].pathID = ZlibNameHash("Base.Idle");
    machine.states[0].fullPathID = ZlibNameHash("Base Layer.Idle");
    // This hash must equal the one NamedAnimator declares for the trigger; otherwise
    // SetTriggerString("Jump") would succeed and no state would change.
    machine.states[0].transitions[0].conditions = {{kinetra::kConditionIf, ZlibNameHash("Jump"), 0}};
    machine.states[1].nameID = ZlibNameHash("Run");
    machine.states[1].pathID = ZlibNameHash("Base.Run");
    machine.states[1].fullPathID = ZlibNameHash("Base Layer.Run");
    machine.states[1].trees = {kinetra_test::BlendTreeSpec{{kinetra_test::LeafSpec(1)}}};
    return machine;
}

class AnimatorScriptBindingTest : public AnimatorTest
{
protected:
    // The order matters: the base fixture comes first, and the script runtime has to be up before
    // the bindings are registered. If it does not start, the assertion leaves SetUp and gtest
    // skips the test body.
    void SetUp() override
    {
        AnimatorTest::SetUp();
        ASSERT_TRUE(StartScriptRuntime());
        RegisterAnimatorBindings();
    }

    // MakeController supplies the object and its clip, then its constant is replaced by one built
    // from the same machine with parameters named by hash. The swap and AwakeAfterLoad come before
    // MakeAnimator, so the Animator starts on the named parameters.
    Animator* NamedAnimator()
    {
        m_Controller = MakeController(1, NamedMachine(), HandClip());
        kinetra::AnimatorControllerFields& fields = m_Controller->GetFields();
        // Speed is declared as a float so that bool and trigger calls on it meet a wrong type.
        // Walking starts false, so a stray set to true would show.
        fields.m_Controller = kinetra_test::BuildMachineController({NamedMachine()},
                                                                   {{ZlibNameHash("Speed"), kinetra::kFloatType, 0.5f},
                                                                    {ZlibNameHash("Jump"), kinetra::kTriggerType, 0},
                                                                    {ZlibNameHash("Walking"), kinetra::kBoolType, 0}},
                                                                   fields.m_Allocator);
        m_Controller->AwakeAfterLoad(0);
        return MakeAnimator();
    }

    // Links both ways. The wrapper points to the object, which is how a binding finds its
    // receiver, and the object remembers the wrapper, which lets get_runtimeAnimatorController
    // hand back this same address.
    ScriptingObjectPtr WrapperOf(Object& object)
    {
        m_Wrappers.push_back(std::make_unique<StandInAnimatorWrapper>());
        m_Wrappers.back()->native = &object;
        const auto wrapper = reinterpret_cast<ScriptingObjectPtr>(m_Wrappers.back().get());
        object.SetManagedWrapper(wrapper);
        return wrapper;
    }
    ScriptingObjectPtr DeadWrapper()
    {
        m_Wrappers.push_back(std::make_unique<StandInAnimatorWrapper>());
        return reinterpret_cast<ScriptingObjectPtr>(m_Wrappers.back().get());
    }
    static ScriptingObjectPtr Text(const char* text)
    {
        return reinterpret_cast<ScriptingObjectPtr>(srt::StringNew(text));
    }
    // The Animator's next goto request (layer 0), as CrossFade and Play leave it.
    static const kinetra::GotoStateInfo& Goto(Animator* animator)
    {
        // A reference to the live input, not a copy. The tests read it right after CrossFade or
        // Play and before the next Frame, which carries the request out.
        return animator->GetOwnPlayable()->GetControllerInput()->m_GotoStateInfos[0];
    }

    // Held through unique_ptr so that growth of the vector does not move a wrapper whose address
    // was already given out as a ScriptingObjectPtr.
    std::vector<std::unique_ptr<StandInAnimatorWrapper>> m_Wrappers;
};

TEST_F(AnimatorScriptBindingTest, TheThirteenBindingsResolveByNameWithTheirFunctionTypes)
{
    EXPECT_NE(AnimatorBinding<BoolOf>("get_isInitialized"), nullptr);
    EXPECT_NE(AnimatorBinding<IntOf>("get_layerCount"), nullptr);
    EXPECT_NE(AnimatorBinding<StateInfoOf>("GetCurrentAnimatorStateInfo"), nullptr);
    EXPECT_NE(AnimatorBinding<StateInfoOf>("GetNextAnimatorStateInfo"), nullptr);
    EXPECT_NE(AnimatorBinding<BoolOfLayer>("IsInTransition"), nullptr);
    EXPECT_NE(AnimatorBinding<CrossFadeOf>("CrossFade"), nullptr);
    EXPECT_NE(AnimatorBinding<PlayOf>("Play"), nullptr);
    EXPECT_NE(AnimatorBinding<ObjectOf>("get_runtimeAnimatorController"), nullptr);
    // HashOf and IntOf are the same type, but the argument plays another role: here it is the text
    // to hash, for get_layerCount it is the receiver.
    EXPECT_NE(AnimatorBinding<HashOf>("StringToHash"), nullptr);
    EXPECT_NE(AnimatorBinding<SetBoolOf>("SetBoolString"), nullptr);
    EXPECT_NE(AnimatorBinding<GetBoolOf>("GetBoolString"), nullptr);
    EXPECT_NE(AnimatorBinding<TriggerOf>("SetTriggerString"), nullptr);
    EXPECT_NE(AnimatorBinding<TriggerOf>("ResetTriggerString"), nullptr);
}

// Runs the twelve bindings that take a receiver against a null, a dead and a wrong-class one, 36
// calls in all, and then checks that the Animator is as it was.
TEST_F(AnimatorScriptBindingTest, ANullOrDeadReceiverRaisesAnEmptyNullReferenceAndChangesNothing)
{
    Animator* animator = NamedAnimator();
    Frame(0.1);
    ScriptingObjectPtr walking = Text("Walking");
    // Apart from the receiver the arguments are valid, so an exception has to come from the
    // receiver. A call that got through would show: CrossFade and Play lead to Run, SetBoolString
    // turns Walking on. StringToHash is absent because it has no receiver.
    const std::vector<std::pair<const char*, std::function<void(ScriptingObjectPtr)>>> calls = {
        {"get_isInitialized", [](ScriptingObjectPtr s) { AnimatorBinding<BoolOf>("get_isInitialized")(s); }},
        {"get_layerCount", [](ScriptingObjectPtr s) { AnimatorBinding<IntOf>("get_layerCount")(s); }},
        {"GetCurrentAnimatorStateInfo",
         [](ScriptingObjectPtr s) { AnimatorBinding<StateInfoOf>("GetCurrentAnimatorStateInfo")(s, 0); }},
        {"GetNextAnimatorStateInfo",
         [](ScriptingObjectPtr s) { AnimatorBinding<StateInfoOf>("GetNextAnimatorStateInfo")(s, 0); }},
        {"IsInTransition", [](ScriptingObjectPtr s) { AnimatorBinding<BoolOfLayer>("IsInTransition")(s, 0); }},
        {"CrossFade",
         [](ScriptingObjectPtr s) { AnimatorBinding<CrossFadeOf>("CrossFade")(s, NameHash("Base Layer.Run"), 0.5f, 0, 0); }},
        {"Play", [](ScriptingObjectPtr s) { AnimatorBinding<PlayOf>("Play")(s, NameHash("Base Layer.Run"), 0, 0); }},
        {"get_runtimeAnimatorController",
         [](ScriptingObjectPtr s) { AnimatorBinding<ObjectOf>("get_runtimeAnimatorController")(s); }},
        {"SetBoolString",
         [walking](ScriptingObjectPtr s) { AnimatorBinding<SetBoolOf>("SetBoolString")(s, walking, true); }},
        {"GetBoolString", [walking](ScriptingObjectPtr s) { AnimatorBinding<GetBoolOf>("GetBoolString")(s, walking); }},
        {"SetTriggerString", [](ScriptingObjectPtr s) { AnimatorBinding<TriggerOf>("SetTriggerString")(s, Text("Jump")); }},
        {"ResetTriggerString",
         [](ScriptingObjectPtr s) { AnimatorBinding<TriggerOf>("ResetTriggerString")(s, Text("Jump")); }},
    };
    // A wrapper of an engine object of another class counts as dead too.
    ScriptingObjectPtr otherClass = WrapperOf(animator->GetGameObject());
    LogCollector log;
    for (const auto& call : calls)
        for (ScriptingObjectPtr receiver : {ScriptingObjectPtr(nullptr), DeadWrapper(), otherClass})
            EXPECT_EQ(RaiseText([&] { call.second(receiver); }), "NullReferenceException:") << call.first;
    EXPECT_TRUE(log.Messages().empty());
    // A goto request or trigger takes effect only in an update. Without this frame the Idle check
    // below would pass even if one had been stored.
    Frame(0.1);
    // Starts as the opposite of the expected value, so that a getter which writes nothing fails
    // the test.
    bool walkingNow = true;
    EXPECT_EQ(animator->GetBool(ZlibNameHash("Walking"), walkingNow), kParameterDone);
    EXPECT_FALSE(walkingNow);
    AnimatorStateInfo info;
    animator->GetStateInfo(0, 0, info);
    EXPECT_EQ(info.values[kStateInfoFullPathHash], NameHash("Base Layer.Idle"));
    EXPECT_FALSE(animator->IsInTransition(0));
}

TEST_F(AnimatorScriptBindingTest, NamedParametersReachTheControllerAndFailuresAreReportedWithTheName)
{
    Animator* animator = NamedAnimator();
    ScriptingObjectPtr self = WrapperOf(*animator);
    {
        LogCollector log;
        AnimatorBinding<SetBoolOf>("SetBoolString")(self, Text("Walking"), true);
        EXPECT_TRUE(AnimatorBinding<GetBoolOf>("GetBoolString")(self, Text("Walking")));
        // Up to the first NUL.
        const char16_t units[] = u"Walking\0Crouch";
        // The 14 units are 7 for "Walking", the NUL and 6 for "Crouch", so the script string
        // really contains the NUL. Walking is true at this point; reading false afterwards shows
        // that the call reached it.
        AnimatorBinding<SetBoolOf>("SetBoolString")(
            self, reinterpret_cast<ScriptingObjectPtr>(srt::StringFromUTF16(units, 14)), false);
        EXPECT_FALSE(AnimatorBinding<GetBoolOf>("GetBoolString")(self, Text("Walking")));
        AnimatorBinding<TriggerOf>("SetTriggerString")(self, Text("Jump"));
        // Also takes the pending Jump back before any frame runs, so the change to Run at the end
        // comes from the trigger set there.
        AnimatorBinding<TriggerOf>("ResetTriggerString")(self, Text("Jump"));
        EXPECT_TRUE(log.Messages().empty());
    }
    struct Case
    {
        std::function<void()> call;
        const char* message;
    };
    // Crouch and Dive are not declared by NamedAnimator, while Speed is, as a float, so calls on
    // it fail by type and not by name. A failed getter also has to return false, which its lambda
    // checks.
    const Case cases[] = {
        {[&] { AnimatorBinding<SetBoolOf>("SetBoolString")(self, Text("Crouch"), true); },
         "Parameter 'Crouch' does not exist."},
        {[&] { EXPECT_FALSE(AnimatorBinding<GetBoolOf>("GetBoolString")(self, Text("Crouch"))); },
         "Parameter 'Crouch' does not exist."},
        {[&] { AnimatorBinding<SetBoolOf>("SetBoolString")(self, Text("Speed"), true); },
         "Parameter type 'Speed' does not match."},
        {[&] { EXPECT_FALSE(AnimatorBinding<GetBoolOf>("GetBoolString")(self, Text("Speed"))); },
         "Parameter type 'Speed' does not match."},
        {[&] { AnimatorBinding<TriggerOf>("SetTriggerString")(self, Text("Speed")); },
         "Parameter type 'Speed' does not match."},
        {[&] { AnimatorBinding<TriggerOf>("ResetTriggerString")(self, Text("Dive")); },
         "Parameter 'Dive' does not exist."},
        // A null name hashes to 0, which names no parameter; the message has an empty name.
        {[&] { AnimatorBinding<TriggerOf>("SetTriggerString")(self, nullptr); }, "Parameter '' does not exist."},
    };
    for (const Case& test : cases)
    {
        LogCollector log;
        test.call();
        EXPECT_EQ(log.Messages(), std::vector<std::string>{test.message});
    }

    // The trigger set by name changes the state.
    AnimatorBinding<TriggerOf>("SetTriggerString")(self, Text("Jump"));
    // Gives the transition time to end. While it runs, Run is the next state and the current one
    // is still Idle.
    for (int frame = 0; frame < 10; ++frame)
        Frame(0.1);
    const AnimatorStateInfoRecord current = AnimatorBinding<StateInfoOf>("GetCurrentAnimatorStateInfo")(self, 0);
    EXPECT_EQ(current[kStateInfoFullPathHash], NameHash("Base Layer.Run"));
    EXPECT_EQ(current[kStateInfoNameHash], NameHash("Run"));
}

// An absent controller is not treated like an absent parameter: calls that would log "does not
// exist" for an unknown name stay silent, and the getters answer false, 0, null or an empty
// record.
TEST_F(AnimatorScriptBindingTest, WithoutAControllerTheParameterBindingsStayQuiet)
{
    GameObject* bare = MakeGameObject("Bare");
    Animator* animator =
        static_cast<Animator*>(Object::Produce(Animator::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    bare->AddComponentInternal(animator);
    ScriptingObjectPtr self = WrapperOf(*animator);
    LogCollector log;
    AnimatorBinding<SetBoolOf>("SetBoolString")(self, Text("Walking"), true);
    EXPECT_FALSE(AnimatorBinding<GetBoolOf>("GetBoolString")(self, Text("Walking")));
    AnimatorBinding<TriggerOf>("SetTriggerString")(self, Text("Jump"));
    AnimatorBinding<TriggerOf>("ResetTriggerString")(self, Text("Jump"));
    EXPECT_FALSE(AnimatorBinding<BoolOf>("get_isInitialized")(self));
    EXPECT_EQ(AnimatorBinding<IntOf>("get_layerCount")(self), 0);
    EXPECT_EQ(AnimatorBinding<ObjectOf>("get_runtimeAnimatorController")(self), nullptr);
    EXPECT_EQ(AnimatorBinding<StateInfoOf>("GetCurrentAnimatorStateInfo")(self, 0), AnimatorStateInfoRecord{});
    EXPECT_TRUE(log.Messages().empty());
}

// CrossFade takes hash, duration, layer and time, Play takes hash, layer and time. The durations
// and times passed here differ from each other, so a swapped argument shows up in the goto
// request.
TEST_F(AnimatorScriptBindingTest, StateQueriesCrossFadeAndPlayPassTheirArgumentsInTheAnimatorsOrder)
{
    Animator* animator = NamedAnimator();
    ScriptingObjectPtr self = WrapperOf(*animator);
    Frame(0.1);
    EXPECT_TRUE(AnimatorBinding<BoolOf>("get_isInitialized")(self));
    EXPECT_EQ(AnimatorBinding<IntOf>("get_layerCount")(self), 1);
    EXPECT_FALSE(AnimatorBinding<BoolOfLayer>("IsInTransition")(self, 0));
    EXPECT_EQ(AnimatorBinding<StateInfoOf>("GetNextAnimatorStateInfo")(self, 0), AnimatorStateInfoRecord{});
    const AnimatorStateInfoRecord idle = AnimatorBinding<StateInfoOf>("GetCurrentAnimatorStateInfo")(self, 0);
    EXPECT_EQ(idle[kStateInfoNameHash], NameHash("Idle"));
    EXPECT_EQ(idle[kStateInfoPathHash], NameHash("Base.Idle"));
    EXPECT_EQ(idle[kStateInfoFullPathHash], NameHash("Base Layer.Idle"));
    float time = 0;
    // The record holds 32-bit integers, and this entry holds the bits of a float. Converting the
    // integer would give 1056964608 for 0.5f; memcpy reads the bits back without breaking the
    // aliasing rules.
    std::memcpy(&time, &idle[kStateInfoNormalizedTime], sizeof(time));
    EXPECT_GT(time, 0.0f);

    AnimatorBinding<CrossFadeOf>("CrossFade")(self, NameHash("Base Layer.Run"), 0.5f, 0, 0.25f);
    EXPECT_EQ(Goto(animator).m_StateID, ZlibNameHash("Base Layer.Run"));
    EXPECT_EQ(Goto(animator).m_NormalizedTime, 0.25f);
    EXPECT_EQ(Goto(animator).m_TransitionDuration, 0.5f);
    // Starts the cross-fade without ending it, 0.1 against a duration of 0.5, which is why Run is
    // the next state and not yet the current one.
    Frame(0.1);
    EXPECT_TRUE(AnimatorBinding<BoolOfLayer>("IsInTransition")(self, 0));
    EXPECT_EQ(AnimatorBinding<StateInfoOf>("GetNextAnimatorStateInfo")(self, 0)[kStateInfoFullPathHash],
              NameHash("Base Layer.Run"));

    // Sent while the cross-fade still runs. Play makes the same kind of request with a duration of
    // 0, so a single frame ends the transition and Idle is current at once.
    AnimatorBinding<PlayOf>("Play")(self, NameHash("Base Layer.Idle"), 0, 0.75f);
    EXPECT_EQ(Goto(animator).m_StateID, ZlibNameHash("Base Layer.Idle"));
    EXPECT_EQ(Goto(animator).m_NormalizedTime, 0.75f);
    EXPECT_EQ(Goto(animator).m_TransitionDuration, 0.0f);
    Frame(0.1);
    EXPECT_FALSE(AnimatorBinding<BoolOfLayer>("IsInTransition")(self, 0));
    EXPECT_EQ(AnimatorBinding<StateInfoOf>("GetCurrentAnimatorStateInfo")(self, 0)[kStateInfoFullPathHash],
              NameHash("Base Layer.Idle"));

    // The controller comes back as its own wrapper.
    ScriptingObjectPtr controller = WrapperOf(*m_Controller);
    EXPECT_EQ(AnimatorBinding<ObjectOf>("get_runtimeAnimatorController")(self), controller);
}

TEST_F(AnimatorScriptBindingTest, StringToHashNeedsNoAnimatorAndMatchesTheControllersHashes)
{
    auto* hash = AnimatorBinding<HashOf>("StringToHash");
    ASSERT_NE(hash, nullptr);
    struct Case
    {
        const char* text; // null for a null string
        int32_t expected;
    };
    // Null and empty text both hash to 0. The number for "Walk" is written out to hold the hash
    // function to a fixed value; the rows that use NameHash would follow along if ZlibNameHash
    // changed.
    const Case cases[] = {
        {nullptr, 0},
        {"", 0},
        {"Walk", 765711723},
        {"Base Layer.Run", NameHash("Base Layer.Run")},
        {"\xC3\xA9t\xC3\xA9", NameHash("\xC3\xA9t\xC3\xA9")}, // hashed as UTF-8
    };
    for (const Case& test : cases)
        EXPECT_EQ(hash(test.text != nullptr ? Text(test.text) : nullptr), test.expected)
            << (test.text != nullptr ? test.text : "null");
    // Up to the first NUL.
    const char16_t units[] = u"Jump\0Twice";
    // The 10 units are 4 for "Jump", the NUL and 5 for "Twice".
    ScriptingObjectPtr withNul = reinterpret_cast<ScriptingObjectPtr>(srt::StringFromUTF16(units, 10));
    EXPECT_EQ(hash(withNul), NameHash("Jump"));
}

TEST_F(AnimatorScriptBindingTest, TheClassCacheIsBuiltOnceReportsTheMissingClassesItMustHaveAndIsCleared)
{
    struct Entry
    {
        const char* nameSpace;
        const char* name;
        bool reported;
        ScriptingClassPtr AnimationScriptingClasses::*handle;
    };
    const char* const engine = "KavelEngine";
    const char* const director = "KavelEngine.Experimental.Director";
    using C = AnimationScriptingClasses;
    // The order of the rows is part of the check: the expected messages are collected in this
    // order, so a new class must go where the cache looks it up.
    const Entry entries[] = {
        {engine, "AnimationEvent", true, &C::animationEvent},
        {engine, "AnimationState", false, &C::animationState},
        {engine, "Animator", false, &C::animator},
        {engine, "AnimatorClipInfo", false, &C::animatorClipInfo},
        {engine, "AnimatorStateInfo", true, &C::animatorStateInfo},
        {engine, "AnimatorTransitionInfo", true, &C::animatorTransitionInfo},
        {director, "AnimationClipPlayable", false, &C::animationClipPlayable},
        {director, "AnimationLayerMixerPlayable", false, &C::animationLayerMixerPlayable},
        {director, "AnimationMixerPlayable", false, &C::animationMixerPlayable},
        {director, "AnimationPlayable", false, &C::animationPlayable},
        {director, "AnimatorControllerPlayable", false, &C::animatorControllerPlayable},
        {director, "CustomAnimationPlayable", true, &C::customAnimationPlayable},
        {engine, "HumanBone", true, &C::humanBone},
        {engine, "SkeletonBone", true, &C::skeletonBone},
    };
    // Whatever script image this program has: the reported classes it lacks
    // log in table order, the silent ones never.
    std::vector<std::string> reported;
    int missing = 0;
    for (const Entry& entry : entries)
        if (FindScriptingClass("KavelEngine.dll", entry.nameSpace, entry.name) == nullptr)
        {
            ++missing;
            if (entry.reported)
                reported.push_back(std::string("Unable to find type [KavelEngine.dll]") + entry.nameSpace + "." +
                                   entry.name);
        }
    ASSERT_GT(missing, 0) << "the test needs a class the image lacks";

    // An earlier test may have built the cache already; its messages would then be over before the
    // collector below opens.
    ClearAnimationScriptingClasses();
    ASSERT_FALSE(HasAnimationScriptingClasses());
    AnimationScriptingClasses* first = nullptr;
    {
        LogCollector log;
        first = &GetAnimationScriptingClasses();
        EXPECT_EQ(log.Messages(), reported);
    }
    for (const Entry& entry : entries)
        EXPECT_EQ(first->*entry.handle, FindScriptingClass("KavelEngine.dll", entry.nameSpace, entry.name))
            << entry.name;
    {
        LogCollector log;
        // The same address and an empty log show that a second call reuses the cache and does not
        // look up the missing classes again.
        EXPECT_EQ(&GetAnimationScriptingClasses(), first);
        EXPECT_TRUE(log.Messages().empty());
    }
    ClearAnimationScriptingClasses();
    EXPECT_FALSE(HasAnimationScriptingClasses());
    LogCollector quiet;
    ClearAnimationScriptingClasses();
    EXPECT_TRUE(quiet.Messages().empty());
}
} // namespace
} // namespace animator_script_bindings
