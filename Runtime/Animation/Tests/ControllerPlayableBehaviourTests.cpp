// State machine behaviours of a controller node over a small script image:
// one copy per Animator of each behaviour whose class does not share, the
// node classes the scripts see, and the message signatures the Animator
// accepts.

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Kinetra/StateMachineBehaviourSender.h"
#include "Runtime/Animation/Tests/AnimationScriptImage.h"
#include "Runtime/Animation/Tests/AnimatorTestSupport.h"
#include "Runtime/Animation/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace controller_behaviour_scripts
{
using namespace srt;

using animation_scripts::BehaviourClass;
using animation_scripts::ComponentClass;
using animation_scripts::EngineObject;
using animation_scripts::MonoBehaviourClass;
// Script-side classes like this one are empty because the tests need just their identity and their
// place in the class tree. Their script names are given in RegisterEngineImage and differ from the
// C++ names.
struct StateMachineBehaviourClass : MonoBehaviourClass
{
    KV_CLASS(StateMachineBehaviourClass);
};
struct AnimatorClass : BehaviourClass
{
    KV_CLASS(AnimatorClass);
};
// Shared carries this attribute and PerAnimator does not. The script cache reports it as
// sharedBetweenAnimators, which decides whether an Animator gets a copy.
struct SharedAttribute : Attribute_
{
    KV_CLASS(SharedAttribute);
};
struct NodeClass : srt::Object
{
    KV_CLASS(NodeClass);
};
// Does not extend NodeClass, so when a controller node also answers to the base class, that answer
// cannot come from script inheritance.
struct ControllerNodeClass : srt::Object
{
    KV_CLASS(ControllerNodeClass);
};
struct PerAnimator : StateMachineBehaviourClass
{
    KV_CLASS(PerAnimator);
};
struct Shared : StateMachineBehaviourClass
{
    KV_CLASS(Shared);
};
// A value type: it has no object base and is passed by value into the handlers, which ignore its
// contents.
struct StateInfo
{
    KV_CLASS(StateInfo);
    int32_t words[9];
};
// The node a releasing behaviour takes its controller from.
AnimatorControllerPlayable*& ReleasedNode()
{
    // A borrowed pointer that is null by default. While it is null a Releaser does nothing, so a
    // test chooses the moment of the release and resets the pointer afterwards.
    static AnimatorControllerPlayable* node = nullptr;
    return node;
}
// As when a message deactivates the Animator: the controller goes and with
// it every runtime record of the node.
struct Releaser : StateMachineBehaviourClass
{
    KV_CLASS(Releaser);
    // Runs in the middle of the node's own update, so the caller returns to a node whose
    // controller has just been taken away.
    void OnStateMachineEnter(srt::Object*, int32_t)
    {
        if (ReleasedNode() != nullptr)
            ReleasedNode()->SetController(nullptr);
    }
};

// Takes the root motion of its state: each call records the layer and
// whether immediate destruction was forbidden.
std::vector<std::pair<int32_t, bool>>& StateMoves()
{
    // Lives for the whole process; AnimatorBehaviourTest empties it in SetUp, as it does with
    // Heard and StepHook.
    static std::vector<std::pair<int32_t, bool>> moves;
    return moves;
}
struct MoveTaker : StateMachineBehaviourClass
{
    KV_CLASS(MoveTaker);
    void OnStateMove(AnimatorClass*, StateInfo, int32_t layer)
    {
        // The destruction flag is read inside the call, because what counts is its state while the
        // message is being delivered.
        StateMoves().push_back({layer, GetDisableImmediateDestruction()});
    }
};

// What the scripts heard, in order.
std::vector<std::string>& Heard()
{
    // One list takes events and updates from different scripts, so their order relative to each
    // other can be checked.
    static std::vector<std::string> heard;
    return heard;
}
// Receives the clip's event on the Animator's game object.
struct StepListener : MonoBehaviourClass
{
    KV_CLASS(StepListener);
    void OnStep() { Heard().push_back("event"); }
};
// Hears the event as the listener does, then runs what the test hands in.
std::function<void()>& StepHook()
{
    // The hook may hold a lambda that refers to a test's local variables, so the test must clear
    // it before those go out of scope.
    static std::function<void()> hook;
    return hook;
}
struct Reevaluator : MonoBehaviourClass
{
    KV_CLASS(Reevaluator);
    void OnStep()
    {
        Heard().push_back("event");
        // Calling an empty std::function throws, so the hook is tested first.
        if (StepHook())
            StepHook()();
    }
};
struct UpdateRecorder : StateMachineBehaviourClass
{
    KV_CLASS(UpdateRecorder);
    void OnStateUpdate(AnimatorClass*, StateInfo, int32_t) { Heard().push_back("update"); }
};

// Each message once with the parameters the Animator accepts, once with a
// wrong type and once with a wrong count.
struct Signatures : StateMachineBehaviourClass
{
    KV_CLASS(Signatures);
    void OnStateEnter(AnimatorClass*, StateInfo, int32_t) {}
    // The controller node as a fourth parameter is accepted as well; three parameters, as in
    // OnStateEnter, are enough.
    void OnStateExit(AnimatorClass*, StateInfo, int32_t, ControllerNodeClass*) {}
    // The count is right, but the second parameter is an integer where the state info belongs.
    void OnStateUpdate(AnimatorClass*, int32_t, int32_t) {}
    // The layer is missing, so this one fails by its count and not by a type.
    void OnStateMove(AnimatorClass*, StateInfo) {}
    // Four parameters are allowed, but the last must be the controller node and is an Animator
    // here.
    void OnStateIK(AnimatorClass*, StateInfo, int32_t, AnimatorClass*) {}
    void OnStateMachineEnter(AnimatorClass*, int32_t) {}
    // State machine messages take the Animator and an integer, so the state info is the wrong
    // type.
    void OnStateMachineExit(AnimatorClass*, StateInfo) {}
};

// Makes this a MonoBehaviour for the scripts. The test behaviours that extend it inherit that in
// turn.
void StateMachineBehaviourClass::RegisterClass(ClassBuilder<StateMachineBehaviourClass>& c)
{
    c.extends<MonoBehaviourClass>();
}
void AnimatorClass::RegisterClass(ClassBuilder<AnimatorClass>& c)
{
    c.extends<BehaviourClass>();
}
void StepListener::RegisterClass(ClassBuilder<StepListener>& c)
{
    c.extends<MonoBehaviourClass>();
    // The name is what an animation event looks for: an event whose function name is "OnStep"
    // reaches this method.
    c.method<&StepListener::OnStep>("OnStep");
}
void Reevaluator::RegisterClass(ClassBuilder<Reevaluator>& c)
{
    c.extends<MonoBehaviourClass>();
    c.method<&Reevaluator::OnStep>("OnStep");
}
void UpdateRecorder::RegisterClass(ClassBuilder<UpdateRecorder>& c)
{
    c.extends<StateMachineBehaviourClass>();
    // A behaviour hears just the messages it registers a method for, so this one gets updates but
    // no enter or exit.
    c.method<&UpdateRecorder::OnStateUpdate>("OnStateUpdate");
}
void MoveTaker::RegisterClass(ClassBuilder<MoveTaker>& c)
{
    c.extends<StateMachineBehaviourClass>();
    c.method<&MoveTaker::OnStateMove>("OnStateMove");
}
void Signatures::RegisterClass(ClassBuilder<Signatures>& c)
{
    c.extends<StateMachineBehaviourClass>();
    // All seven methods are registered, the unsuitable ones too, since the test is about how those
    // are turned down.
    c.method<&Signatures::OnStateEnter>("OnStateEnter");
    c.method<&Signatures::OnStateExit>("OnStateExit");
    c.method<&Signatures::OnStateUpdate>("OnStateUpdate");
    c.method<&Signatures::OnStateMove>("OnStateMove");
    c.method<&Signatures::OnStateIK>("OnStateIK");
    c.method<&Signatures::OnStateMachineEnter>("OnStateMachineEnter");
    c.method<&Signatures::OnStateMachineExit>("OnStateMachineExit");
}
void SharedAttribute::RegisterClass(ClassBuilder<SharedAttribute>& c)
{
    c.extends<Attribute_>();
}
void NodeClass::RegisterClass(ClassBuilder<NodeClass>&) {}
void ControllerNodeClass::RegisterClass(ClassBuilder<ControllerNodeClass>&) {}
void PerAnimator::RegisterClass(ClassBuilder<PerAnimator>& c)
{
    c.extends<StateMachineBehaviourClass>();
}
void Shared::RegisterClass(ClassBuilder<Shared>& c)
{
    c.extends<StateMachineBehaviourClass>();
    // The attribute is the sole difference between Shared and PerAnimator.
    c.attribute<SharedAttribute>();
}

void StateInfo::RegisterClass(ClassBuilder<StateInfo>&) {}
void Releaser::RegisterClass(ClassBuilder<Releaser>& c)
{
    c.extends<StateMachineBehaviourClass>();
    c.method<&Releaser::OnStateMachineEnter>("OnStateMachineEnter");
}

// Gives the classes the namespaces and names under which the engine side looks them up. A changed
// name would leave, for instance, the node class lookups with null.
void RegisterEngineImage(ImageBuilder& image)
{
    image.add<StateInfo>("KavelEngine", "AnimatorStateInfo");
    image.add<EngineObject>("KavelEngine", "Object");
    image.add<ComponentClass>("KavelEngine", "Component");
    image.add<BehaviourClass>("KavelEngine", "Behaviour");
    image.add<MonoBehaviourClass>("KavelEngine", "MonoBehaviour");
    image.add<AnimatorClass>("KavelEngine", "Animator");
    image.add<StateMachineBehaviourClass>("KavelEngine", "StateMachineBehaviour");
    image.add<SharedAttribute>("KavelEngine", "SharedBetweenAnimatorsAttribute");
    image.add<NodeClass>("KavelEngine.Experimental.Director", "AnimationPlayable");
    image.add<ControllerNodeClass>("KavelEngine.Experimental.Director", "AnimatorControllerPlayable");
}
// NewBehaviour finds a class by this namespace and name, so a new test behaviour has to be added
// here as well.
void RegisterScriptImage(ImageBuilder& image)
{
    image.add<PerAnimator>("ControllerTest", "PerAnimator");
    image.add<Shared>("ControllerTest", "Shared");
    image.add<Releaser>("ControllerTest", "Releaser");
    image.add<Signatures>("ControllerTest", "Signatures");
    image.add<MoveTaker>("ControllerTest", "MoveTaker");
    image.add<StepListener>("ControllerTest", "StepListener");
    image.add<UpdateRecorder>("ControllerTest", "UpdateRecorder");
    image.add<Reevaluator>("ControllerTest", "Reevaluator");
}
const ImageRegistration kEngineImage[] = {&RegisterEngineImage};
const ImageRegistration kScriptImage[] = {&RegisterScriptImage};
// Declared before the runtime starts.
const bool g_Images = (DeclareImage("KavelEngine.dll", kEngineImage, 1),
                       DeclareImage("ControllerPlayableScripts.dll", kScriptImage, 1), true);
} // namespace controller_behaviour_scripts

