/*
 * Puts behaviours on game objects, drives them through frames, single update passes, messages,
 * activation, destruction and storage, and compares the calls that reached the scripts with an
 * exact list. The script classes record each call in one shared list, and TakeCalls hands that
 * list over and empties it, so a bare TakeCalls() separates the setup from the step under test.
 * Hook() runs inside a recorded call, which lets a test throw or destroy the object in the middle
 * of a callback. RunFrame covers delayed calls and the passes together, while
 * GetBehaviourManager().Update() runs the update pass without the delayed calls. What is reported
 * and not called is read from a LogRecorder, which has to exist before the step that logs.
 */
#include "Runtime/Scripting/Tests/ScriptBehaviourTestSupport.h"

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace behaviour_test
{
namespace
{
using Strings = std::vector<std::string>;

// Adds nothing to the fixture; it gives the tests below their suite name.
class ScriptBehaviours : public ScriptBehaviourTest
{
};

// Follows one script from creation to destruction. Awake and OnEnable run while the behaviour is
// being added, whereas Start waits for the first frame and comes before even FixedUpdate. The
// second frame repeats the updates without Start.
TEST_F(ScriptBehaviours, EventsReachTheScriptInOrder)
{
    GameObject* gameObject = MakeGameObject("Player");
    AddBehaviour(*gameObject, ClassOf<Recorder>());
    EXPECT_EQ(TakeCalls(), (Strings{"Recorder.Awake", "Recorder.OnEnable"}));
    RunFrame();
    EXPECT_EQ(TakeCalls(), (Strings{"Recorder.Start", "Recorder.FixedUpdate", "Recorder.Update", "Recorder.LateUpdate"}));
    RunFrame();
    EXPECT_EQ(TakeCalls(), (Strings{"Recorder.FixedUpdate", "Recorder.Update", "Recorder.LateUpdate"}));
    // OnDisable comes during the deactivation itself and not with the next frame, and that frame
    // then calls nothing.
    gameObject->Deactivate(kNormalDeactivate);
    EXPECT_EQ(TakeCalls(), (Strings{"Recorder.OnDisable"}));
    RunFrame();
    EXPECT_TRUE(TakeCalls().empty());
    // The object is already inactive and OnDisable was delivered then, so destruction adds
    // OnDestroy alone.
    DestroyObjectImmediate(gameObject);
    EXPECT_EQ(TakeCalls(), (Strings{"Recorder.OnDestroy"}));
}

TEST_F(ScriptBehaviours, StartPrecedesTheFirstUpdateWhenTheDelayedStartHasNotRun)
{
    GameObject* gameObject = MakeGameObject("Player");
    AddBehaviour(*gameObject, ClassOf<Recorder>());
    TakeCalls();
    // The manager's pass is called directly, so the start queued when the behaviour was added is
    // still waiting. The pass has to run Start itself before the first Update.
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeCalls(), (Strings{"Recorder.Start", "Recorder.Update"}));
    // The queued start finds Start done and does not repeat it.
    m_Calls->Update(7);
    EXPECT_TRUE(TakeCalls().empty());
}

// Awake depends on the game object being active, OnEnable on the behaviour being enabled as well.
// An enabled behaviour on an inactive object therefore gets neither call.
TEST_F(ScriptBehaviours, ActivationDecidesWhatAwakeAndEnableSee)
{
    struct Case
    {
        const char* name;
        bool active;
        bool enabled;
        Strings expected;
    };
    const Case cases[] = {
        {"enabled on active", true, true, {"Recorder.Awake", "Recorder.OnEnable"}},
        {"disabled on active gets only Awake", true, false, {"Recorder.Awake"}},
        {"inactive gets nothing", false, true, {}},
    };
    for (const Case& c : cases)
    {
        // A fresh game object for each case, since Awake is expected from each active one.
        GameObject* gameObject = MakeGameObject(c.name, c.active);
        AddBehaviour(*gameObject, ClassOf<Recorder>(), c.enabled);
        EXPECT_EQ(TakeCalls(), c.expected) << c.name;
    }
}

TEST_F(ScriptBehaviours, DisablingCancelsThePendingStartAndStartRunsOnce)
{
    GameObject* gameObject = MakeGameObject("Player");
    MonoBehaviour* behaviour = AddBehaviour(*gameObject, ClassOf<Recorder>());
    // Disabling before any frame has run must take the queued start out of the delayed calls,
    // leaving 0. Enabling again queues exactly one, so the count cannot grow by toggling.
    behaviour->SetEnabled(false);
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    behaviour->SetEnabled(true);
    EXPECT_EQ(m_Calls->GetCallCount(), 1u);
    TakeCalls();
    RunFrame();
    // The second frame would show a Start that is repeated after the first one has run.
    RunFrame();
    const Strings calls = TakeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Recorder.Start"), 1);
}

TEST_F(ScriptBehaviours, AnExceptionInAwakeDisablesAndSkipsOnEnable)
{
    // Set before the behaviour is added, because Awake runs inside AddBehaviour. The call is
    // recorded before the hook raises, so the failing Awake still appears in the list.
    Hook() = [](srt::Object*, const std::string& what)
    {
        if (what == "Awake")
            RaiseInvalidOperation("awake failed");
    };
    scripting_test::LogRecorder log;
    GameObject* gameObject = MakeGameObject("Player");
    MonoBehaviour* behaviour = AddBehaviour(*gameObject, ClassOf<Recorder>());
    // Disabling leaves the update lists: the awoken script sees OnDisable, never OnEnable.
    EXPECT_EQ(TakeCalls(), (Strings{"Recorder.Awake", "Recorder.OnDisable"}));
    EXPECT_FALSE(behaviour->GetEnabled());
    RunFrame();
    EXPECT_TRUE(TakeCalls().empty());
    const auto entries = log.Entries();
    // Exactly one exception entry, counted after the extra frame: the failure is logged once and
    // the disabled script produces no more.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const scripting_test::LogRecorder::Entry& e) { return e.type == kLogTypeException; }),
              1);
}

