// The behaviour messages against the real script bridge: script behaviours of
// a small test image receive the state machine messages through their
// classes' method caches.

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Animation/Kinetra/Tests/Support/StateMachineBuilders.h"
#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"

#include <gtest/gtest.h>

namespace state_machine_scripts
{
using namespace srt;

// Shared log that the script methods append to and the tests compare. The function-local static is
// built on first use and outlives each test, so entries stay until somebody clears them. SetUp
// does so, and tests that send twice clear it in between.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
// Read by the test sender; a releasing script clears it.
bool& ControllerHasMemory()
{
    // Starts true. Releaser and MachineReleaser set it to false from inside a script call, and it
    // stays false until SetUp or the test itself sets it again.
    static bool has = true;
    return has;
}

// Root of a minimal engine class hierarchy: Object, Component, Behaviour and MonoBehaviour, with
// GameObject directly under Object. The C++ names carry a Class suffix; scripts and lookups see
// the names given in RegisterEngineImage.
struct EngineObject : srt::Object
{
    KV_CLASS(EngineObject);
    IntPtr m_CachedPtr;
};
struct ComponentClass : EngineObject
{
    KV_CLASS(ComponentClass);
};
struct BehaviourClass : ComponentClass
{
    KV_CLASS(BehaviourClass);
};
struct MonoBehaviourClass : BehaviourClass
{
    KV_CLASS(MonoBehaviourClass);
};
struct GameObjectClass : EngineObject
{
    KV_CLASS(GameObjectClass);
};
// Value argument of the state messages, nine 32-bit words in a row. The third one, index 2, is the
// full path ID, the same word that InfoOf fills on the native side. Moving a field here would make
// the scripts print a different word.
struct StateInfo
{
    KV_CLASS(StateInfo);
    int32_t w0, w1, fullPath, w3, w4, w5, w6, w7, w8;
};
// Extra last argument of the longer message methods. The scripts print only the version, which the
// handle test expects to be 7.
struct PlayableHandle
{
    KV_CLASS(PlayableHandle);
    IntPtr handle;
    int32_t version;
};

// Records the layer as well as the path, so a log entry shows which layer's send reached it.
// SecondEnter leaves the layer out.
struct FirstEnter : MonoBehaviourClass
{
    KV_CLASS(FirstEnter);
    void OnStateEnter(srt::Object*, StateInfo info, int32_t layer)
    {
        Calls().push_back("first enter " + std::to_string(info.fullPath) + " layer " + std::to_string(layer));
    }
};
struct SecondEnter : MonoBehaviourClass
{
    KV_CLASS(SecondEnter);
    void OnStateEnter(srt::Object*, StateInfo info, int32_t)
    {
        Calls().push_back("second enter " + std::to_string(info.fullPath));
    }
};
// Clears the flag that TableSender::HasMemory reports, so the sender has lost its memory by the
// time the script call returns.
struct Releaser : MonoBehaviourClass
{
    KV_CLASS(Releaser);
    void OnStateEnter(srt::Object*, StateInfo, int32_t)
    {
        Calls().push_back("releaser");
        ControllerHasMemory() = false;
    }
};
struct Thrower : MonoBehaviourClass
{
    KV_CLASS(Thrower);
    void OnStateEnter(srt::Object*, StateInfo, int32_t)
    {
        // Recorded before the raise, so the log shows the method was entered although it never
        // finishes.
        Calls().push_back("thrower");
        RaiseInvalidOperation("state script failed");
    }
};
// Counterpart of Releaser for the state machine message. It takes the short form, without a
// playable handle.
struct MachineReleaser : MonoBehaviourClass
{
    KV_CLASS(MachineReleaser);
    void OnStateMachineEnter(srt::Object*, int32_t)
    {
        Calls().push_back("machine releaser");
        ControllerHasMemory() = false;
    }
};
// Mixes both method lengths in one class: update and machine enter take the handle, machine exit
// takes only the ID. It has no OnStateEnter.
struct WithHandle : MonoBehaviourClass
{
    KV_CLASS(WithHandle);
    void OnStateUpdate(srt::Object*, StateInfo, int32_t, PlayableHandle handle)
    {
        Calls().push_back("update handle " + std::to_string(handle.version));
    }
    void OnStateMachineEnter(srt::Object*, int32_t id, PlayableHandle handle)
    {
        Calls().push_back("machine enter " + std::to_string(id) + " handle " + std::to_string(handle.version));
    }
    void OnStateMachineExit(srt::Object*, int32_t id) { Calls().push_back("machine exit " + std::to_string(id)); }
};

void EngineObject::RegisterClass(ClassBuilder<EngineObject>& c)
{
    c.field<&EngineObject::m_CachedPtr>("m_CachedPtr", Private);
}
void ComponentClass::RegisterClass(ClassBuilder<ComponentClass>& c)
{
    c.extends<EngineObject>();
}
void BehaviourClass::RegisterClass(ClassBuilder<BehaviourClass>& c)
{
    c.extends<ComponentClass>();
}
void MonoBehaviourClass::RegisterClass(ClassBuilder<MonoBehaviourClass>& c)
{
    c.extends<BehaviourClass>();
}
void GameObjectClass::RegisterClass(ClassBuilder<GameObjectClass>& c)
{
    // Extends Object rather than Component, since a game object is the holder of components and
    // not one of them.
    c.extends<EngineObject>();
}
void StateInfo::RegisterClass(ClassBuilder<StateInfo>& c)
{
    c.field<&StateInfo::w0>("w0");
    c.field<&StateInfo::w1>("w1");
    // The only word registered under a descriptive name. The registrations follow the struct's
    // declaration order.
    c.field<&StateInfo::fullPath>("m_FullPath");
    c.field<&StateInfo::w3>("w3");
    c.field<&StateInfo::w4>("w4");
    c.field<&StateInfo::w5>("w5");
    c.field<&StateInfo::w6>("w6");
    c.field<&StateInfo::w7>("w7");
    c.field<&StateInfo::w8>("w8");
}
void PlayableHandle::RegisterClass(ClassBuilder<PlayableHandle>& c)
{
    c.field<&PlayableHandle::handle>("m_Handle");
    c.field<&PlayableHandle::version>("m_Version");
}
void FirstEnter::RegisterClass(ClassBuilder<FirstEnter>& c)
{
    c.extends<MonoBehaviourClass>();
    // The string is the name the message is looked up by. FirstEnter registers nothing else, so an
    // exit message sent to it finds no method and counts as not delivered.
    c.method<&FirstEnter::OnStateEnter>("OnStateEnter");
}
void SecondEnter::RegisterClass(ClassBuilder<SecondEnter>& c)
{
    c.extends<MonoBehaviourClass>();
    c.method<&SecondEnter::OnStateEnter>("OnStateEnter");
}
void Releaser::RegisterClass(ClassBuilder<Releaser>& c)
{
    c.extends<MonoBehaviourClass>();
    c.method<&Releaser::OnStateEnter>("OnStateEnter");
}
void Thrower::RegisterClass(ClassBuilder<Thrower>& c)
{
    c.extends<MonoBehaviourClass>();
    c.method<&Thrower::OnStateEnter>("OnStateEnter");
}
void MachineReleaser::RegisterClass(ClassBuilder<MachineReleaser>& c)
{
    c.extends<MonoBehaviourClass>();
    c.method<&MachineReleaser::OnStateMachineEnter>("OnStateMachineEnter");
}
void WithHandle::RegisterClass(ClassBuilder<WithHandle>& c)
{
    c.extends<MonoBehaviourClass>();
    c.method<&WithHandle::OnStateUpdate>("OnStateUpdate");
    c.method<&WithHandle::OnStateMachineEnter>("OnStateMachineEnter");
    c.method<&WithHandle::OnStateMachineExit>("OnStateMachineExit");
}

// Publishes the C++ types under engine namespace and class names. ComponentClass, for example,
// becomes KavelEngine.Component.
void RegisterEngineImage(ImageBuilder& image)
{
    image.add<EngineObject>("KavelEngine", "Object");
    image.add<ComponentClass>("KavelEngine", "Component");
    image.add<BehaviourClass>("KavelEngine", "Behaviour");
    image.add<MonoBehaviourClass>("KavelEngine", "MonoBehaviour");
    image.add<GameObjectClass>("KavelEngine", "GameObject");
    image.add<StateInfo>("KavelEngine", "AnimatorStateInfo");
    image.add<PlayableHandle>("KavelEngine", "PlayableHandle");
}
// Namespace and names must match the strings AddBehaviour passes to FindScriptingClass. A new
// script class has to be added here before a test can attach it.
void RegisterScriptImage(ImageBuilder& image)
{
    image.add<FirstEnter>("StateMachineTest", "FirstEnter");
    image.add<SecondEnter>("StateMachineTest", "SecondEnter");
    image.add<Releaser>("StateMachineTest", "Releaser");
    image.add<Thrower>("StateMachineTest", "Thrower");
    image.add<WithHandle>("StateMachineTest", "WithHandle");
    image.add<MachineReleaser>("StateMachineTest", "MachineReleaser");
}
// One registration function per image; the count of 1 handed to DeclareImage below has to follow
// the array if it grows.
const ImageRegistration kEngineImage[] = {&RegisterEngineImage};
const ImageRegistration kScriptImage[] = {&RegisterScriptImage};
// Declared before the runtime starts.
const bool g_Images =
    (DeclareImage("KavelEngine.dll", kEngineImage, 1), DeclareImage("StateMachineScripts.dll", kScriptImage, 1), true);
} // namespace state_machine_scripts