namespace animation_test
{
namespace
{

// The classes behaviours need beside those of the node tests; the Animator
// fixture registers the behaviour, director player and Animator classes
// itself.
void RegisterScriptClasses(bool withAnimator)
{
    // A local table keeps the callbacks of a class in one row. The null entries mean that the
    // class has no such step.
    const struct
    {
        int32_t id;
        ClassCallbackFunction reg, init, cleanup;
    } classes[] = {
        {Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, &Behaviour::CleanupClass},
        {DirectorPlayer::kClassID, &DirectorPlayer::RegisterClass, nullptr, nullptr},
        {Animator::kClassID, &Animator::RegisterClass, &Animator::InitializeClass, &Animator::CleanupClass},
    };
    // The flag is part of the loop condition, so with withAnimator false no row is registered and
    // the steps below still run.
    for (size_t i = 0; withAnimator && i < std::size(classes); ++i)
        RegisterClassCallbacks(classes[i].id, classes[i].reg, classes[i].init, nullptr, classes[i].cleanup);
    animation_scripts::RegisterScriptAssetClasses();
    // The names of the behaviour messages in the script method cache.
    kinetra::InitializeAnimationRuntime();
}

// After the classes started: the Animator's class start-up handed its
// checkers in, and the slots take them even where the runtime started
// earlier in this process.
MonoManager* StartBehaviourScripts()
{
    kinetra::RegisterStateMachineBehaviourMethods();
    return animation_scripts::StartTestScripts("ControllerPlayableScripts.dll");
}

void StopBehaviourScripts()
{
    animation_scripts::StopTestScripts();
}

// The class name must be one added in RegisterScriptImage under "ControllerTest".
MonoBehaviour* NewBehaviour(const char* className)
{
    return animation_scripts::NewTestBehaviour(
        animation_scripts::TestScript("ControllerPlayableScripts.dll", "ControllerTest", className));
}

// Gives the behaviour to the state of layer 0 with the full path id.
void AddStateBehaviour(AnimatorController* controller, uint32_t stateFullPathID, MonoBehaviour* behaviour)
{
    // Three lists work together: a state key leads to a range, the range covers entries of the
    // index list, and those entries point into the behaviour list.
    kinetra::AnimatorControllerFields& fields = controller->GetFields();
    fields.m_StateMachineBehaviours.push_back({behaviour->GetInstanceID()});
    // The range start is taken from the behaviour list but is used in the index list, so both must
    // be equally long before the call. For the first behaviour the range is {0, 1} and index entry
    // 0 is 0.
    fields.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.pairs.push_back(
        {kinetra::StateKey{stateFullPathID, 0},
         kinetra::StateRange{static_cast<uint32_t>(fields.m_StateMachineBehaviours.size() - 1), 1}});
    fields.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.push_back(
        static_cast<uint32_t>(fields.m_StateMachineBehaviours.size() - 1));
}

class ControllerBehaviourTest : public ControllerPlayableTest
{
protected:
    void SetUp() override
    {
        // The script runtime has to run before the classes are registered, and the classes must be
        // registered before the base SetUp starts them. The test scripts come last because they
        // need started classes.
        ASSERT_TRUE(controller_behaviour_scripts::g_Images && StartScriptRuntime());
        RegisterScriptClasses(true);
        ControllerPlayableTest::SetUp();
        StartBehaviourScripts();
    }