TEST_F(ScriptBehaviours, DestroyingItselfInAwakeSkipsOnEnable)
{
    Hook() = [](srt::Object* self, const std::string& what)
    {
        // Destroys the native behaviour behind the script object while its Awake is still on the
        // stack. The code that called Awake must notice this on return and not go on to OnEnable.
        if (what == "Awake")
            DestroyObjectImmediate(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(self)));
    };
    GameObject* gameObject = MakeGameObject("Player");
    AddBehaviour(*gameObject, ClassOf<Recorder>());
    const Strings calls = TakeCalls();
    // Counts one name in place of comparing the whole list, so the test leaves open what the
    // destruction itself records after Awake.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Recorder.OnEnable"), 0);
    EXPECT_EQ(calls.front(), "Recorder.Awake");
    // The Transform is the one component left.
    EXPECT_EQ(gameObject->GetComponentCount(), 1);
}

TEST_F(ScriptBehaviours, MessagesHonourTheDisabledOption)
{
    GameObject* gameObject = MakeGameObject("Player");
    MonoBehaviour* behaviour = AddBehaviour(*gameObject, ClassOf<Recorder>());
    behaviour->SetEnabled(false);
    TakeCalls();
    struct Case
    {
        const MessageIdentifier* message;
        bool delivered;
    };
    // Both messages go to the same disabled behaviour. OnBecameVisible is still delivered and
    // OnWillRenderObject is held back, so the choice belongs to the message and not to the
    // behaviour.
    const Case cases[] = {{&kOnBecameVisible, true}, {&kOnWillRenderObject, false}};
    for (const Case& c : cases)
    {
        MessageData data;
        gameObject->SendMessage(*c.message, data);
        // The expected entry is built from the message's own name, which works because the
        // Recorder methods have the same names as the messages they handle.
        const Strings expected = c.delivered ? Strings{std::string("Recorder.") + c.message->messageName} : Strings{};
        EXPECT_EQ(TakeCalls(), expected) << c.message->messageName;
    }
}

TEST_F(ScriptBehaviours, MessageValuesReachTheHandler)
{
    GameObject* gameObject = MakeGameObject("Player");
    AddBehaviour(*gameObject, ClassOf<Recorder>());
    TakeCalls();
    MessageData level;
    // The value has to arrive as the handler's int parameter; Recorder appends it to the name,
    // which gives "OnLevelWasLoaded:3".
    level.SetInt(3);
    gameObject->SendMessage(kOnLevelWasLoaded, level);
    EXPECT_EQ(TakeCalls(), (Strings{"Recorder.OnLevelWasLoaded:3"}));
    // A handler without parameters still receives a message that has one.
    MessageData collider;
    // The game object merely serves as a pointer with a matching class ID. Recorder's
    // OnTriggerStay takes no parameter, so the pointer is dropped on the way.
    collider.SetPointer(gameObject, GameObject::kClassID);
    gameObject->SendMessage(kOnTriggerStay, collider);
    EXPECT_EQ(TakeCalls(), (Strings{"Recorder.OnTriggerStay"}));
}