namespace kinetra_test
{
namespace
{
using state_machine_scripts::Calls;
using state_machine_scripts::ControllerHasMemory;

// The parts of a log call that the tests check.
struct LoggedWarning
{
    std::string message;
    int32_t mode;
    int32_t instanceID;
};
std::vector<LoggedWarning>& Logged()
{
    static std::vector<LoggedWarning> logged;
    return logged;
}
// Installed as the stack trace provider, so it sees each log call that asks for script context. It
// keeps the message, mode and instance ID and leaves the reference parameters untouched.
void RecordLogContext(const std::string& message, std::string&, std::string&, int32_t, std::string&, int32_t&,
                      int32_t mode, int32_t instanceID)
{
    Logged().push_back(LoggedWarning{message, mode, instanceID});
}

// The controller playable's side of the sender, over a behaviour table.
class TableSender final : public IStateMachineBehaviourSender
{
public:
    // Reads the shared flag on each call instead of a member, because a running script has to be
    // able to change the answer in the middle of a send.
    bool HasMemory() const override { return ControllerHasMemory(); }
    bool GetSecondStateFlag() const override { return true; }
    const BehaviourReference* GetBehaviours(uint32_t& count) const override
    {
        // The returned pointer leads into the vector, so it holds only until the table is next
        // resized or replaced.
        count = static_cast<uint32_t>(behaviours.size());
        return behaviours.data();
    }
    const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const override { return &description; }