    void TearDown() override
    {
        // The base fixture cleans up first, while the scripts are still there for the behaviours
        // it destroys.
        ControllerPlayableTest::TearDown();
        StopBehaviourScripts();
    }

    static int32_t CountBehaviours()
    {
        // Finds the behaviours of the whole process, including the originals a test made, so tests
        // compare with an earlier count.
        dynamic_array<::Object*> objects(kMemTempAlloc);
        ::Object::FindObjectsOfType(MonoBehaviour::kClassID, objects);
        return static_cast<int32_t>(objects.size());
    }
};

// Animators whose states carry script behaviours.
class AnimatorBehaviourTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        // Same order as in ControllerBehaviourTest. The shared lists and the hook are emptied here
        // rather than in TearDown, so a test that ended early leaves nothing to the next.
        ASSERT_TRUE(controller_behaviour_scripts::g_Images && StartScriptRuntime());
        controller_behaviour_scripts::StateMoves().clear();
        controller_behaviour_scripts::Heard().clear();
        controller_behaviour_scripts::StepHook() = nullptr;
        RegisterScriptClasses(false);
        AnimatorTest::SetUp();
        StartBehaviourScripts();
    }

    void TearDown() override
    {
        AnimatorTest::TearDown();
        StopBehaviourScripts();
    }
};