TEST_F(ScriptBehaviours, MessageMaskComesFromTheHandlers)
{
    GameObject* gameObject = MakeGameObject("Player");
    MonoBehaviour* recorder = AddBehaviour(*gameObject, ClassOf<Recorder>());
    // The comparison is exact: 2 + 16 + 512 = 530. A handler added to Recorder that contributes
    // another bit changes this number. Receiver has no message handlers, so its mask is 0.
    EXPECT_EQ(recorder->GetMessageMask(), 2u | 16u | 512u);
    MonoBehaviour* receiver = AddBehaviour(*gameObject, ClassOf<Receiver>());
    EXPECT_EQ(receiver->GetMessageMask(), 0u);
}

// Each case boxes a value of one type and calls a method whose parameter may have another.
// Fractions are cut towards zero and not rounded: 2.75 becomes 2 and -3.9 becomes -3. The expected
// floating-point texts have six decimals because the script formats them with std::to_string, so
// the int 7 passed to TakeFloat shows as 7.000000. The string "12" is not parsed into a number:
// the record names InvokeMember with the method and the argument, and TakeInt itself does not run.
TEST_F(ScriptBehaviours, OptionalArgumentsAreConvertedToTheParameter)
{
    GameObject* gameObject = MakeGameObject("Player");
    MonoBehaviour* behaviour = AddBehaviour(*gameObject, ClassOf<Receiver>());
    const CommonScriptingClasses& common = GetScriptingManager().GetCommonClasses();
    const int32_t seven = 7;
    // The value is 2.75, whatever the name suggests; a fraction above one half tells cutting (2)
    // from rounding (3).
    const float half = 2.75f;
    // Negative, so that cutting towards zero (-3) differs from rounding down (-4).
    const double big = -3.9;
    const double huge = 1e20;
    struct Case
    {
        const char* method;
        ScriptingObjectPtr argument;
        std::string expected;
    };
    const Case cases[] = {
        {"TakeFloat", ScriptingValueBox(common.int_32, &seven), "Receiver.TakeFloat:7.000000"},
        {"TakeInt", ScriptingValueBox(common.floatSingle, &half), "Receiver.TakeInt:2"},
        {"TakeInt", ScriptingValueBox(common.floatDouble, &big), "Receiver.TakeInt:-3"},
        {"TakeDouble", ScriptingValueBox(common.floatSingle, &half), "Receiver.TakeDouble:2.750000"},
        {"TakeInt", ScriptingValueBox(common.int_32, &seven), "Receiver.TakeInt:7"},
        {"TakeNothing", ScriptingValueBox(common.int_32, &seven), "Receiver.TakeNothing"},
        {"TakeInt", ScriptingStringNew("12"), "Receiver.InvokeMember:TakeInt:12"},
        // Out of the int range: a defined 0, not undefined behaviour.
        {"TakeInt", ScriptingValueBox(common.floatDouble, &huge), "Receiver.TakeInt:0"},
    };
    for (const Case& c : cases)
    {
        // Starts as null for each case, so a value found afterwards comes from this call.
        ScriptingExceptionPtr exception = nullptr;
        behaviour->CallMethodWithOptionalArgument(behaviour->FindMethod(c.method), c.argument, &exception);
        EXPECT_EQ(exception, nullptr) << c.method;
        EXPECT_EQ(TakeCalls(), (Strings{c.expected})) << c.method;
    }
}

TEST_F(ScriptBehaviours, ArgumentCountMismatchesCallNothing)
{
    GameObject* gameObject = MakeGameObject("Player");
    MonoBehaviour* behaviour = AddBehaviour(*gameObject, ClassOf<Receiver>());
    const int32_t one = 1;
    struct Case
    {
        ScriptingObjectPtr argument;
        const char* reason;
    };
    // A null argument counts as no parameter and a boxed value as one. TakeTwo needs two, so both
    // cases fail, each with its own text.
    const Case cases[] = {
        {nullptr, "Calling function TakeTwo with no parameters but the function requires 2."},
        {ScriptingValueBox(GetScriptingManager().GetCommonClasses().int_32, &one),
         "Calling function TakeTwo with 1 parameter but the function requires 2."},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case keeps the expected entry count at 1.
        scripting_test::LogRecorder log;
        // The mismatch is reported through the log and a null result. No exception pointer is
        // passed, so the call must cope with null there.
        EXPECT_EQ(behaviour->CallMethodWithOptionalArgument(behaviour->FindMethod("TakeTwo"), c.argument, nullptr),
                  nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, std::string("Failed to call function TakeTwo of class Receiver\n") + c.reason);
        EXPECT_TRUE(TakeCalls().empty());
    }
}

