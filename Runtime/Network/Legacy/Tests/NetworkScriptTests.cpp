// Remote procedure calls and instantiation reaching real script classes of a
// test image: argument kinds, which script runs, the message info, refused
// arrays, the attribute check, and the registration of script procedures.
#include "Runtime/Network/Legacy/LegacyNetworkInstall.h"
#include "Runtime/Network/Legacy/NetworkRPCInvoke.h"
#include "Runtime/Network/Legacy/NetworkView.h"
#include "Runtime/Network/Legacy/Tests/NetworkScriptEngine.h"
#include "Runtime/Network/Legacy/Tests/NetworkTestSupport.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/Legacy/StatePacker.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <cstdio>
#include <cstring>

namespace network_script_test
{
using namespace srt;
using scripting_test::MonoBehaviourClass;

// Function-local so that it exists before the first script method runs. It outlives the fixture,
// which is why SetUp clears it and TakeCalls empties it between cases.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
// The prefix comes from the object's own class, so two scripts with a method of the same name stay
// apart: "Gunner.Twice:8" and "Helper.Twice:8".
void Record(srt::Object* self, const std::string& what)
{
    Calls().push_back(std::string(self->klass->name) + "." + what);
}
std::string Num(double v)
{
    char text[32];
    // %g drops trailing zeros, so 40.0 prints as "40" and 0.5f as "0.5". It keeps six significant
    // digits, and the numbers used in the tests are short enough to print exactly.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The engine types the invocation recognises, as value types of the image.
struct RPC : Attribute_
{
    KV_CLASS(RPC);
};
struct Player
{
    KV_CLASS(Player);
    int32_t index;
};
struct ViewID
{
    KV_CLASS(ViewID);
    uint32_t levelPrefix;
    uint32_t viewId;
    uint32_t kind;
};
// The sender and the view id are nested by value, so the script receives the whole info as one
// block and reads info.sender.index without following a reference.
struct Info
{
    KV_CLASS(Info);
    double timeStamp;
    Player sender;
    ViewID viewId;
};
struct Vec3
{
    KV_CLASS(Vec3);
    float x, y, z;
};
struct Quat
{
    KV_CLASS(Quat);
    float x, y, z, w;
};

struct Gunner : MonoBehaviourClass
{
    KV_CLASS(Gunner);
    void Hit(int32_t damage, float spread, Vec3 at)
    {
        Record(this, "Hit:" + std::to_string(damage) + "," + Num(spread) + "," + Num(at.x) + "/" + Num(at.y) + "/" +
                         Num(at.z));
    }
    // One parameter of each kind the invocation can pass. Of the vector only z and of the
    // quaternion only w are printed; the caller makes exactly these nonzero, so a component read
    // from the wrong place changes the text.
    void Everything(bool b, int32_t i, float f, String* s, Player p, ViewID v, Vec3 a, Quat q, Info info)
    {
        Record(this, "Everything:" + std::string(b ? "true" : "false") + "," + std::to_string(i) + "," + Num(f) + "," +
                         StringToUTF8(s) + "," + std::to_string(p.index) + "," + std::to_string(v.viewId) + "," +
                         Num(a.z) + "," + Num(q.w) + "," + std::to_string(info.sender.index) + "@" +
                         Num(info.timeStamp));
    }
    // Each element is followed by a semicolon, the last one too, so 5, 6, 7 gives "Scores:5;6;7;"
    // and an empty array would give just "Scores:".
    void Scores(Array<int32_t>* scores)
    {
        std::string text = "Scores:";
        for (int32_t i = 0; i < scores->Length(); ++i)
            text += std::to_string((*scores)[i]) + ";";
        Record(this, text);
    }
    void Flags(Array<bool>* flags)
    {
        // The bytes as the script sees them: each must be 0 or 1.
        std::string text = "Flags:";
        for (int32_t i = 0; i < flags->Length(); ++i)
        {
            uint8_t byte = 0;
            // Copied as a raw byte because reading a bool that holds something other than 0 or 1
            // is undefined in C++ and could hide the very value the test looks for.
            std::memcpy(&byte, &(*flags)[i], 1);
            text += std::to_string(byte) + ";";
        }
        Record(this, text);
    }
    // An array of strings is an argument the invocation refuses. The Record is there so that a
    // call that did get through would show up in the log.
    void Names(Array<String*>*) { Record(this, "Names"); }
    // Takes a plain int like Twice and differs in its registration, which leaves the RPC attribute
    // off.
    void NoAttribute(int32_t) { Record(this, "NoAttribute"); }
    void Twice(int32_t value) { Record(this, "Twice:" + std::to_string(value)); }
    // Raises a script exception before anything is recorded, so the call log stays empty and the
    // exception text has to be found in the console instead.
    void Throws(int32_t) { RaiseInvalidOperation("thrown by script"); }
    // Receives the info alone. Its view id is printed as well, so that an instantiation, which
    // fills in none, can be seen to leave it 0.
    void OnNetworkInstantiate(Info info)
    {
        Record(this, "OnNetworkInstantiate:" + std::to_string(info.sender.index) + "," +
                         std::to_string(info.viewId.viewId) + "@" + Num(info.timeStamp));
    }
};
// The script stream: its handle is the engine's packer during the call.
struct Stream : srt::Object
{
    KV_CLASS(Stream);
    IntPtr m_Ptr;
};
// Synchronizes one number through the engine's stream binding.
struct Turret : MonoBehaviourClass
{
    KV_CLASS(Turret);
    int32_t heat;
    void OnSerializeNetworkView(Stream* stream, Info info)
    {
        using Serialize = void(ScriptingObjectPtr, int32_t&);
        // The static keeps the resolved function, so the lookup by name happens on the first call
        // and later calls reuse it. The signature type goes along with the name and has to agree
        // with the cast around it.
        static Serialize* serialize = reinterpret_cast<Serialize*>(
            srt::ResolveInternalCallRaw("KavelEngine.BitStream::Serializei", &typeid(Serialize)));
        // The same line serves both directions, since heat goes in by reference: a sending stream
        // reads it, a receiving one overwrites it. Recording comes afterwards so that the log
        // shows the value after the exchange.
        serialize(reinterpret_cast<ScriptingObjectPtr>(stream), heat);
        Record(this, "Serialize:" + std::to_string(heat) + "," + std::to_string(info.sender.index) + "@" +
                         Num(info.timeStamp));
    }
};

// The engine's view as scripts see it.
struct ViewClass : scripting_test::Behaviour
{
    KV_CLASS(ViewClass);
};

// A second script with `Twice`, and one whose `Twice` cannot take the call.
struct Helper : MonoBehaviourClass
{
    KV_CLASS(Helper);
    void Twice(int32_t value) { Record(this, "Twice:" + std::to_string(value)); }
    // Unlike the method of the same name in Gunner, this one returns normally, so its record shows
    // that the call moved on after the first script threw.
    void Throws(int32_t) { Record(this, "Throws"); }
};
struct WrongTwice : MonoBehaviourClass
{
    KV_CLASS(WrongTwice);
    // Declares a string array where the caller sends one int, so the name matches but the
    // arguments cannot be built.
    void Twice(Array<String*>*) { Record(this, "Twice"); }
};

void RPC::RegisterClass(ClassBuilder<RPC>& c)
{
    c.extends<Attribute_>();
}
void Player::RegisterClass(ClassBuilder<Player>& c)
{
    c.field<&Player::index>("index", Private);
}
void ViewID::RegisterClass(ClassBuilder<ViewID>& c)
{
    c.field<&ViewID::levelPrefix>("levelPrefix", Private);
    c.field<&ViewID::viewId>("viewId", Private);
    c.field<&ViewID::kind>("kind", Private);
}
void Info::RegisterClass(ClassBuilder<Info>& c)
{
    c.field<&Info::timeStamp>("timeStamp", Private);
    c.field<&Info::sender>("sender", Private);
    c.field<&Info::viewId>("viewId", Private);
}
void Vec3::RegisterClass(ClassBuilder<Vec3>& c)
{
    c.field<&Vec3::x>("x");
    c.field<&Vec3::y>("y");
    c.field<&Vec3::z>("z");
}
void Quat::RegisterClass(ClassBuilder<Quat>& c)
{
    c.field<&Quat::x>("x");
    c.field<&Quat::y>("y");
    c.field<&Quat::z>("z");
    c.field<&Quat::w>("w");
}
void Gunner::RegisterClass(ClassBuilder<Gunner>& c)
{
    c.extends<MonoBehaviourClass>();
    // The attribute is what lets a method be run as a remote procedure; a method registered
    // without it is found by name and then refused.
    c.method<&Gunner::Hit>("Hit").attribute<RPC>();
    c.method<&Gunner::Everything>("Everything").attribute<RPC>();
    c.method<&Gunner::Scores>("Scores").attribute<RPC>();
    c.method<&Gunner::Flags>("Flags").attribute<RPC>();
    c.method<&Gunner::Names>("Names").attribute<RPC>();
    // Registered without the attribute on purpose: ArgumentsThatDoNotFitAreRefused expects the
    // error that names this method and its class.
    c.method<&Gunner::NoAttribute>("NoAttribute");
    c.method<&Gunner::Twice>("Twice").attribute<RPC>();
    c.method<&Gunner::Throws>("Throws").attribute<RPC>();
    // Needs no RPC attribute, because the engine calls it itself after an instantiation and no
    // peer asks for it by name.
    c.method<&Gunner::OnNetworkInstantiate>("OnNetworkInstantiate");
}
void ViewClass::RegisterClass(ClassBuilder<ViewClass>& c)
{
    c.extends<scripting_test::Behaviour>();
}
void Stream::RegisterClass(ClassBuilder<Stream>& c)
{
    c.field<&Stream::m_Ptr>("m_Ptr", Private);
}
void Turret::RegisterClass(ClassBuilder<Turret>& c)
{
    c.extends<MonoBehaviourClass>();
    c.field<&Turret::heat>("heat");
    // Also without the attribute: the view that observes the script calls it while packing or
    // receiving state.
    c.method<&Turret::OnSerializeNetworkView>("OnSerializeNetworkView");
}
void Helper::RegisterClass(ClassBuilder<Helper>& c)
{
    c.extends<MonoBehaviourClass>();
    c.method<&Helper::Twice>("Twice").attribute<RPC>();
    c.method<&Helper::Throws>("Throws").attribute<RPC>();
}
void WrongTwice::RegisterClass(ClassBuilder<WrongTwice>& c)
{
    c.extends<MonoBehaviourClass>();
    c.method<&WrongTwice::Twice>("Twice").attribute<RPC>();
}

// The names given here are what the engine sees, not the C++ ones: Player becomes NetworkPlayer
// and Info becomes NetworkMessageInfo. Engine types sit in the KavelEngine namespace, while the
// scripts have an empty one.
void RegisterNetworkScriptImage(ImageBuilder& image)
{
    image.add<RPC>("KavelEngine", "RPC");
    image.add<Player>("KavelEngine", "NetworkPlayer");
    image.add<ViewID>("KavelEngine", "NetworkViewID");
    image.add<Info>("KavelEngine", "NetworkMessageInfo");
    image.add<Vec3>("KavelEngine", "Vector3");
    image.add<Quat>("KavelEngine", "Quaternion");
    image.add<Stream>("KavelEngine", "BitStream");
    image.add<ViewClass>("KavelEngine", "NetworkView");
    image.add<Gunner>("", "Gunner");
    image.add<Turret>("", "Turret");
    image.add<Helper>("", "Helper");
    image.add<WrongTwice>("", "WrongTwice");
}
const ImageRegistration kNetworkScripts[] = {&RegisterNetworkScriptImage};
// Declared at program start, so the runtime takes it whichever test starts it.
const bool g_NetworkScriptImageAtStart = (DeclareImage("NetworkScripts.dll", kNetworkScripts, 1), true);
} // namespace network_script_test

using network_script_test::Calls;
using network_script_test::Gunner;
using network_script_test::Helper;
using network_script_test::Turret;
using network_script_test::ViewClass;
using network_script_test::WrongTwice;

// Adds a running script runtime to the manager fixture. Tests build objects with MakeScripted,
// feed them bits through Invoke or a real peer, and compare what the scripts recorded through
// TakeCalls.
class NetworkScriptTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        Calls().clear();
        // The binding tests may have started the runtime already.
        ASSERT_TRUE(srt::IsRunning() || scripting_test::StartRuntime());
        // An already running runtime may lack the image, and then no script class can be found.
        // The skip leaves SetUp before the base fixture is set up and before m_Mono is made, which
        // TearDown relies on.
        if (srt::ClassOf<Gunner>() == nullptr)
            GTEST_SKIP() << "the runtime started without the test image";
        // Class callbacks are registered ahead of the base SetUp, the same order the base keeps
        // between its own registrations and GameObjectTest::SetUp.
        RegisterNetworkScriptEngineClasses();
        RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr, nullptr);
        NetworkManagerTest::SetUp();
        m_Time = static_cast<TimeManager*>(::Object::Produce(TimeManager::kClassID));
        m_Delayed = static_cast<DelayedCallManager*>(::Object::Produce(DelayedCallManager::kClassID));
        SetManagerInContext(ManagerContext::kTimeManager, m_Time);
        SetManagerInContext(ManagerContext::kDelayedCallManager, m_Delayed);
        m_Mono = static_cast<MonoManager*>(::Object::Produce(MonoManager::kClassID));
        // Not through the bridge tests' quiet switch, whose log recorder
        // would take the console from this fixture's capture.
        m_Mono->SetAssemblyNames({"KavelEngine.dll", "NetworkScripts.dll"});
        // Runs after the assembly names are set, and the class caches are rebuilt after that, so
        // the rebuild happens with both assemblies already named.
        m_Mono->AwakeAfterLoad(0);
        RunScriptingClassCacheRebuildCallbacks();
        // Drops what the start-up logged. Tests count lines and check that some texts are absent,
        // so earlier output would spoil the result.
        m_Log.clear();
        InstallScriptingObjectHooks();
        AddLegacyNetworkScriptBindings();
        RegisterBindingList();
    }

    void TearDown() override
    {
        // A null m_Mono means SetUp skipped before the base fixture was set up, so there is
        // nothing to undo and the base TearDown must not run either.
        if (m_Mono == nullptr)
            return;
        SetMonoBehaviourModuleHooks(nullptr);
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        SetManagerInContext(ManagerContext::kDelayedCallManager, nullptr);
        // The order matters here: the module hooks and the two managers are taken out before the
        // base teardown, while the behaviour and object hooks stay in place until it has finished.
        NetworkManagerTest::TearDown();
        RemoveScriptBehaviourHooks();
        SetObjectScriptingHooks(nullptr);
    }

    MonoBehaviour* AddScript(GameObject& gameObject, ScriptingClassPtr klass)
    {
        // The assembly name must be the one the image was declared under at program start, and it
        // is also in the list given to the MonoManager.
        return AddNetworkScript(gameObject, klass, "NetworkScripts.dll");
    }
    // Scripts are attached in the order of the vector. The invocation tries them in that order, so
    // the position in the list decides which one gets a call first.
    GameObject* MakeScripted(const char* name, std::vector<ScriptingClassPtr> scripts)
    {
        GameObject* gameObject = MakeGameObject(name);
        for (ScriptingClassPtr klass : scripts)
            AddScript(*gameObject, klass);
        return gameObject;
    }

    static void Invoke(GameObject& gameObject, const char* name, netkit::BitStream& bits, int32_t sender = 3,
                       double time = 2.5)
    {
        RPCInvocationContext context;
        context.sender = sender;
        context.timestamp = time;
        context.viewID = NetworkViewID::Allocated(9);
        // Rewinds the stream so that the invocation reads from the first bit, whatever was read
        // from it before.
        bits.ResetReadPointer();
        InvokeRPCOnGameObject(gameObject, name, bits, context);
    }
    // Copies the log before clearing it, so each expectation sees just the calls made since the
    // last one.
    static std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> taken = Calls();
        Calls().clear();
        return taken;
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    MonoManager* m_Mono = nullptr;
};