TEST_F(ControllerBehaviourTest, EachAnimatorGetsItsOwnCopyOfBehavioursThatDoNotShare)
{
    AnimatorController* controller = MakeController();
    MonoBehaviour* own = NewBehaviour("PerAnimator");
    MonoBehaviour* shared = NewBehaviour("Shared");
    ASSERT_NE(own->GetScriptCache(), nullptr);
    ASSERT_TRUE(shared->GetScriptCache()->sharedBetweenAnimators);
    // The three references cover a behaviour to copy, one to share and an ID with no object behind
    // it.
    controller->GetFields().m_StateMachineBehaviours = {{own->GetInstanceID()}, {shared->GetInstanceID()}, {424242}};
    AnimatorControllerPlayable* first = Play(controller);
    AnimatorControllerPlayable* second = Play(controller);
    // Counted after both nodes exist and before either is attached, so the difference is what
    // attaching makes.
    const int32_t before = CountBehaviours();
    first->AttachAnimator(nullptr);
    second->AttachAnimator(nullptr);
    // Two Animators times one behaviour that does not share gives 2 copies. The shared one and the
    // missing one add none.
    EXPECT_EQ(CountBehaviours(), before + 2);

    const dynamic_array<kinetra::BehaviourReference>& a = first->GetStateMachineBehaviours();
    const dynamic_array<kinetra::BehaviourReference>& b = second->GetStateMachineBehaviours();
    ASSERT_EQ(a.size(), 3u);
    EXPECT_NE(a[0].m_InstanceID, own->GetInstanceID());
    // The copies differ from the original and also from each other.
    EXPECT_NE(a[0].m_InstanceID, b[0].m_InstanceID);
    EXPECT_EQ(PPtr<::Object>(a[0].m_InstanceID).Dereference()->GetHideFlags(), 61);
    EXPECT_EQ(a[1].m_InstanceID, shared->GetInstanceID());
    EXPECT_EQ(b[1].m_InstanceID, shared->GetInstanceID());
    // The ID without an object keeps its place, so indices into the controller's list stay valid
    // for the node's list.
    EXPECT_EQ(a[2].m_InstanceID, 424242);
    EXPECT_TRUE(first->HasStateMachineBehaviours());

    // A second attach keeps the copies it has.
    const InstanceID copy = a[0].m_InstanceID;
    first->AttachAnimator(nullptr);
    EXPECT_EQ(first->GetStateMachineBehaviours()[0].m_InstanceID, copy);

    first->DetachAnimator();
    // Detaching destroys the node's copy but leaves the shared behaviour and the original, which
    // the node does not own.
    EXPECT_EQ(PPtr<::Object>(copy).Dereference(), nullptr);
    EXPECT_NE(PPtr<::Object>(shared->GetInstanceID()).Dereference(), nullptr);
    EXPECT_NE(PPtr<::Object>(own->GetInstanceID()).Dereference(), nullptr);
    EXPECT_FALSE(first->HasStateMachineBehaviours());
    // One copy is left, that of the second node, so one Animator's detach does not reach into
    // another's behaviours.
    EXPECT_EQ(CountBehaviours(), before + 1);
    second->DetachAnimator();
    EXPECT_EQ(CountBehaviours(), before);
}