TEST_F(ScriptBehaviours, SecondPrepareForDestroyIsRefused)
{
    GameObject* gameObject = MakeGameObject("Player");
    MonoBehaviour* behaviour = AddBehaviour(*gameObject, ClassOf<Recorder>());
    TakeCalls();
    // On this component the call gives OnDestroy and no OnDisable, although the behaviour is still
    // enabled. The scriptable object further down gets both from the same function.
    behaviour->PrepareForDestroy();
    EXPECT_EQ(TakeCalls(), (Strings{"Recorder.OnDestroy"}));
    scripting_test::LogRecorder log;
    // The second call must leave the script alone: one log entry and no second OnDestroy.
    behaviour->PrepareForDestroy();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour");
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ScriptBehaviours, MissingAndInvalidScriptsAreReported)
{
    GameObject* gameObject = MakeGameObject("Holder");
    auto* behaviour = static_cast<MonoBehaviour*>(::Object::Produce(MonoBehaviour::kClassID));
    behaviour->ResetToDefaults();
    // The behaviour is attached without a script, so the loop below can set each bad class on it
    // directly.
    gameObject->AddComponentInternal(behaviour);
    struct Case
    {
        ScriptingClassPtr klass;
        std::string message;
    };
    const Case cases[] = {
        {ClassOf<AbstractScript>(), "The class named 'AbstractScript' is abstract. The script class can't be abstract!"},
        {ClassOf<PlainClass>(), "The class named 'PlainClass' is not derived from MonoBehaviour or ScriptableObject!"},
    };
    for (const Case& c : cases)
    {
        scripting_test::LogRecorder log;
        behaviour->SetScriptClass(c.klass, nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
        // A refused class leaves no instance behind, which lets the same behaviour serve the next
        // case.
        EXPECT_EQ(behaviour->GetInstance(), nullptr);
    }
    // A missing script is reported again whenever it is set again.
    auto* missing = static_cast<MonoBehaviour*>(::Object::Produce(MonoBehaviour::kClassID));
    missing->ResetToDefaults();
    for (int i = 0; i < 2; ++i)
    {
        scripting_test::LogRecorder log;
        // An empty reference stands for the missing script. This behaviour was never added to a
        // game object, hence the '<null>' in the message, and the entry is a warning.
        missing->SetScript(PPtr<MonoScript>(), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "The referenced script on this Behaviour (Game Object '<null>') is missing!");
        EXPECT_EQ(log.Entries()[0].type, kLogTypeWarning);
    }
}

// A scriptable object uses the same native MonoBehaviour class but has no game object whose
// activation could trigger Awake. The script has to be set first; ResetAndAwakeNewObject then
// delivers Awake and OnEnable.
TEST_F(ScriptBehaviours, ScriptableObjectsAwakeWithoutGameObject)
{
    MonoScript* script = MakeScript(ClassOf<Settings>());
    auto* settings = static_cast<MonoBehaviour*>(::Object::Produce(MonoBehaviour::kClassID));
    settings->SetScript(PPtr<MonoScript>(script), nullptr);
    ResetAndAwakeNewObject(*settings, true);
    EXPECT_EQ(settings->GetScriptType(), kScriptTypeScriptableObjectDerived);
    EXPECT_EQ(TakeCalls(), (Strings{"Settings.Awake", "Settings.OnEnable"}));
    // With no game object to deactivate, this one call delivers OnDisable and then OnDestroy.
    settings->PrepareForDestroy();
    EXPECT_EQ(TakeCalls(), (Strings{"Settings.OnDisable", "Settings.OnDestroy"}));
}

TEST_F(ScriptBehaviours, TemplateStateMachineBehaviourGetsNoCalls)
{
    GameObject* gameObject = MakeGameObject("Animator");
    MonoBehaviour* behaviour = AddBehaviour(*gameObject, ClassOf<StateLogic>());
    TakeCalls();
    // While the behaviour is persistent it counts as a template, and both routes to the script are
    // closed: the direct update call and the message.
    behaviour->SetIsPersistent(true);
    behaviour->CallUpdateMethod(kScriptMethodUpdate);
    MessageData data;
    gameObject->SendMessage(kOnBecameVisible, data);
    EXPECT_TRUE(TakeCalls().empty());
    // Clearing the flag is enough to let updates through again, with the same instance.
    behaviour->SetIsPersistent(false);
    behaviour->CallUpdateMethod(kScriptMethodUpdate);
    EXPECT_EQ(TakeCalls(), (Strings{"StateLogic.Update"}));
}

// The passes resolve each behaviour's update calls once; they must follow what
// can change afterwards: the object's persistence and the script itself.
TEST_F(ScriptBehaviours, UpdatePassesFollowTheTemplateStateAndAReplacedScript)
{
    GameObject* gameObject = MakeGameObject("Animator");
    MonoBehaviour* logic = AddBehaviour(*gameObject, ClassOf<StateLogic>());
    MonoBehaviour* recorder = AddBehaviour(*gameObject, ClassOf<Recorder>());
    // Gets the starts out of the way and lets the passes resolve their calls before anything
    // changes, so the steps below test a resolved state.
    RunFrame();
    TakeCalls();
    logic->SetIsPersistent(true);
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeCalls(), (Strings{"Recorder.Update"}));
    logic->SetIsPersistent(false);
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeCalls(), (Strings{"StateLogic.Update", "Recorder.Update"}));

    // A new script gives a new instance, whose own Update the passes call.
    recorder->SetScript(PPtr<MonoScript>(MakeScript(ClassOf<DerivedRecorder>())), nullptr);
    // Drops whatever the replacement itself records, so the next list holds the pass alone.
    TakeCalls();
    GetBehaviourManager().Update();
    // DerivedRecorder records its override as "DerivedUpdate". "Recorder.Update" in this place
    // would mean that the pass still used the call resolved for the old script.
    EXPECT_EQ(TakeCalls(), (Strings{"StateLogic.Update", "DerivedRecorder.DerivedUpdate"}));
    recorder->SetScript(PPtr<MonoScript>(MakeScript(ClassOf<StaticUpdater>())), nullptr);
    TakeCalls();
    // A whole frame, so that every update kind is covered. StaticUpdater has just a static Update,
    // which is no callback, and the replaced behaviour drops out of the list.
    RunFrame();
    EXPECT_EQ(TakeCalls(), (Strings{"StateLogic.Update"}));
}

