/*
 * Calls the director's script bindings from native code the way scripts reach them: each is looked
 * up by its full name, cast to a function type and given playable handles. The fixture starts the
 * script runtime before a test and destroys the recorded nodes after it. Bad handles are expected
 * to raise script exceptions, while restricted operations only log a message and leave the graph
 * as it was.
 */
#include "Runtime/Animation/DirectorBindings.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Scripting/ScriptingApi.h"

#include <functional>
#include <typeinfo>

using namespace animation_test;

namespace
{
// Registered before any test starts the runtime, as the build's list does.
const bool g_Registered = (RegisterPlayableBindings(), RegisterPlayablesBindings(),
                           RegisterGenericMixerPlayableBindings(), RegisterDirectorPlayerBindings(), true);

// Looks up a binding by class and member, so "Playables::CastToInternal" gets the namespace put in
// front. F must be the exact signature of the native function, since the cast itself checks
// nothing. A failed lookup is recorded with the member's name, but the test goes on and the caller
// receives null.
template <class F> F* Binding(const std::string& member)
{
    F* function = reinterpret_cast<F*>(
        srt::ResolveInternalCallRaw(("KavelEngine.Experimental.Director." + member).c_str(), &typeid(F)));
    EXPECT_NE(function, nullptr) << member;
    return function;
}

using HandleQuery = int32_t(PlayableHandle*);

class DirectorBindingTest : public DirectorTest
{
protected:
    // A failed assertion here keeps the test body from running, so no binding is called without a
    // runtime.
    void SetUp() override { ASSERT_TRUE(g_Registered && StartScriptRuntime()); }