TEST_F(ControllerBehaviourTest, AMessageThatReleasesTheControllerEndsTheUpdateBeforeItsMemoryIsTouched)
{
    // Two layers: the release comes from the first, the second is never run.
    // The jump goes through an entry node whose behaviour releases.
    kinetra_test::MachineSpec machine = WalkJumpMachine();
    machine.states[0].transitions[0].destination = 30000;
    kinetra_test::SelectorSpec entry;
    // This ID is also the state key below, which ties the releasing behaviour to the entry node.
    entry.fullPathID = 300;
    entry.transitions = {{1, {}}};
    machine.selectors = {entry};
    AnimatorController* controller = MakeController(2, machine);
    MonoBehaviour* releaser = NewBehaviour("Releaser");
    kinetra::AnimatorControllerFields& fields = controller->GetFields();
    fields.m_StateMachineBehaviours = {{releaser->GetInstanceID()}};
    // The key names layer 0, so the behaviour is not attached to the second layer.
    fields.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.pairs.push_back(
        {kinetra::StateKey{300, 0}, kinetra::StateRange{0, 1}});
    fields.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices = {0};
    AnimatorControllerPlayable* playable = Play(controller);
    playable->AttachAnimator(nullptr);
    // An ordinary frame comes first, with no node set, so the machine is running before the
    // release.
    Frame(playable, 0.1f);
    controller_behaviour_scripts::ReleasedNode() = playable;
    playable->SetTrigger(kJump);
    // The trigger takes the jump through the entry node, whose message clears the controller in
    // the middle of this call.
    playable->UpdateStateMachines(0.1f);
    // Cleared right after the update, so the static does not keep a pointer to a node of a
    // finished test.
    controller_behaviour_scripts::ReleasedNode() = nullptr;
    EXPECT_FALSE(playable->IsBound());
    EXPECT_EQ(playable->GetController(), nullptr);
    // The node itself survives and keeps its one input, but nothing is connected to it any more.
    EXPECT_EQ(playable->GetInputCount(), 1);
    EXPECT_EQ(playable->Inputs()[0].playable, nullptr);
}