    std::vector<BehaviourReference> behaviours;
    StateMachineBehaviourVectorDescription description;
};

// Starts the script runtime, loads the two images and wires a sender to a behaviour table. Tests
// fill the table with AddBehaviour, list its indices per state and layer with File, send a
// message, and then compare Calls() and Logged().
class StateMachineBehaviourTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        // Runs once per process: later tests reuse the result, and a runtime that is already
        // running is accepted. After a failed start the stored false makes every later test of the
        // fixture stop at the assertion below.
        static const bool started =
            state_machine_scripts::g_Images && (srt::IsRunning() || ScriptingStart("Kavel Root Domain"));
        ASSERT_TRUE(started) << srt::StartError();
        // Callbacks of the native classes the fixture creates, plus their bases. Only Behaviour
        // and MonoBehaviour also have initialize and cleanup steps.
        const struct
        {
            int32_t id;
            ClassCallbackFunction reg, init, cleanup;
        } classes[] = {
            {Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, &Behaviour::CleanupClass},
            {MonoBehaviour::kClassID, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass,
             &MonoBehaviour::CleanupClass},
            {NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr},
            {TextAsset::kClassID, &TextAsset::RegisterClass, nullptr, nullptr},
            {MonoScript::kClassID, &MonoScript::RegisterClass, nullptr, nullptr},
            {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr},
            {GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr},
            {MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr},
        };
        for (const auto& c : classes)
            RegisterClassCallbacks(c.id, c.reg, c.init, nullptr, c.cleanup);
        kinetra::InitializeAnimationRuntime();
        GameObjectTest::SetUp();
        m_Scripts = static_cast<MonoManager*>(::Object::Produce(MonoManager::kClassID));
        // The names are the ones the images were declared under, and AddBehaviour looks its
        // classes up in the second. The engine image comes first because the script classes derive
        // from its MonoBehaviour.
        m_Scripts->SetAssemblyNames({"KavelEngine.dll", "StateMachineScripts.dll"});
        m_Scripts->AwakeAfterLoad(0);
        InstallScriptingObjectHooks();
        // Two separate objects on purpose: the sender belongs to m_Owner while the behaviours sit
        // on m_Holder. A warning carrying the owner's instance ID therefore cannot be confused
        // with the object of the behaviour.
        m_Owner = Produce<GameObject>();
        m_Holder = Produce<GameObject>();
        sender.m_Owner = m_Owner;
        // The sender keeps addresses of fixture members, so these must live as long as it is used.
        sender.m_ControllerPlayable = &m_Graph;
        sender.m_Sender = &table;
        // The logs and the flag are process-wide statics, so what the previous test left behind
        // has to go.
        Calls().clear();
        Logged().clear();
        ControllerHasMemory() = true;
        // Installed last, so nothing logged during the set-up lands in Logged().
        SetScriptStackTraceProvider(&RecordLogContext);
    }