TEST_F(NetworkScriptTest, ArgumentsOfEveryKindReachTheScript)
{
    GameObject* tank = MakeScripted("Tank", {srt::ClassOf<Gunner>()});
    {
        netkit::BitStream bits;
        // The packer is used for writing here. Arguments must go in the order of the method's
        // parameters, because the stream carries no names to match them by.
        StatePacker packer(bits, false);
        int32_t damage = 40;
        float spread = 0.5f;
        Vector3f at(1, 2, 3);
        packer.Serialize(damage);
        packer.Serialize(spread);
        packer.Serialize(at);
        Invoke(*tank, "Hit", bits);
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Gunner.Hit:40,0.5,1/2/3"}));
    }
    {
        netkit::BitStream bits;
        StatePacker packer(bits, false);
        bool b = true;
        int32_t i = -7;
        float f = 1.25f;
        std::string s = "hello";
        // A player travels as its bare index, an int32, which the invocation turns into a
        // NetworkPlayer value for the script.
        int32_t player = 4;
        NetworkViewID view = NetworkViewID::Allocated(12);
        Vector3f a(0, 0, 9);
        Quaternionf q(0, 0, 0, 1);
        packer.Serialize(b);
        packer.Serialize(i);
        packer.Serialize(f);
        packer.Serialize(s);
        packer.Serialize(player);
        packer.Serialize(view);
        packer.Serialize(a);
        packer.Serialize(q);
        // The message info takes nothing from the stream: sender 3 at 2.5 s.
        Invoke(*tank, "Everything", bits);
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Gunner.Everything:true,-7,1.25,hello,4,12,9,1,3@2.5"}));
    }
    {
        netkit::BitStream bits;
        // An array is its int32 count followed by its elements, so this stream holds the 3 and
        // then twelve bytes for 5, 6 and 7.
        bits.WriteInt32(3);
        for (int32_t v : {5, 6, 7})
        {
            const int32_t native = v; // elements travel as their bytes
            bits.WriteBytes(&native, sizeof native);
        }
        Invoke(*tank, "Scores", bits);
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Gunner.Scores:5;6;7;"}));
    }
    {
        // A peer may send any byte for a bool element; the script gets 0 or 1.
        netkit::BitStream bits;
        bits.WriteInt32(3);
        const uint8_t bytes[] = {0, 1, 148};
        bits.WriteBytes(bytes, sizeof bytes);
        Invoke(*tank, "Flags", bits);
        // 148 stands for any nonzero byte other than 1. Were it copied through unchanged, Flags
        // would print "0;1;148;".
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Gunner.Flags:0;1;1;"}));
    }
}