TEST_F(ControllerBehaviourTest, NodesAnswerToTheirScriptClassAndToTheAnimationBase)
{
    AnimatorControllerPlayable* playable = Play(MakeController());
    ScriptingClassPtr controllerClass = GetAnimationScriptClass(kAnimatorControllerPlayableClass);
    ScriptingClassPtr baseClass = GetAnimationScriptClass(kAnimationPlayableClass);
    ASSERT_NE(controllerClass, nullptr);
    ASSERT_NE(baseClass, nullptr);
    EXPECT_EQ(playable->GetScriptClass(), controllerClass);
    EXPECT_TRUE(playable->IsOfClass(controllerClass));
    // The two script classes are unrelated in the image, so this answer comes from the node
    // itself.
    EXPECT_TRUE(playable->IsOfClass(baseClass));
    // The pose node goes by the base class; no class names the others here.
    AnimationPosePlayable* pose = Node<AnimationPosePlayable>();
    EXPECT_EQ(pose->GetScriptClass(), baseClass);
    EXPECT_FALSE(pose->IsOfClass(controllerClass));
    // A node without a script class must not match null, or a failed class lookup would look like
    // a hit.
    EXPECT_FALSE(Node<AnimationMixerPlayable>()->IsOfClass(nullptr));
}

TEST_F(ControllerBehaviourTest, BehaviourMessagesWithOtherParametersThanTheAnimatorsAreIgnoredWithTheReason)
{
    // The capture has to exist before the behaviour is made, so that it also sees what is logged
    // while the script's methods are looked up.
    LogCapture log;
    MonoBehaviour* behaviour = NewBehaviour("Signatures");
    const MonoScriptCache* cache = behaviour->GetScriptCache();
    ASSERT_NE(cache, nullptr);
    const char* const kStateTypes = "Animator and AnimatorStateInfo and Int32";
    // The order is that of the method slots: row i is read from the first animation slot plus i,
    // so rows cannot be moved freely.
    const struct
    {
        const char* method;
        bool accepted;
        std::string reason;
    } cases[] = {
        {"OnStateEnter", true, ""},
        {"OnStateExit", true, ""},
        {"OnStateUpdate", false, std::string("The function parameters have to be of type: ") + kStateTypes + "."},
        {"OnStateMove", false, "The function must have exactly 3 parameters."},
        {"OnStateIK", false,
         std::string("The function parameters have to be of type: ") + kStateTypes +
             " and AnimatorControllerPlayable."},
        {"OnStateMachineEnter", true, ""},
        {"OnStateMachineExit", false, "The function parameters have to be of type: Animator and Int32."},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].method);
        const ScriptingMethodPtr method = cache->GetMethod(kScriptMethodFirstAnimationSlot + static_cast<int32_t>(i));
        // A rejected method is left out of the cache as null, so the message is simply not sent.
        EXPECT_EQ(method != nullptr, cases[i].accepted);
        if (cases[i].accepted)
            continue;
        // The log names the class, the method and the reason, such as "(Signatures): OnStateMove."
        // followed by the line about exactly 3 parameters.
        EXPECT_TRUE(log.Contains(std::string("(Signatures): ") + cases[i].method + ".\n" + cases[i].reason +
                                 "\nThe function will be ignored."));
    }
}