    // The node is recorded for TearDown, so a test that destroys a node for good should create it
    // with New() instead.
    PlayableHandle NewHandle(uint8_t restrictions = 0)
    {
        Playable* node = New();
        node->SetRestrictions(restrictions);
        m_Nodes.push_back(node);
        return GetPlayableHandle(node);
    }
    void TearDown() override
    {
        // A recorded node may also sit below another recorded one, as after a connect. The pending
        // destroys are therefore processed once, after the loop has gone through all the pointers.
        for (Playable* node : m_Nodes)
            DestroyPlayableTree(node);
        GetDirectorManager().ProcessPendingDestroys();
    }
    std::vector<Playable*> m_Nodes;
};

TEST_F(DirectorBindingTest, EveryDeclaredBindingResolves)
{
    // These are looked up without a type, so the loop checks only that the names exist. The
    // Binding calls after it pass their signatures too.
    const char* const playable[] = {"IsValidInternal",       "GetPlayStateInternal",  "SetPlayStateInternal",
                                    "GetTimeInternal",       "SetTimeInternal",       "GetDurationInternal",
                                    "SetDurationInternal",   "GetInputCountInternal", "GetOutputCountInternal",
                                    "GetInputInternal",      "GetOutputInternal",     "SetInputWeightFromIndexInternal",
                                    "GetInputWeightInternal"};
    for (const char* name : playable)
        EXPECT_NE(srt::ResolveInternalCallRaw(
                      (std::string("KavelEngine.Experimental.Director.Playable::INTERNAL_CALL_") + name).c_str(),
                      nullptr),
                  nullptr)
            << name;
    // The returned pointers are dropped because Binding itself reports a missing function.
    Binding<ScriptingObjectPtr(ScriptingObjectPtr, intptr_t, int32_t)>("Playables::CastToInternal");
    Binding<void(PlayableHandle*)>("Playables::INTERNAL_CALL_InternalDestroy");
    Binding<bool(PlayableHandle*, PlayableHandle*, int32_t, int32_t)>("Playables::INTERNAL_CALL_ConnectInternal");
    Binding<void(PlayableHandle*, int32_t)>("Playables::INTERNAL_CALL_DisconnectInternal");
    Binding<void(PlayableHandle*)>("GenericMixerPlayable::InternalCreate");
    Binding<void(ScriptingObjectPtr)>("DirectorPlayer::Stop");
    Binding<void(ScriptingObjectPtr, double)>("DirectorPlayer::SetTime");
}

TEST_F(DirectorBindingTest, CheckedBindingsRejectDefaultAndDestroyedHandles)
{
    PlayableHandle out;
    // A valid partner for the connect call below. The handle under test goes in as the target
    // there, because a bad source is reported with a different message.
    PlayableHandle other = NewHandle();
    // Each entry passes the handle under test to one binding and keeps the other arguments
    // plausible, so that the handle is the only reason to refuse. The same list serves for default
    // and for destroyed handles.
    const std::vector<std::function<void(PlayableHandle*)>> calls = {
        [](PlayableHandle* h) { Binding<HandleQuery>("Playable::INTERNAL_CALL_GetPlayStateInternal")(h); },
        [](PlayableHandle* h) { Binding<void(PlayableHandle*, int32_t)>("Playable::INTERNAL_CALL_SetPlayStateInternal")(h, 0); },
        [](PlayableHandle* h) { Binding<double(PlayableHandle*)>("Playable::INTERNAL_CALL_GetTimeInternal")(h); },
        [](PlayableHandle* h) { Binding<void(PlayableHandle*, double)>("Playable::INTERNAL_CALL_SetTimeInternal")(h, 1.0); },
        [](PlayableHandle* h) { Binding<double(PlayableHandle*)>("Playable::INTERNAL_CALL_GetDurationInternal")(h); },
        [](PlayableHandle* h) { Binding<void(PlayableHandle*, double)>("Playable::INTERNAL_CALL_SetDurationInternal")(h, 1.0); },
        [](PlayableHandle* h) { Binding<HandleQuery>("Playable::INTERNAL_CALL_GetInputCountInternal")(h); },
        [](PlayableHandle* h) { Binding<HandleQuery>("Playable::INTERNAL_CALL_GetOutputCountInternal")(h); },
        [&](PlayableHandle* h) { Binding<void(PlayableHandle*, int32_t, PlayableHandle*)>("Playable::INTERNAL_CALL_GetInputInternal")(h, 0, &out); },
        [&](PlayableHandle* h) { Binding<void(PlayableHandle*, int32_t, PlayableHandle*)>("Playable::INTERNAL_CALL_GetOutputInternal")(h, 0, &out); },
        [](PlayableHandle* h) { Binding<void(PlayableHandle*, int32_t, float)>("Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal")(h, 0, 1.0f); },
        [](PlayableHandle* h) { Binding<float(PlayableHandle*, int32_t)>("Playable::INTERNAL_CALL_GetInputWeightInternal")(h, 0); },
        [](PlayableHandle* h) { Binding<void(PlayableHandle*)>("Playables::INTERNAL_CALL_InternalDestroy")(h); },
        [&](PlayableHandle* h) { Binding<bool(PlayableHandle*, PlayableHandle*, int32_t, int32_t)>("Playables::INTERNAL_CALL_ConnectInternal")(&other, h, 0, -1); },
        [](PlayableHandle* h) { Binding<void(PlayableHandle*, int32_t)>("Playables::INTERNAL_CALL_DisconnectInternal")(h, 0); },
    };
    // Never filled in by a Create call, which is why the expected text points to the Create
    // method; a destroyed handle gets the other text.
    PlayableHandle byDefault{};
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(RaiseText([&] { calls[i](&byDefault); }),
                  "InvalidOperationException:This playable is invalid. To create a valid playable, please use the "
                  "Create method for your playable type")
            << i;

    // Left out of the list above because it answers false for a bad handle instead of raising.
    auto isValid = Binding<bool(PlayableHandle*)>("Playable::INTERNAL_CALL_IsValidInternal");
    // Not made through NewHandle: the test destroys this node itself, and TearDown must not meet
    // it again.
    Playable* node = New();
    PlayableHandle handle = GetPlayableHandle(node);
    EXPECT_TRUE(isValid(&handle));
    EXPECT_FALSE(isValid(&byDefault));
    Binding<void(PlayableHandle*)>("Playables::INTERNAL_CALL_InternalDestroy")(&handle);
    // The handle turns invalid at once, before the pending destroys are processed.
    EXPECT_FALSE(isValid(&handle));
    // Processed before the calls, so the bindings have to recognise the stale handle even after
    // the destroy has been carried out.
    GetDirectorManager().ProcessPendingDestroys();
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(RaiseText([&] { calls[i](&handle); }),
                  "InvalidOperationException:This playable is invalid. It may have been deleted.")
            << i;
}

TEST_F(DirectorBindingTest, SlotsAndWeightsAnswerThroughHandles)
{
    PlayableHandle root = NewHandle();
    PlayableHandle child = NewHandle();
    auto connect = Binding<bool(PlayableHandle*, PlayableHandle*, int32_t, int32_t)>(
        "Playables::INTERNAL_CALL_ConnectInternal");
    PlayableHandle none = NullPlayableHandle();
    // An input index of -1 appends a slot. The child takes input 0, and the null handle opens an
    // empty input 1, which makes the count 2.
    EXPECT_TRUE(connect(&child, &root, 0, -1));
    EXPECT_TRUE(connect(&none, &root, 0, -1));
    EXPECT_EQ(Binding<HandleQuery>("Playable::INTERNAL_CALL_GetInputCountInternal")(&root), 2);
    // The root has no parent, yet it counts one output slot.
    EXPECT_EQ(Binding<HandleQuery>("Playable::INTERNAL_CALL_GetOutputCountInternal")(&root), 1);

    auto getInput = Binding<void(PlayableHandle*, int32_t, PlayableHandle*)>("Playable::INTERNAL_CALL_GetInputInternal");
    PlayableHandle out;
    getInput(&root, 0, &out);
    EXPECT_EQ(out.node, child.node);
    EXPECT_EQ(out.version, child.version);
    // Index 1 is the empty slot, 2 lies past the end and -1 before the start. All three give the
    // same answer, a null node with version 10, and none raises.
    for (int32_t index : {1, 2, -1})
    {
        // Reset each time, so that the answer for the previous index cannot pass for this one.
        out = {};
        getInput(&root, index, &out);
        EXPECT_EQ(out.node, nullptr) << index;
        EXPECT_EQ(out.version, 10u) << index;
    }
    PlayableHandle parent;
    Binding<void(PlayableHandle*, int32_t, PlayableHandle*)>("Playable::INTERNAL_CALL_GetOutputInternal")(&child, 0,
                                                                                                          &parent);
    EXPECT_EQ(parent.node, root.node);

    auto setWeight = Binding<void(PlayableHandle*, int32_t, float)>(
        "Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal");
    auto getWeight = Binding<float(PlayableHandle*, int32_t)>("Playable::INTERNAL_CALL_GetInputWeightInternal");
    setWeight(&root, 0, 0.25f);
    // A negative weight is ignored and does not clamp to 0, so the 0.25 set before it stays.
    setWeight(&root, 0, -0.5f);
    EXPECT_EQ(getWeight(&root, 0), 0.25f);
    // Reading past the last input gives 0 and raises nothing.
    EXPECT_EQ(getWeight(&root, 5), 0.0f);

    Binding<void(PlayableHandle*, double)>("Playable::INTERNAL_CALL_SetDurationInternal")(&root, 3.5);
    EXPECT_EQ(Binding<double(PlayableHandle*)>("Playable::INTERNAL_CALL_GetDurationInternal")(&root), 3.5);
    Binding<void(PlayableHandle*, int32_t)>("Playable::INTERNAL_CALL_SetPlayStateInternal")(&root, kPlayStatePaused);
    // Read from the child although the state was set on the root: pausing a node reaches its
    // inputs.
    EXPECT_EQ(Binding<HandleQuery>("Playable::INTERNAL_CALL_GetPlayStateInternal")(&child), kPlayStatePaused);

    // A forged argument handle is refused before anything changes.
    PlayableHandle forged{child.node, child.version + 1};
    // Only the version is off by one; the node pointer is a live one. The text speaks of the
    // argument because the bad handle is the source, not the target.
    EXPECT_EQ(RaiseText([&] { connect(&forged, &root, 0, -1); }),
              "InvalidOperationException:The playable passed as an argument is invalid. It may have been deleted.");
    EXPECT_EQ(Binding<HandleQuery>("Playable::INTERNAL_CALL_GetInputCountInternal")(&root), 2);
}

TEST_F(DirectorBindingTest, RestrictionBitsRefuseWithTheirMessages)
{
    auto connect = Binding<bool(PlayableHandle*, PlayableHandle*, int32_t, int32_t)>(
        "Playables::INTERNAL_CALL_ConnectInternal");
    PlayableHandle source = NewHandle();
    PlayableHandle fixedInputs = NewHandle(kPlayableCannotChangeInputs);
    PlayableHandle fixedWeights = NewHandle(kPlayableCannotSetWeights);
    // Gives the node an input 0 to set a weight on. The call goes straight to the native function,
    // with no source, and the new input starts at weight 1.
    ConnectPlayables(nullptr, fixedWeights.node->target, 0, -1);
    PlayableHandle undestroyable = NewHandle(kPlayableCannotDestroy);
    // Created after the setup, so it collects just the messages of the refused calls.
    LogCollector log;
    EXPECT_FALSE(connect(&source, &fixedInputs, 0, -1));
    // A refused connect must leave both ends alone: the source's output stays free and the target
    // gains no input.
    EXPECT_EQ(source.node->target->Outputs()[0].playable, nullptr);
    EXPECT_EQ(fixedInputs.node->target->GetInputCount(), 0);
    // This node has no input 0, yet the restriction message is expected, not one about the index.
    Binding<void(PlayableHandle*, int32_t)>("Playables::INTERNAL_CALL_DisconnectInternal")(&fixedInputs, 0);
    Binding<void(PlayableHandle*, int32_t, float)>("Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal")(
        &fixedWeights, 0, 0.5f);
    // Still the weight from the connect, not the 0.5 just passed.
    EXPECT_EQ(Playable::GetInputWeight(fixedWeights.node->target, 0), 1.0f);
    Binding<void(PlayableHandle*)>("Playables::INTERNAL_CALL_InternalDestroy")(&undestroyable);
    EXPECT_TRUE(undestroyable.IsValid());
    // One message for each refused call, in call order: connect, disconnect, weight, destroy. The
    // first two share a text, so moving or adding a call above changes this list.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "Cannot change inputs on playables where canChangeInputs is false.",
                                  "Cannot change inputs on playables where canChangeInputs is false.",
                                  "Cannot change weights on playables where canSetWeights is false.",
                                  "Cannot destroy playables where canDestroy is false."}));
    // Lifted so that TearDown can destroy the node.
    undestroyable.node->target->SetRestrictions(0);
}