TEST_F(ScriptBehaviours, ABehaviourTakenOffItsGameObjectIsNotUpdated)
{
    GameObject* gameObject = MakeGameObject("Player");
    AddBehaviour(*gameObject, ClassOf<Recorder>());
    MonoBehaviour* taken = AddBehaviour(*gameObject, ClassOf<Recorder>());
    RunFrame();
    TakeCalls();
    // Still registered, but without a game object it is not active.
    gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(taken));
    ASSERT_TRUE(taken->IsActiveAndEnabled());
    RunFrame();
    // One set of calls although two behaviours were updated before: the one still on the game
    // object goes on as usual.
    EXPECT_EQ(TakeCalls(), (Strings{"Recorder.FixedUpdate", "Recorder.Update", "Recorder.LateUpdate"}));
    DestroyObjectImmediate(taken);
    TakeCalls();
}

// The middle one of three behaviours fails or disappears during the pass, so there is a neighbour
// before it and one after it. All three must be updated in that pass. In the next one a script
// that threw is still there (3), while a destroyed one is gone (2).
TEST_F(ScriptBehaviours, AnUpdateThatThrowsOrDestroysItsBehaviourLeavesThePassGoing)
{
    const struct
    {
        const char* name;
        void (*inUpdate)(srt::Object* self);
        size_t exceptions;
        size_t updatesInTheNextPass;
    } cases[] = {
        {"throws", [](srt::Object*) { RaiseInvalidOperation("update failed"); }, 1, 3},
        {"destroys itself",
         [](srt::Object* self)
         { DestroyObjectImmediate(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(self))); },
         0, 2},
        {"destroys itself, then throws",
         [](srt::Object* self)
         {
             // The order matters: by the time the exception reaches the caller, the native
             // behaviour is already gone. The exception must still be logged once.
             DestroyObjectImmediate(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(self)));
             RaiseInvalidOperation("update failed");
         },
         1, 2},
    };
    for (const auto& c : cases)
    {
        GameObject* gameObject = MakeGameObject("Player");
        AddBehaviour(*gameObject, ClassOf<Recorder>());
        // The instance is kept to recognise the middle script in the hook, where all three record
        // the same name.
        srt::Object* middle =
            reinterpret_cast<srt::Object*>(AddBehaviour(*gameObject, ClassOf<Recorder>())->GetInstance());
        AddBehaviour(*gameObject, ClassOf<Recorder>());
        RunFrame();
        TakeCalls();
        Hook() = [&c, middle](srt::Object* self, const std::string& what)
        {
            if (self == middle && what == "Update")
                c.inUpdate(self);
        };
        // Counts updates alone, so records made by the destruction do not enter the number.
        const auto updates = [](const Strings& calls)
        { return static_cast<size_t>(std::count(calls.begin(), calls.end(), "Recorder.Update")); };
        scripting_test::LogRecorder log;
        GetBehaviourManager().Update();
        // Three in each case, because a call is recorded before its hook runs.
        EXPECT_EQ(updates(TakeCalls()), 3u) << c.name;
        const auto entries = log.Entries();
        EXPECT_EQ(static_cast<size_t>(std::count_if(entries.begin(), entries.end(),
                                                    [](const scripting_test::LogRecorder::Entry& e)
                                                    { return e.type == kLogTypeException; })),
                  c.exceptions)
            << c.name;
        // Cleared before the next pass, or the throwing case would throw again. It also refers to
        // this iteration's case and instance.
        Hook() = nullptr;
        GetBehaviourManager().Update();
        EXPECT_EQ(updates(TakeCalls()), c.updatesInTheNextPass) << c.name;
        // Removes the remaining behaviours, so the next case again counts just its own three.
        DestroyObjectImmediate(gameObject);
        TakeCalls();
    }
}