// An "OnStateMove" behaviour of the playing state takes the root motion as
// a script's "OnAnimatorMove" would: the transform stays where it is, the 2D
// body gets no built-in record, and the Animator starts from the transform.
TEST_F(AnimatorBehaviourTest, AnOnStateMoveBehaviourTakesTheRootMotionEvenWhenTheAnimatorAppliesIt)
{
    m_FirstClip = RootMotionClip(1.0f);
    // Root motion is switched on, so without the behaviour the Animator would move the object
    // itself.
    m_ApplyRootMotion = true;
    m_ExtraComponents = {RecordingBody::kClassID};
    m_Controller = MakeController(1, WalkJumpMachine(), m_FirstClip);
    // Added before the Animator is made, so the behaviour is already part of the controller when
    // the Animator takes it up.
    AddStateBehaviour(m_Controller, WalkJumpMachine().states[0].fullPathID, NewBehaviour("MoveTaker"));
    Animator* animator = MakeAnimator();
    Transform& actor = *animator->GetGameObject().QueryTransform();
    // Starting at z = 5 tells an object that stayed where it was from one that was put back to the
    // origin.
    actor.SetPosition(Vector3f(0, 0, 5));
    for (int frame = 0; frame < 3; ++frame)
        Frame(0.1);
    // One call for each of the three frames, all for layer 0 and with immediate destruction
    // forbidden.
    ASSERT_EQ(controller_behaviour_scripts::StateMoves().size(), 3u);
    for (const std::pair<int32_t, bool>& move : controller_behaviour_scripts::StateMoves())
    {
        EXPECT_EQ(move.first, 0);
        EXPECT_TRUE(move.second);
    }
    EXPECT_NEAR(actor.GetPosition().x, 0.0f, 1e-6f);
    EXPECT_NEAR(actor.GetPosition().z, 5.0f, 1e-6f);
    // The 2D body would record a built-in move, so an empty list shows that none was passed on.
    EXPECT_TRUE(RecordingBody::s_Records.empty());
    // The Animator's own position must agree with the transform and not hold the motion the
    // behaviour took.
    const kinetra::xform& x = animator->GetAvatarSetup().records.m_Memory->m_AvatarX;
    EXPECT_NEAR(x.t.x, 0.0f, 1e-5f);
    EXPECT_NEAR(x.t.z, 5.0f, 1e-5f);
}

// A frame that crosses an event of the playing state's clip sends it before
// the state's behaviour messages.
TEST_F(AnimatorBehaviourTest, EventsOfAFrameFireBeforeItsBehaviourMessages)
{
    m_FirstClip = HandClip();
    AnimationEvent step;
    step.time = 0.15f;
    step.functionName = "OnStep";
    m_FirstClip->m_Events = {step};
    m_Controller = MakeController(1, WalkJumpMachine(), m_FirstClip);
    // The two receivers differ: the recorder belongs to the state, while the listener added below
    // sits on the game object and hears the clip's event.
    AddStateBehaviour(m_Controller, WalkJumpMachine().states[0].fullPathID, NewBehaviour("UpdateRecorder"));
    Animator* animator = MakeAnimator();
    animator->GetGameObject().AddComponentInternal(NewBehaviour("StepListener"));
    ASSERT_TRUE(animator->EnsureInitialized());

    // Four frames over the event; each frame's messages follow a mark.
    std::vector<std::string>& heard = controller_behaviour_scripts::Heard();
    for (int frame = 0; frame < 4; ++frame)
    {
        // The mark separates the frames, so the list shows what happened within the same one.
        heard.push_back("|");
        Frame(0.1);
    }
    // The event at 0.15 is crossed once in four frames of 0.1. The check must hold before the
    // iterators around it are used.
    ASSERT_EQ(std::count(heard.begin(), heard.end(), "event"), 1);
    const auto event = std::find(heard.begin(), heard.end(), "event");
    // A mark right before the event means nothing else was heard first in that frame, and an
    // update right after it, with no mark between, belongs to the same frame.
    EXPECT_EQ(*(event - 1), "|");
    ASSERT_NE(event + 1, heard.end());
    EXPECT_EQ(*(event + 1), "update");
    // A second update shows that frames without an event send the message too.
    EXPECT_GE(std::count(heard.begin(), heard.end(), "update"), 2);
}