TEST_F(DirectorBindingTest, CastsAndMixers)
{
    auto cast = Binding<ScriptingObjectPtr(ScriptingObjectPtr, intptr_t, int32_t)>("Playables::CastToInternal");
    // A class that exists in the runtime but is no playable type, so a cast to it can only fail on
    // the type.
    ScriptingClassPtr objectClass = ScriptingClassFromName(ScriptingGetCorlib(), "System", "Object");
    ASSERT_NE(objectClass, nullptr);
    ScriptingObjectPtr type = ScriptingClassGetSystemType(objectClass);
    PlayableHandle handle = NewHandle();
    // The binding takes the handle in two parts, the node's address and its version.
    const intptr_t node = reinterpret_cast<intptr_t>(handle.node);
    EXPECT_EQ(RaiseText([&] { cast(type, node, static_cast<int32_t>(handle.version)); }),
              "InvalidCastException:Invalid cast between unrelated Playable types");
    // With a wrong version the same unrelated type gives null and no exception, so the version is
    // checked before the type.
    EXPECT_EQ(cast(type, node, static_cast<int32_t>(handle.version) + 1), nullptr);
    // A null node raises whatever the version says.
    EXPECT_EQ(RaiseText([&] { cast(type, 0, 11); }), "NullReferenceException:(null)");

    PlayableHandle mixer;
    Binding<void(PlayableHandle*)>("GenericMixerPlayable::InternalCreate")(&mixer);
    // An assertion rather than an expectation, because the next lines go through mixer.node.
    ASSERT_TRUE(mixer.IsValid());
    EXPECT_EQ(mixer.node->target->GetKind(), 3u);
    // The binding created this node, not NewHandle, so it has to be recorded by hand for TearDown
    // to destroy it.
    m_Nodes.push_back(mixer.node->target);
}
} // namespace