    void TearDown() override
    {
        // Removed first, so messages logged during destruction are not recorded.
        SetScriptStackTraceProvider(nullptr);
        // Behaviours go before the scripts they refer to, and both before the manager. The base
        // class tears down last, after the hooks are gone.
        DestroyLiveObjectsOfClass(MonoBehaviour::kClassID);
        DestroyLiveObjectsOfClass(MonoScript::kClassID);
        // Still null when SetUp stopped at its assertion, because gtest runs TearDown even then.
        if (m_Scripts != nullptr)
            DestroySingleObject(m_Scripts);
        m_Scripts = nullptr;
        RemoveScriptBehaviourHooks();
        SetObjectScriptingHooks(nullptr);
        GameObjectTest::TearDown();
    }

    static void DestroyLiveObjectsOfClass(int32_t classID)
    {
        // Collects the objects before destroying them, so the search is finished when the set of
        // live objects starts to change.
        dynamic_array<::Object*> objects(kMemTempAlloc);
        ::Object::FindObjectsOfType(classID, objects);
        for (::Object* object : objects)
            DestroySingleObject(object);
    }

    // Appends a behaviour of the script class to the table at its end (or at
    // the given index, padding with empty references).
    MonoBehaviour* AddBehaviour(const char* className, uint32_t at, bool enabled = true)
    {
        ScriptingClassPtr klass = FindScriptingClass("StateMachineScripts.dll", "StateMachineTest", className);
        // One MonoScript serves all behaviours of a class. It is created on the first request
        // only, so adding FirstEnter twice gives two behaviours sharing one script.
        MonoScript* script = FindScriptByClass(klass);
        if (script == nullptr)
        {
            script = static_cast<MonoScript*>(::Object::Produce(MonoScript::kClassID));
            script->ResetToDefaults();
            script->Init("", className, "StateMachineTest", "StateMachineScripts.dll", false);
            script->AwakeAfterLoad(4);
        }
        auto* behaviour = static_cast<MonoBehaviour*>(::Object::Produce(MonoBehaviour::kClassID));
        behaviour->ResetToDefaults();
        behaviour->SetEnabled(enabled);
        behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
        m_Holder->AddComponentInternal(behaviour);
        // The table only grows. Adding at 3 to an empty table makes it four entries long with 0 to
        // 2 left as default references; adding at an index already in range replaces that entry.
        if (table.behaviours.size() <= at)
            table.behaviours.resize(at + 1);
        // The table holds an ID and not a pointer, so a destroyed behaviour leaves behind an entry
        // that no longer resolves.
        table.behaviours[at].m_InstanceID = behaviour->GetInstanceID();
        return behaviour;
    }

    // Files the behaviour indices under the key (keys added in sorted order).
    void File(uint32_t stateID, int32_t layer, std::vector<uint32_t> indices)
    {
        auto& description = table.description;
        // Taken before the indices are appended. After File(500, 0, {3, 7}) the range is start 0,
        // count 2; a following File(500, 1, {7, 3}) gets start 2, count 2 in the same flat list.
        const uint32_t start = static_cast<uint32_t>(description.m_StateMachineBehaviourIndices.size());
        description.m_StateMachineBehaviourRanges.pairs.push_back(
            {StateKey{stateID, layer}, StateRange{start, static_cast<uint32_t>(indices.size())}});
        for (uint32_t i : indices)
            description.m_StateMachineBehaviourIndices.push_back(i);
    }