TEST_F(ScriptBehaviours, ModulesReceiveGUIRenderAndCoroutineWork)
{
    // Static, so the hook lambdas can use it without a capture. It keeps its contents between runs
    // of the test, hence the clear().
    static std::vector<std::string> modules;
    modules.clear();
    MonoBehaviourModuleHooks hooks;
    hooks.addRenderObjectBehaviour = [](BehaviourListNode&) { modules.push_back("render list"); };
    hooks.invokeOnGUI = [](void*, void*, void*, MonoBehaviourGUILayoutCache&, ScriptingMethodPtr method, InstanceID)
    { modules.push_back(std::string("gui ") + ScriptingMethodGetName(method)); };
    hooks.addGUIBehaviour = [](BehaviourListNode&) { modules.push_back("gui list"); };
    hooks.tryStartCoroutine = [](MonoBehaviour&, ScriptingObjectPtr, ScriptingMethodPtr method)
    {
        modules.push_back(std::string("coroutine ") + ScriptingMethodGetName(method));
        return static_cast<Coroutine*>(nullptr);
    };
    // Installed before the behaviours are added, because the render and GUI lists are filled while
    // Recorder is being added.
    SetMonoBehaviourModuleHooks(&hooks);
    GameObject* gameObject = MakeGameObject("Player");
    MonoBehaviour* recorder = AddBehaviour(*gameObject, ClassOf<Recorder>());
    // Calls OnGUI directly with null arguments; the hook receives the script's method in place of
    // the script being called.
    recorder->InvokeOnGUI(nullptr, nullptr, nullptr);
    AddBehaviour(*gameObject, ClassOf<CoroutineStarter>());
    // CoroutineStarter's Start returns an Enumerator, so the frame hands that result to the
    // coroutine hook and "coroutine Start" comes last.
    RunFrame();
    EXPECT_EQ(modules, (Strings{"render list", "gui list", "gui OnGUI", "coroutine Start"}));
}

// This test installs no module hooks. The report comes while the behaviour is being added, so no
// frame is needed, and it must appear exactly once.
TEST_F(ScriptBehaviours, OnGUIWithoutTheGUIModuleIsReported)
{
    scripting_test::LogRecorder log;
    GameObject* gameObject = MakeGameObject("Player");
    AddBehaviour(*gameObject, ClassOf<Recorder>());
    const Strings console = log.Console();
    EXPECT_EQ(
        std::count(console.begin(), console.end(),
                   "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n"),
        1);
}