// An event whose callback evaluates the same Animator again: that
// evaluation runs (the states move on) but collects no events, so the event
// it crosses never fires; later events fire as usual.
TEST_F(AnimatorBehaviourTest, AnEvaluationFromInsideAnEventCollectsNoEvents)
{
    m_FirstClip = HandClip();
    m_FirstClip->m_Events.clear();
    // The first event triggers the inner evaluation, the second lies within the 0.1 that this
    // evaluation covers, and the third comes later in normal frames.
    for (float time : {0.15f, 0.25f, 0.65f})
    {
        AnimationEvent step;
        step.time = time;
        step.functionName = "OnStep";
        m_FirstClip->m_Events.push_back(step);
    }
    m_Controller = MakeController(1, WalkJumpMachine(), m_FirstClip);
    Animator* animator = MakeAnimator();
    animator->GetGameObject().AddComponentInternal(NewBehaviour("Reevaluator"));
    ASSERT_TRUE(animator->EnsureInitialized());
    // Also counts the callbacks, as one entry is added for each event heard.
    std::vector<uint32_t> flagsInside;
    float before = 0.0f, after = 0.0f;
    const auto normalizedTime = [&]
    {
        AnimatorStateInfo info;
        animator->GetStateInfo(0, 0, info);
        return GetStateInfoFloat(info, kStateInfoNormalizedTime);
    };
    // Captures the locals by reference, so the hook is cleared once the loop is done.
    controller_behaviour_scripts::StepHook() = [&]
    {
        flagsInside.push_back(animator->GetStateFlags());
        // Only the first event evaluates again. The third must arrive without a nested step, so
        // that it shows normal firing.
        if (flagsInside.size() > 1)
            return;
        before = normalizedTime();
        Animator* list[] = {animator};
        // Moves the same Animator on by 0.1 while its event is still being delivered.
        Animator::UpdateBatch(list, 1, 0.1f, true, true, true);
        after = normalizedTime();
    };
    // The first frames are short; the last ends before the clip loops.
    while (normalizedTime() < 0.85f)
        Frame(0.1);
    controller_behaviour_scripts::StepHook() = nullptr;
    const std::vector<std::string>& heard = controller_behaviour_scripts::Heard();
    // Three events were set and two are heard: 0.15 and 0.65. The one at 0.25 passed silently
    // inside the nested evaluation.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "event"), 2);
    ASSERT_EQ(flagsInside.size(), 2u);
    // The flag is set in both callbacks, so the nested evaluation did not clear it for good.
    for (uint32_t flags : flagsInside)
        EXPECT_NE(flags & kAnimatorFiringEvents, 0u);
    // The nested step did move the state by its 0.1, so what it left out is the events and not the
    // evaluation.
    EXPECT_NEAR(after - before, 0.1f, 1e-4f);
    // Once firing is over the flag must be gone, or later evaluations would collect no events
    // either.
    EXPECT_EQ(animator->GetStateFlags() & kAnimatorFiringEvents, 0u);
}

} // namespace
} // namespace animation_test