TEST_F(NetworkScriptTest, ArgumentsThatDoNotFitAreRefused)
{
    GameObject* tank = MakeScripted("Tank", {srt::ClassOf<Gunner>()});
    const char* mismatch = "Failed to invoke arriving RPC method because the parameters didn't match the function "
                           "declaration.";
    // A count beyond the bits is refused before any array is made: the call
    // allocates no more than one refused for a negative count (the error
    // line's own script objects).
    auto allocationsOf = [&](int32_t count)
    {
        netkit::BitStream bits;
        bits.WriteInt32(count);
        // One element's worth of bits follows the count, so a count of 1 would have been accepted
        // and it is the count alone that makes the call fail.
        bits.WriteInt32(1);
        const uint64_t before = srt::GCAllocationCount();
        Invoke(*tank, "Scores", bits);
        return srt::GCAllocationCount() - before;
    };
    // The negative count sets the baseline: it cannot lead to an array, so whatever it allocates
    // belongs to reporting the error.
    const uint64_t refusedEarly = allocationsOf(-1);
    // 0x10000000 ints would need 2^28 * 32 = 2^33 bits. That product is 0 in 32 bits, so a length
    // check done in that width would let the count pass.
    EXPECT_EQ(allocationsOf(0x10000000), refusedEarly);
    // Two calls have been made, one for each count, and each logs the message once.
    EXPECT_EQ(m_Log.Count(mismatch), 2);
    EXPECT_TRUE(m_Log.Contains("'Scores' of 'Gunner'"));
    EXPECT_TRUE(TakeCalls().empty());

    struct Case
    {
        const char* method;
        const char* error;
    };
    // Each case receives a single int32 holding 1. For NoAttribute and Throws that is a complete
    // argument list, so their errors come from the attribute check and the exception, not from the
    // bits.
    const Case cases[] = {
        {"Names", mismatch},
        {"Hit", mismatch}, // too few bits
        {"NoAttribute", "RPC call failed because the function 'NoAttribute' in 'Gunner' does not have the RPC "
                        "attribute. You need to add the RPC attribute in front of the function declaration"},
        {"Missing", "RPC call failed because the function 'Missing' does not exist in any script attached "
                    "to'Tank'"},
        {"Throws", "thrown by script"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        // Names and Hit expect the same text, so without clearing the log the line from the first
        // would satisfy the second.
        m_Log.clear();
        netkit::BitStream bits;
        bits.WriteInt32(1);
        Invoke(*tank, c.method, bits);
        EXPECT_TRUE(m_Log.Contains(c.error)) << c.error;
        EXPECT_TRUE(TakeCalls().empty());
    }
}

TEST_F(NetworkScriptTest, TheFirstScriptThatTakesTheCallRunsIt)
{
    struct Case
    {
        const char* name;
        std::vector<ScriptingClassPtr> scripts;
        const char* method;
        std::vector<std::string> calls;
    };
    // In Both, Gunner runs the call and Helper is not asked. In FirstCannot, Helper still reads 8,
    // so the bits tried on WrongTwice are read again from the start. In FirstThrows, an exception
    // counts as not having taken the call.
    const Case cases[] = {
        {"Both", {srt::ClassOf<Gunner>(), srt::ClassOf<Helper>()}, "Twice", {"Gunner.Twice:8"}},
        {"FirstCannot", {srt::ClassOf<WrongTwice>(), srt::ClassOf<Helper>()}, "Twice", {"Helper.Twice:8"}},
        {"FirstThrows", {srt::ClassOf<Gunner>(), srt::ClassOf<Helper>()}, "Throws", {"Helper.Throws"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets an object of its own, so scripts from an earlier case cannot answer the
        // call.
        GameObject* gameObject = MakeScripted(c.name, c.scripts);
        netkit::BitStream bits;
        bits.WriteInt32(8);
        Invoke(*gameObject, c.method, bits);
        EXPECT_EQ(TakeCalls(), c.calls);
    }
}

TEST_F(NetworkScriptTest, ScriptProceduresAreRegisteredAndReachTheirViewOverTheNetwork)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    // The script's procedures are registered when its class is set up.
    GameObject* tank = MakeScripted("Tank", {srt::ClassOf<Gunner>()});
    auto* view = static_cast<NetworkView*>(::Object::Produce(NetworkView::kClassID));
    view->ResetToDefaults();
    tank->AddComponentInternal(view);
    // With state synchronization off, this view has no state to send, which leaves the procedure
    // call as the traffic under test.
    view->SetStateSynchronization(kStateSyncOff);
    view->AwakeAfterLoad(0);
    // The same id is packed at the front of the call below; it is how the manager finds the object
    // to run the call on.
    view->SetViewID(NetworkViewID::Allocated(5));

    TestPeer player;
    ASSERT_TRUE(player.Start());
    // The peer has to go through the session steps in order: connect, wait for the acceptance,
    // send the client init, wait for its reply. The procedure call is sent once that is done.
    ASSERT_TRUE(player.GetPeer().Connect("127.0.0.1", ManagerAddress().port, ""));
    ASSERT_TRUE(PeerGets(player, netkit::kIdConnectionAccepted));
    ASSERT_TRUE(player.SendBytes(TestPeer::ClientInit(), ManagerAddress()));
    ASSERT_TRUE(PeerGets(player, kIdClientInitReply));

    netkit::BitStream bits;
    // The payload opens with the target view and three bits of mode; the arguments follow in the
    // order of Hit's parameters.
    NetworkViewID::Allocated(5).Pack(bits);
    bits.WriteBits(0, 3); // run here only
    StatePacker packer(bits, false);
    int32_t damage = 12;
    float spread = 0.25f;
    Vector3f at(4, 5, 6);
    packer.Serialize(damage);
    packer.Serialize(spread);
    packer.Serialize(at);
    ASSERT_TRUE(player.SendBytes(TestPeer::ProcedureCall("Hit", StreamBytes(bits)), ManagerAddress()));
    // Sending returns before the packet arrives, so the manager is updated repeatedly until the
    // script has recorded something or the rounds run out.
    ASSERT_TRUE(ManagerUntil(player, [&] { return !Calls().empty(); }));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Gunner.Hit:12,0.25,4/5/6"}));
    // The test never registers "Hit" by hand, so the absence of this message shows that setting up
    // the script class did it.
    EXPECT_FALSE(m_Log.Contains("Unknown RPC"));
}

TEST_F(NetworkScriptTest, AnInstantiatedPrefabsScriptsHearOfIt)
{
    GameObject* prefab = MakeScripted("Tank", {srt::ClassOf<Gunner>()});
    auto* view = static_cast<NetworkView*>(::Object::Produce(NetworkView::kClassID));
    view->ResetToDefaults();
    prefab->AddComponentInternal(view);
    view->AwakeAfterLoad(0);
    const GUID guid = {{1, 2, 3, 4}};
    // The payload names the prefab by this GUID alone, so its four words must match the ones
    // written below.
    m_Manager->GetAssetToPrefab()[guid] = PPtr<GameObject>(prefab);

    netkit::BitStream payload;
    // The message has a fixed order: group, four GUID words, one byte, position, rotation, the
    // number of view ids and then the ids.
    StatePacker packer(payload, false);
    int32_t group = 0;
    packer.Serialize(group);
    for (int32_t word : {1, 2, 3, 4})
        packer.Serialize(word);
    uint8_t wholeObject = 255;
    packer.Serialize(wholeObject);
    Vector3f position(0, 0, 0);
    Quaternionf rotation(0, 0, 0, 1);
    packer.Serialize(position);
    packer.Serialize(rotation);
    // One id follows because the prefab has one view.
    int32_t count = 1;
    packer.Serialize(count);
    NetworkViewID id = NetworkViewID::Allocated(33);
    packer.Serialize(id);
    payload.ResetReadPointer();
    netkit::SystemAddress sender;
    // The time is passed in milliseconds, so 1500 reaches the script as 1.5. The
    // default-constructed address belongs to no player, which the script sees as sender -1.
    GameObject* made = m_Manager->InstantiateFromMessage(payload, sender, true, 1500);
    ASSERT_NE(made, nullptr);
    // The info alone is filled: the sender, no view id, the time in seconds.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Gunner.OnNetworkInstantiate:-1,0@1.5"}));
    // The new object's view takes the id carried in the payload, which is how later messages for
    // 33 would find it.
    EXPECT_EQ(static_cast<NetworkView*>(made->QueryComponentExactClassID(NetworkView::kClassID))->GetViewID(),
              NetworkViewID::Allocated(33));
}

TEST_F(NetworkScriptTest, AnObservedScriptSerializesItsOwnState)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    // Builds an object whose view observes its Turret script and returns both. The views share id
    // 5, since sender and receiver stand for the same view on two machines.
    auto makeView = [&](const char* name, bool active)
    {
        GameObject* gameObject = MakeScripted(name, {srt::ClassOf<Turret>()});
        // Looked up by the native MonoBehaviour class id: Turret is a script class and has no
        // native id of its own.
        auto* script = static_cast<MonoBehaviour*>(gameObject->QueryComponentExactClassID(MonoBehaviour::kClassID));
        auto* view = static_cast<NetworkView*>(::Object::Produce(NetworkView::kClassID));
        view->ResetToDefaults();
        gameObject->AddComponentInternal(view);
        view->SetObserved(script);
        view->AwakeAfterLoad(0);
        view->SetViewID(NetworkViewID::Allocated(5));
        if (!active)
            gameObject->Deactivate(kNormalDeactivate);
        // The instance is the script object itself. The cast holds because Turret is the one
        // script attached, and it lets the test read and set heat directly.
        return std::make_pair(view, reinterpret_cast<Turret*>(script->GetInstance()));
    };
    auto [sender, senderScript] = makeView("Sender", true);
    senderScript->heat = 77;
    netkit::BitStream packed;
    std::vector<uint8_t> record;
    EXPECT_TRUE(sender->PackState(packed, &record, nullptr, 0, kIdStateStatic));
    // Sending: no time and no sender.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Turret.Serialize:77,-1@-1"}));

    // The receiving script gets the number, with the message's sender and time.
    auto [receiver, receiverScript] = makeView("Receiver", true);
    const Bytes bytes = StreamBytes(packed);
    // The record starts with a header that ReceiveState does not expect: a time stamp id byte and
    // its 8 bytes, the message id, and 2 bytes for the packed view id. The state therefore begins
    // at offset 12.
    const size_t values = 1 + 8 + 1 + 2; // time stamp, id, packed view id
    netkit::BitStream in(bytes.data() + values, bytes.size() - values);
    NetworkMessageInfo info;
    info.sender = 2;
    info.timestamp = 4.5;
    info.viewID = NetworkViewID::Allocated(5);
    receiver->ReceiveState(in, info, kIdStateStatic);
    // Heat was not set on this script, so 77 can only have come out of the stream, written through
    // the reference in OnSerializeNetworkView.
    EXPECT_EQ(receiverScript->heat, 77);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Turret.Serialize:77,2@4.5"}));

    // A script on an inactive object is not asked.
    auto [asleep, asleepScript] = makeView("Asleep", false);
    asleepScript->heat = 5;
    netkit::BitStream unused;
    // The false result tells the caller there is nothing to send, and the empty call log shows
    // that the script was not run to find that out.
    EXPECT_FALSE(asleep->PackState(unused, &record, nullptr, 0, kIdStateStatic));
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_FALSE(m_Log.Contains("is not supported"));
}

TEST_F(NetworkScriptTest, ScriptsFindAViewByItsIdAsItsWrapper)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, ""), 0);
    GameObject* tank = MakeGameObject("Tank", {NetworkView::kClassID});
    auto* view = static_cast<NetworkView*>(tank->QueryComponentExactClassID(NetworkView::kClassID));
    view->ResetToDefaults();
    view->SetStateSynchronization(kStateSyncOff);
    view->AwakeAfterLoad(0);
    view->SetViewID(NetworkViewID::Allocated(5));
    // The binding is fetched by the name scripts use, together with its signature, and then called
    // as a plain function.
    auto* find = scripting_test::CheckedBinding<ScriptingObjectPtr(NetworkViewID&)>(
        "KavelEngine.NetworkView::INTERNAL_CALL_Find");
    ASSERT_NE(find, nullptr);
    NetworkViewID id = NetworkViewID::Allocated(5);
    ScriptingObjectPtr wrapper = find(id);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(wrapper), srt::ClassOf<ViewClass>());
    // Scripts compare objects by reference, so a second lookup has to give back the same wrapper
    // and not an equal one.
    EXPECT_EQ(find(id), wrapper) << "the same wrapper each time";
    // No view was given id 6, so the lookup returns null and also logs an error.
    NetworkViewID missing = NetworkViewID::Allocated(6);
    EXPECT_EQ(find(missing), nullptr);
    EXPECT_TRUE(m_Log.Contains("not found during lookup", kConsoleError));
}