TEST_F(ScriptBehaviours, ExecutionOrderOrdersTheUpdates)
{
    MakeScript(ClassOf<Receiver>());
    MonoScript* late = MakeScript(ClassOf<DerivedRecorder>(), 10);
    MonoScript* early = MakeScript(ClassOf<Recorder>(), -10);
    (void)late;
    (void)early;
    GameObject* gameObject = MakeGameObject("Player");
    // Added in the opposite order to the expected one, so the result can come from the execution
    // orders (-10 before 10) and not from the order of adding.
    AddBehaviour(*gameObject, ClassOf<DerivedRecorder>());
    AddBehaviour(*gameObject, ClassOf<Recorder>());
    TakeCalls();
    GetBehaviourManager().Update();
    // No delayed start has run, so each Start comes directly before its own script's first Update
    // and not in a round of its own.
    EXPECT_EQ(TakeCalls(), (Strings{"Recorder.Start", "Recorder.Update", "DerivedRecorder.Start",
                                    "DerivedRecorder.DerivedUpdate"}));
}

TEST_F(ScriptBehaviours, HooksGiveTheComponentRulesTheScriptClass)
{
    GameObject* gameObject = MakeGameObject("Player");
    std::string error;
    // The class ID alone names just the native MonoBehaviour; the script class passed beside it
    // decides which script the new component gets.
    Component* added = AddComponent(*gameObject, MonoBehaviour::kClassID, ClassOf<Recorder>(), &error);
    ASSERT_NE(added, nullptr) << error;
    EXPECT_EQ(static_cast<MonoBehaviour*>(added)->GetScriptClass(), ClassOf<Recorder>());
    EXPECT_EQ(TakeCalls(), (Strings{"Recorder.Awake", "Recorder.OnEnable"}));
    // A script's required components come first.
    MakeScript(ClassOf<Receiver>());
    ASSERT_NE(AddComponent(*gameObject, MonoBehaviour::kClassID, ClassOf<NeedsReceiver>(), &error), nullptr) << error;
    // Transform, Recorder, Receiver and NeedsReceiver: one request added two components, with the
    // required Receiver at index 2 ahead of the script that needs it.
    ASSERT_EQ(gameObject->GetComponentCount(), 4);
    EXPECT_EQ(static_cast<MonoBehaviour&>(gameObject->GetComponentAtIndex(2)).GetScriptClass(), ClassOf<Receiver>());
    EXPECT_EQ(static_cast<MonoBehaviour&>(gameObject->GetComponentAtIndex(3)).GetScriptClass(),
              ClassOf<NeedsReceiver>());
}
TEST_F(ScriptBehaviours, TheScriptAndItsFieldsRoundTrip)
{
    MonoBehaviour* behaviour = AddBehaviour(*MakeGameObject("Player"), ClassOf<Receiver>());
    // Written straight into the script instance, so the value has to be picked up from there when
    // the object is stored.
    reinterpret_cast<Receiver*>(behaviour->GetInstance())->speed = 12;
    std::unique_ptr<TypeTree> tree = BuildObjectTree(*behaviour);
    Strings names;
    for (TypeTreeIterator child = tree->Root().Children(); child; child = child.Next())
        names.push_back(child.Name());
    // The script's own field follows the native ones in the same tree, so the order of this list
    // is the order of the stored data.
    EXPECT_EQ(names, (Strings{"m_GameObject", "m_Enabled", "m_Script", "m_Name", "speed"}));
    EXPECT_STREQ(FindChild(tree->Root(), "m_Script").Type(), "PPtr<MonoScript>");

    StoredBytes bytes = StoreObject(*behaviour);
    auto* copy = static_cast<MonoBehaviour*>(::Object::Produce(MonoBehaviour::kClassID));
    // The number of bytes read equals the number stored, so reading and writing agree on the
    // layout and nothing is left over.
    EXPECT_EQ(ReadObject(*copy, bytes), bytes.Size());
    EXPECT_EQ(copy->GetScript(), behaviour->GetScript());
    // The copy was given no script by hand; reading the script reference must create the instance
    // before the field values can go into it.
    ASSERT_NE(copy->GetInstance(), nullptr);
    EXPECT_EQ(reinterpret_cast<Receiver*>(copy->GetInstance())->speed, 12);
}
} // namespace
} // namespace behaviour_test