    static StateInfoValue InfoOf(uint32_t fullPathID)
    {
        StateInfoValue info;
        // Word 2 arrives in the scripts as StateInfo::fullPath, so InfoOf(500) makes FirstEnter
        // print 500.
        info.m_Words[2] = fullPathID;
        return info;
    }

    // Keeps the bridge's reports about the small engine image off the console.
    LogCapture m_Console;
    MonoManager* m_Scripts = nullptr;
    GameObject* m_Owner = nullptr;
    GameObject* m_Holder = nullptr;
    RecordingGraph m_Graph;
    // What the sender asks for behaviours, ranges and memory; AddBehaviour and File write into it.
    TableSender table;
    StateMachineBehaviourSender sender;
};

using Strings = std::vector<std::string>;

// The table has holes at 0 to 2 and 4 to 6. Layer 1 lists the same two behaviours the other way
// round, which shows that the order comes from the filed index list and not from table positions.
TEST_F(StateMachineBehaviourTest, EveryBehaviourOfTheStateReceivesTheMessageInIndexOrder)
{
    AddBehaviour("FirstEnter", 3);
    AddBehaviour("SecondEnter", 7);
    File(500, 0, {3, 7});
    File(500, 1, {7, 3});
    EXPECT_TRUE(SendStateMessage(sender, InfoOf(500), 0, kOnStateEnter));
    EXPECT_EQ(Calls(), (Strings{"first enter 500 layer 0", "second enter 500"}));
    Calls().clear();
    EXPECT_TRUE(SendStateMessage(sender, InfoOf(500), 1, kOnStateEnter));
    EXPECT_EQ(Calls(), (Strings{"second enter 500", "first enter 500 layer 1"}));
    Calls().clear();
    // The same state on a layer without behaviours, another state, a message
    // the scripts do not have.
    EXPECT_FALSE(SendStateMessage(sender, InfoOf(500), 2, kOnStateEnter));
    EXPECT_FALSE(SendStateMessage(sender, InfoOf(501), 0, kOnStateEnter));
    EXPECT_FALSE(SendStateMessage(sender, InfoOf(500), 0, kOnStateExit));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(StateMachineBehaviourTest, LongerMethodsReceiveThePlayableHandleLast)
{
    AddBehaviour("WithHandle", 0);
    // 40 is the machine's ID and 500 the state's. The smaller key is filed first because File does
    // not sort.
    File(40, 0, {0});
    File(500, 0, {0});
    EXPECT_TRUE(SendStateMessage(sender, InfoOf(500), 0, kOnStateUpdate));
    EXPECT_TRUE(SendStateMachineMessage(sender, 40, 0, kOnStateMachineEnter));
    EXPECT_TRUE(SendStateMachineMessage(sender, 40, 0, kOnStateMachineExit));
    // The exit method declares no handle and still runs, so the argument list is fitted to the
    // length of each method.
    EXPECT_EQ(Calls(), (Strings{"update handle 7", "machine enter 40 handle 7", "machine exit 40"}));
}

TEST_F(StateMachineBehaviourTest, AnUnknownMessageIsAWarningPerEligibleBehaviour)
{
    AddBehaviour("FirstEnter", 0);
    AddBehaviour("SecondEnter", 1, false);
    AddBehaviour("WithHandle", 2);
    // Of the four indices, 1 is disabled and 9 lies beyond the three table entries. That leaves 0
    // and 2, hence two warnings.
    File(500, 0, {0, 1, 2, 9});
    EXPECT_FALSE(SendStateMessage(sender, InfoOf(500), 0, 3));
    int warnings = 0;
    // Picked out by text, because the hook records other log calls as well.
    for (const LoggedWarning& w : Logged())
        if (w.message == "Unknow Message ID: 3")
        {
            ++warnings;
            EXPECT_EQ(w.mode, kLogModeWarningWithLocation);
            // The warning is attached to the object that owns the sender, not to the one holding
            // the behaviour.
            EXPECT_EQ(w.instanceID, m_Owner->GetInstanceID());
        }
    EXPECT_EQ(warnings, 2) << "the enabled behaviours only";
    EXPECT_TRUE(Calls().empty());
}

TEST_F(StateMachineBehaviourTest, StaleDestroyedAndDisabledBehavioursAreSkippedSilently)
{
    MonoBehaviour* destroyed = AddBehaviour("FirstEnter", 0);
    AddBehaviour("FirstEnter", 1, false);
    AddBehaviour("SecondEnter", 2);
    // Entry 0 keeps the instance ID of the object destroyed here.
    DestroySingleObject(destroyed);
    // In order: destroyed, disabled, past the end of the table, and live. Only the last may run,
    // and the send must go on past the first three to reach it.
    File(500, 0, {0, 1, 12, 2});
    EXPECT_TRUE(SendStateMessage(sender, InfoOf(500), 0, kOnStateEnter));
    EXPECT_EQ(Calls(), (Strings{"second enter 500"}));
    EXPECT_TRUE(Logged().empty());
}

TEST_F(StateMachineBehaviourTest, AThrowingBehaviourIsLoggedAndTheNextStillRuns)
{
    AddBehaviour("Thrower", 0);
    AddBehaviour("SecondEnter", 1);
    File(500, 0, {0, 1});
    File(600, 0, {0});
    // Drops what the set-up printed, so lines found afterwards come from the send.
    m_Console.clear();
    // True because SecondEnter completed. State 600 lists the thrower alone, and there the same
    // exception makes the result false.
    EXPECT_TRUE(SendStateMessage(sender, InfoOf(500), 0, kOnStateEnter));
    EXPECT_EQ(Calls(), (Strings{"thrower", "second enter 500"}));
    EXPECT_FALSE(m_Console.lines().empty()) << "the exception was logged";
    EXPECT_FALSE(SendStateMessage(sender, InfoOf(600), 0, kOnStateEnter)) << "nothing ran to its end";
}

// The sender has to check its memory again after each script call. Here the check fails after the
// first behaviour, so SecondEnter is skipped, yet the result is true because the releaser itself
// completed.
TEST_F(StateMachineBehaviourTest, ABehaviourReleasingTheControllerEndsTheSend)
{
    AddBehaviour("Releaser", 0);
    AddBehaviour("SecondEnter", 1);
    File(500, 0, {0, 1});
    EXPECT_TRUE(SendStateMessage(sender, InfoOf(500), 0, kOnStateEnter));
    EXPECT_EQ(Calls(), (Strings{"releaser"}));
}

TEST_F(StateMachineBehaviourTest, EntryNodesSendTheirMessageAndAReleaseStopsTheEvaluation)
{
    for (const char* script : {"WithHandle", "MachineReleaser"})
    {
        // Empties behaviours and ranges for the second script. Assigning in place keeps the
        // table's address, which the sender still points to.
        table = TableSender{};
        AddBehaviour(script, 0);
        // Key 900 equals the selector's full path ID below, filed once for each of the two layers.
        File(900, 0, {0});
        File(900, 1, {0});
        MachineSpec machine;
        StateSpec state;
        state.treeIndices = {-1};
        machine.states = {state, state};
        TransitionSpec t;
        // The encoding base plus 0, which addresses selector node 0 instead of a state.
        t.destination = kSelectorStateEncoding;
        t.conditions = {ConditionSpec{kConditionIf, 1, 0}};
        machine.states[0].transitions = {t};
        // An entry node whose single transition has no condition and leads to state 1, so a
        // completed send ends there.
        machine.selectors = {SelectorSpec{900, true, {SelectorTransitionSpec{1, {}}}}};
        memory::ChainedAllocator blob(4096);
        CountingAllocator allocator;
        const ControllerConstant* constant = BuildMachineController({machine, machine}, {{1, kTriggerType}}, blob);
        ControllerDriver driver(*constant, allocator, 1);
        driver.sender = sender;
        driver.Set(1, 1);
        Calls().clear();
        // The result tells whether the evaluation ran through: false once a script has released
        // the controller.
        const bool completed = driver.Frame(0.1f);
        if (std::string(script) == "WithHandle")
        {
            EXPECT_TRUE(completed);
            EXPECT_EQ(Calls(), (Strings{"machine enter 900 handle 7", "machine enter 900 handle 7"}))
                << "once per layer";
            EXPECT_EQ(driver.Memory(0).m_NextStateIndex, 1u);
            EXPECT_EQ(driver.Memory(0).m_TransitionType, 1u | 2u);
        }
        else
        {
            EXPECT_FALSE(completed);
            EXPECT_EQ(Calls(), (Strings{"machine releaser"})) << "the second layer is not evaluated";
            // The message is sent while the destination is being resolved. Losing the memory there
            // yields state 0 and leaves the transition index at its all-ones value, meaning no
            // transition was started.
            EXPECT_EQ(driver.Memory(0).m_NextStateIndex, 0u);
            EXPECT_EQ(driver.Memory(0).m_TransitionIndex, 0xFFFFFFFFu);
            EXPECT_FALSE(driver.Memory(1).m_InTransition);
        }
        // The releaser left the flag false, and it is shared by whatever uses the sender next.
        ControllerHasMemory() = true;
    }
}

// Clips as live objects: an override of clip 9 replaces it where it plays.
TEST_F(StateMachineBehaviourTest, BindingAStatesClipsAppliesTheOverrides)
{
    std::vector<GameObject*> clips;
    for (int i = 0; i < 12; ++i)
        clips.push_back(Produce<GameObject>());
    GameObject* replacement = Produce<GameObject>();
    MachineSpec machine;
    StateSpec state;
    BlendTreeSpec tree;
    // A direct blend node over children 1 and 2, the leaves for clips 4 and 9. They become clip
    // inputs 0 and 1 of the state.
    tree.nodes.push_back(DirectSpec({1, 2}, {1, 2}, false));
    tree.nodes.push_back(LeafSpec(4));
    tree.nodes.push_back(LeafSpec(9));
    state.trees = {tree};
    machine.states = {state};
    memory::ChainedAllocator blob(4096);
    CountingAllocator allocator;
    const ControllerConstant* constant = BuildMachineController({machine}, {{1, kFloatType}, {2, kFloatType}}, blob);
    ControllerDriver driver(*constant, allocator, 4);
    ClipTableEntry entries[12];
    for (int i = 0; i < 12; ++i)
        entries[i].m_Clip = clips[static_cast<size_t>(i)];
    driver.clips = ClipTable{entries, 12};
    // Each pair maps an original clip's instance ID to its replacement's. Clip 3 is not played by
    // the tree, so its pair has no effect on the result.
    const ClipOverrideEntry pairs[] = {{clips[3]->GetInstanceID(), 0},
                                       {clips[9]->GetInstanceID(), replacement->GetInstanceID()}};
    const ClipOverrideList overrides{pairs, 2};
    // The driver keeps a pointer, so the list and its pairs must stay alive through the bind.
    driver.overrides = &overrides;
    RecordingGraph& graph = *driver.graphs[0];
    // All four inputs start with a clip the tree does not use. The nulls expected at inputs 2 and
    // 3 then show that binding clears the surplus ones and does not merely skip them.
    for (int j = 0; j < 4; ++j)
        graph.ClipOf(0, 0, j)->clip = clips[11];
    BindStateClips(driver.Machine(0), driver.MakeInput(0, 0.1f), driver.Output(0), driver.Memory(0), true);
    EXPECT_EQ(graph.ClipOf(0, 0, 0)->clip, clips[4]);
    EXPECT_EQ(graph.ClipOf(0, 0, 1)->clip, replacement);
    EXPECT_EQ(graph.ClipOf(0, 0, 2)->clip, nullptr);
    EXPECT_EQ(graph.ClipOf(0, 0, 3)->clip, nullptr);

    // An override whose reference resolves to nothing keeps the clip.
    const ClipOverrideEntry dead[] = {{clips[9]->GetInstanceID(), 987654}};
    const ClipOverrideList deadOverrides{dead, 1};
    driver.overrides = &deadOverrides;
    // Binding again starts from the clip table and not from the earlier result: input 1 goes from
    // the replacement back to clip 9.
    BindStateClips(driver.Machine(0), driver.MakeInput(0, 0.1f), driver.Output(0), driver.Memory(0), true);
    EXPECT_EQ(graph.ClipOf(0, 0, 1)->clip, clips[9]);
}

} // namespace
} // namespace kinetra_test
