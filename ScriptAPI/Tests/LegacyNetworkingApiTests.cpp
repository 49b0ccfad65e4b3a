// The legacy networking's stream, player and view-id types as scripts use
// them, over recording stand-ins of the engine's bindings (registered with the
// engine's own function types).
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Networking/LegacyNetworking.h"
#include "ScriptAPI/Tests/LogFakes.h"
#include "ScriptAPI/Tests/MathTestSupport.h"
#include "ScriptAPI/Tests/ScriptTextSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The engine's view-id record, three words as the script's.
struct NetworkViewID;

using namespace KavelEngine;
using kvapi::FromBinding;
using kvapi::ToBinding;
using namespace script_text;

namespace
{
using ViewID = KavelEngine::NetworkViewID;

// What the stand-in stream reports and what reached it: on reading every
// binding overwrites its variable with the value below of its kind.
struct FakeStream
{
    bool reading = false;
    int32_t readInt = 0;
    float readFloat = 0;
    std::vector<std::string> calls;
};
FakeStream g_Stream;

std::string Hex(float f)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", std::bit_cast<uint32_t>(f));
    return text;
}
std::string Num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}
ViewID& Script(::NetworkViewID& id)
{
    return reinterpret_cast<ViewID&>(id);
}
std::string Words(const ViewID& id)
{
    return std::to_string(id.levelPrefix) + "/" + std::to_string(id.viewId) + "/" + std::to_string(id.kind);
}

void FakeSerializeb(ScriptingObject*, int32_t& value)
{
    g_Stream.calls.push_back("b " + std::to_string(value));
    if (g_Stream.reading)
        value = g_Stream.readInt;
}
void FakeSerializec(ScriptingObject*, uint16_t& value)
{
    g_Stream.calls.push_back("c " + std::to_string(value));
    if (g_Stream.reading)
        value = static_cast<uint16_t>(g_Stream.readInt);
}
void FakeSerializes(ScriptingObject*, int16_t& value)
{
    g_Stream.calls.push_back("s " + std::to_string(value));
    if (g_Stream.reading)
        value = static_cast<int16_t>(g_Stream.readInt);
}
void FakeSerializei(ScriptingObject*, int32_t& value)
{
    g_Stream.calls.push_back("i " + std::to_string(value));
    if (g_Stream.reading)
        value = g_Stream.readInt;
}
void FakeSerializef(ScriptingObject*, float& value, float maxDelta)
{
    g_Stream.calls.push_back("f " + Num(value) + " " + Hex(maxDelta));
    if (g_Stream.reading)
        value = g_Stream.readFloat;
}
void FakeSerializeq(ScriptingObject*, Quaternionf& record, float maxDelta)
{
    auto& value = reinterpret_cast<Quaternion&>(record);
    g_Stream.calls.push_back("q " + Num(value.x) + "," + Num(value.y) + "," + Num(value.z) + "," + Num(value.w) + " " +
                             Hex(maxDelta));
    if (g_Stream.reading)
        value.w = g_Stream.readFloat;
}
void FakeSerializev(ScriptingObject*, Vector3f& record, float maxDelta)
{
    auto& value = reinterpret_cast<Vector3&>(record);
    g_Stream.calls.push_back("v " + Num(value.x) + "," + Num(value.y) + "," + Num(value.z) + " " + Hex(maxDelta));
    if (g_Stream.reading)
        value.z = g_Stream.readFloat;
}
void FakeSerializen(ScriptingObject*, ::NetworkViewID& id)
{
    g_Stream.calls.push_back("n " + Words(Script(id)));
    if (g_Stream.reading)
        Script(id).viewId = static_cast<uint32_t>(g_Stream.readInt);
}
bool FakeIsReading(ScriptingObject*)
{
    return g_Stream.reading;
}
bool FakeIsWriting(ScriptingObject*)
{
    return !g_Stream.reading;
}
void FakeSerializeString(ScriptingObject*, ScriptingObject*& value)
{
    g_Stream.calls.push_back("str " + U(FromBinding<srt::String>(value)));
    if (g_Stream.reading)
        value = ToBinding(S("read"));
}

// The stand-in session: the local player's index and the words each player
// query answers with.
struct FakeSession
{
    int32_t localIndex = -1;
    std::vector<std::string> calls;
};
FakeSession g_Session;

ScriptingObject* Answer(const std::string& text)
{
    g_Session.calls.push_back(text);
    return ToBinding(S(text.c_str()));
}
ScriptingObject* FakeGetIPAddress(int32_t index)
{
    return Answer("ip " + std::to_string(index));
}
int32_t FakeGetPort(int32_t index)
{
    g_Session.calls.push_back("port " + std::to_string(index));
    return 1000 + index;
}
ScriptingObject* FakeGetExternalIP()
{
    return Answer("external ip");
}
int32_t FakeGetExternalPort()
{
    g_Session.calls.push_back("external port");
    return 7;
}
ScriptingObject* FakeGetLocalIP()
{
    return Answer("local ip");
}
int32_t FakeGetLocalPort()
{
    g_Session.calls.push_back("local port");
    return 25000;
}
int32_t FakeGetPlayerIndex()
{
    return g_Session.localIndex;
}
ScriptingObject* FakeGetGUID(int32_t index)
{
    return Answer("guid " + std::to_string(index));
}
ScriptingObject* FakeGetLocalGUID()
{
    return Answer("local guid");
}

// The view-id fakes answer as the engine does: equal when all words are.
std::vector<std::string> g_ViewIDCalls;
void FakeGetUnassigned(::NetworkViewID& id)
{
    g_ViewIDCalls.push_back("unassigned given " + Words(Script(id)));
    Script(id) = ViewID{0, 0, 0};
}
bool FakeIsMine(::NetworkViewID& id)
{
    g_ViewIDCalls.push_back("mine " + Words(Script(id)));
    return Script(id).viewId == 3;
}
void FakeGetOwner(::NetworkViewID& id, int32_t& player)
{
    g_ViewIDCalls.push_back("owner " + Words(Script(id)) + " given " + std::to_string(player));
    player = static_cast<int32_t>(Script(id).levelPrefix);
}
ScriptingObject* FakeGetString(::NetworkViewID& id)
{
    return ToBinding(S(("AllocatedID: " + std::to_string(Script(id).viewId)).c_str()));
}
bool FakeCompare(::NetworkViewID& one, ::NetworkViewID& two)
{
    g_ViewIDCalls.push_back("compare " + Words(Script(one)) + " " + Words(Script(two)));
    const ViewID& a = Script(one);
    const ViewID& b = Script(two);
    return a.levelPrefix == b.levelPrefix && a.viewId == b.viewId && a.kind == b.kind;
}

// The stand-in view lookup: the wrapper it answers for any id but the
// unassigned one, and what was asked.
NetworkView* g_FoundView = nullptr;
std::vector<std::string> g_ViewLookups;
ScriptingObject* FakeFind(::NetworkViewID& id)
{
    g_ViewLookups.push_back("find " + Words(Script(id)));
    return ToBinding(g_FoundView);
}
ScriptingObject* FakeNullNetworkView()
{
    g_ViewLookups.emplace_back("null view");
    return nullptr;
}

// One comparison of a value's Equals with another object.
struct EqualsCase
{
    const char* name;
    srt::Object* other;
    bool equal;
};

class LegacyNetworkingApiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        srt::RegisterInternalCall("KavelEngine.BitStream::Serializeb", &FakeSerializeb);
        srt::RegisterInternalCall("KavelEngine.BitStream::Serializec", &FakeSerializec);
        srt::RegisterInternalCall("KavelEngine.BitStream::Serializes", &FakeSerializes);
        srt::RegisterInternalCall("KavelEngine.BitStream::Serializei", &FakeSerializei);
        srt::RegisterInternalCall("KavelEngine.BitStream::Serializef", &FakeSerializef);
        srt::RegisterInternalCall("KavelEngine.BitStream::INTERNAL_CALL_Serializeq", &FakeSerializeq);
        srt::RegisterInternalCall("KavelEngine.BitStream::INTERNAL_CALL_Serializev", &FakeSerializev);
        srt::RegisterInternalCall("KavelEngine.BitStream::INTERNAL_CALL_Serializen", &FakeSerializen);
        srt::RegisterInternalCall("KavelEngine.BitStream::get_isReading", &FakeIsReading);
        srt::RegisterInternalCall("KavelEngine.BitStream::get_isWriting", &FakeIsWriting);
        srt::RegisterInternalCall("KavelEngine.BitStream::Serialize", &FakeSerializeString);
        srt::RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetIPAddress", &FakeGetIPAddress);
        srt::RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetPort", &FakeGetPort);
        srt::RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetExternalIP", &FakeGetExternalIP);
        srt::RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetExternalPort", &FakeGetExternalPort);
        srt::RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetLocalIP", &FakeGetLocalIP);
        srt::RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetLocalPort", &FakeGetLocalPort);
        srt::RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetPlayerIndex", &FakeGetPlayerIndex);
        srt::RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetGUID", &FakeGetGUID);
        srt::RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetLocalGUID", &FakeGetLocalGUID);
        srt::RegisterInternalCall("KavelEngine.NetworkViewID::INTERNAL_get_unassigned", &FakeGetUnassigned);
        srt::RegisterInternalCall("KavelEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine", &FakeIsMine);
        srt::RegisterInternalCall("KavelEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner", &FakeGetOwner);
        srt::RegisterInternalCall("KavelEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString", &FakeGetString);
        srt::RegisterInternalCall("KavelEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare", &FakeCompare);
        srt::RegisterInternalCall("KavelEngine.NetworkView::INTERNAL_CALL_Find", &FakeFind);
        srt::RegisterInternalCall("KavelEngine.NetworkMessageInfo::NullNetworkView", &FakeNullNetworkView);
    }
    void SetUp() override
    {
        ASSERT_TRUE(math_test::StartWithMathFakes());
        log_fake::RegisterLogFakes();
        log_fake::LogFakeTake();
        g_Stream = FakeStream();
        g_Session = FakeSession();
        g_ViewIDCalls.clear();
        g_ViewLookups.clear();
        g_FoundView = nullptr;
    }
    static BitStream* NewStream()
    {
        auto* stream = kvapi::NewObject<BitStream>();
        stream->ctor();
        return stream;
    }
};

TEST_F(LegacyNetworkingApiTest, TheTypesAreInTheEngineImageUnderTheirNames)
{
    EXPECT_EQ(srt::ClassGetFullName(srt::ClassOf<BitStream>()), "KavelEngine.BitStream");
    EXPECT_EQ(srt::ClassGetFullName(srt::ClassOf<NetworkPlayer>()), "KavelEngine.NetworkPlayer");
    EXPECT_EQ(srt::ClassGetFullName(srt::ClassOf<ViewID>()), "KavelEngine.NetworkViewID");
    EXPECT_EQ(srt::ClassGetFullName(srt::ClassOf<NetworkMessageInfo>()), "KavelEngine.NetworkMessageInfo");
    EXPECT_EQ(srt::ClassGetFullName(srt::ClassOf<HostData>()), "KavelEngine.HostData");
    EXPECT_EQ(srt::ClassGetFullName(srt::ClassOf<NetworkView>()), "KavelEngine.NetworkView");
    EXPECT_TRUE(srt::ClassIsSubclassOf(srt::ClassOf<NetworkView>(), srt::ClassOf<Behaviour>()));
}

TEST_F(LegacyNetworkingApiTest, EveryOverloadPassesItsVariableToItsBindingAndKeepsWhatIsRead)
{
    // Each case serialises a variable holding 3 (or true, or 'A'), writing and
    // then reading with the stream leaving readInt / readFloat; it returns the
    // variable's value afterwards as text.
    const struct
    {
        const char* name;
        std::function<std::string(BitStream*)> serialize;
        const char* written;
        int32_t readInt;
        const char* afterRead;
    } cases[] = {
        {"bool",
         [](BitStream* s)
         {
             bool v = true;
             s->Serialize(v);
             return std::string(v ? "true" : "false");
         },
         "b 1", 0, "false"},
        {"bool non-zero",
         [](BitStream* s)
         {
             bool v = false;
             s->Serialize(v);
             return std::string(v ? "true" : "false");
         },
         "b 0", -7, "true"},
        {"char",
         [](BitStream* s)
         {
             char16_t v = u'A';
             s->Serialize(v);
             return std::to_string(v);
         },
         "c 65", 66, "66"},
        {"short",
         [](BitStream* s)
         {
             int16_t v = -3;
             s->Serialize(v);
             return std::to_string(v);
         },
         "s -3", 12, "12"},
        {"int",
         [](BitStream* s)
         {
             int32_t v = 3;
             s->Serialize(v);
             return std::to_string(v);
         },
         "i 3", 9, "9"},
        {"player",
         [](BitStream* s)
         {
             NetworkPlayer v{3};
             s->Serialize(v);
             return std::to_string(v.index);
         },
         "i 3", 5, "5"},
        {"float",
         [](BitStream* s)
         {
             float v = 3;
             s->Serialize(v);
             return Num(v);
         },
         "f 3 3727C5AC", 0, "0.5"},
        {"float delta",
         [](BitStream* s)
         {
             float v = 3;
             s->Serialize(v, 0.25f);
             return Num(v);
         },
         "f 3 3E800000", 0, "0.5"},
        {"quaternion",
         [](BitStream* s)
         {
             Quaternion v{1, 2, 3, 4};
             s->Serialize(v);
             return Num(v.w);
         },
         "q 1,2,3,4 3727C5AC", 0, "0.5"},
        {"quaternion delta",
         [](BitStream* s)
         {
             Quaternion v{1, 2, 3, 4};
             s->Serialize(v, 2.0f);
             return Num(v.w);
         },
         "q 1,2,3,4 40000000", 0, "0.5"},
        {"vector",
         [](BitStream* s)
         {
             Vector3 v{1, 2, 3};
             s->Serialize(v);
             return Num(v.z);
         },
         "v 1,2,3 3727C5AC", 0, "0.5"},
        {"vector delta",
         [](BitStream* s)
         {
             Vector3 v{1, 2, 3};
             s->Serialize(v, 1.0f);
             return Num(v.z);
         },
         "v 1,2,3 3F800000", 0, "0.5"},
        {"view id",
         [](BitStream* s)
         {
             ViewID v{1, 3, 1};
             s->Serialize(v);
             return Words(v);
         },
         "n 1/3/1", 8, "1/8/1"},
        {"string",
         [](BitStream* s)
         {
             srt::String* v = S("abc");
             s->Serialize(v);
             return U(v);
         },
         "str abc", 0, "read"},
    };
    BitStream* stream = NewStream();
    for (const auto& c : cases)
    {
        g_Stream = FakeStream();
        EXPECT_TRUE(stream->get_isWriting());
        EXPECT_FALSE(stream->get_isReading());
        c.serialize(stream);
        g_Stream.reading = true;
        g_Stream.readInt = c.readInt;
        g_Stream.readFloat = 0.5f;
        EXPECT_TRUE(stream->get_isReading());
        EXPECT_EQ(c.serialize(stream), c.afterRead) << c.name;
        ASSERT_EQ(g_Stream.calls.size(), 2u) << c.name;
        EXPECT_EQ(g_Stream.calls[0], c.written) << c.name;
    }
    EXPECT_EQ(std::bit_cast<uint32_t>(BitStream::kDefaultMaxDelta), 0x3727C5ACu);
}

TEST_F(LegacyNetworkingApiTest, PlayersAreTheSameExactlyWhenTheirIndicesAre)
{
    const NetworkPlayer unassigned = NetworkPlayer::get_unassigned();
    EXPECT_EQ(unassigned.index, -1);
    EXPECT_EQ(unassigned.GetHashCode(), -1);
    EXPECT_TRUE(NetworkPlayer::op_Equality(unassigned, NetworkPlayer{-1}));
    EXPECT_FALSE(NetworkPlayer::op_Inequality(unassigned, NetworkPlayer{-1}));
    EXPECT_TRUE(NetworkPlayer::op_Inequality(unassigned, NetworkPlayer{0}));
    EXPECT_EQ(U(unassigned.ToString()), "-1");
    EXPECT_EQ(U(NetworkPlayer{42}.ToString()), "42");

    const NetworkPlayer three{3};
    const EqualsCase cases[] = {
        {"same index", srt::Box(NetworkPlayer{3}), true},
        {"other index", srt::Box(NetworkPlayer{4}), false},
        {"boxed int of the same value", srt::Box(int32_t{3}), false},
        {"view id", srt::Box(ViewID{0, 3, 0}), false},
        {"null", nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(three.Equals(c.other), c.equal) << c.name;
    EXPECT_TRUE(srt::ObjectEquals(srt::Box(three), srt::Box(NetworkPlayer{3})));
}

TEST_F(LegacyNetworkingApiTest, ALocalPlayersAddressComesFromTheLocalMachineOnEachRead)
{
    g_Session.localIndex = 2;
    const NetworkPlayer local{2};
    const NetworkPlayer remote{5};
    EXPECT_EQ(U(local.get_ipAddress()), "local ip");
    EXPECT_EQ(local.get_port(), 25000);
    EXPECT_EQ(U(local.get_guid()), "local guid");
    EXPECT_EQ(U(remote.get_ipAddress()), "ip 5");
    EXPECT_EQ(remote.get_port(), 1005);
    EXPECT_EQ(U(remote.get_guid()), "guid 5");
    // The comparison is made again on every read.
    g_Session.localIndex = 5;
    EXPECT_EQ(U(remote.get_ipAddress()), "local ip");
    EXPECT_EQ(U(local.get_ipAddress()), "ip 2");
    EXPECT_EQ(U(NetworkPlayer::get_externalIP()), "external ip");
    EXPECT_EQ(NetworkPlayer::get_externalPort(), 7);
    EXPECT_EQ(g_Session.calls,
              (std::vector<std::string>{"local ip", "local port", "local guid", "ip 5", "port 5", "guid 5", "local ip",
                                        "ip 2", "external ip", "external port"}));
}

TEST_F(LegacyNetworkingApiTest, APlayerMadeFromAnAddressLogsOneErrorAndIsPlayerZero)
{
    NetworkPlayer player{9};
    player.ctor(S("10.0.0.1"), 25000);
    EXPECT_EQ(player.index, 0);
    const std::vector<log_fake::LogFakeEntry> logs = log_fake::LogFakeTake();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].type, 0) << "an error";
    EXPECT_EQ(logs[0].text, NetworkPlayer::kNoConnectByAddressMessage);
    EXPECT_TRUE(g_Session.calls.empty()) << "nothing connects";
}

TEST_F(LegacyNetworkingApiTest, ViewIdsAreEqualWhenTheEngineSaysAllThreeWordsAre)
{
    const ViewID unassigned = ViewID::get_unassigned();
    EXPECT_EQ(Words(unassigned), "0/0/0");
    EXPECT_EQ(g_ViewIDCalls, std::vector<std::string>{"unassigned given 0/0/0"});
    g_ViewIDCalls.clear();

    const ViewID scene{1, 3, 1};
    const ViewID allocated{1, 3, 0};
    EXPECT_FALSE(ViewID::op_Equality(scene, allocated));
    EXPECT_TRUE(ViewID::op_Inequality(scene, allocated));
    EXPECT_NE(scene.GetHashCode(), allocated.GetHashCode());
    EXPECT_EQ(scene.GetHashCode(), 1 ^ 3 ^ 1);
    EXPECT_TRUE(ViewID::op_Equality(scene, ViewID{1, 3, 1}));
    EXPECT_EQ(g_ViewIDCalls,
              (std::vector<std::string>{"compare 1/3/1 1/3/0", "compare 1/3/1 1/3/0", "compare 1/3/1 1/3/1"}));

    const EqualsCase cases[] = {
        {"same words", srt::Box(ViewID{1, 3, 1}), true},
        {"other kind", srt::Box(allocated), false},
        {"player", srt::Box(NetworkPlayer{3}), false},
        {"null", nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scene.Equals(c.other), c.equal) << c.name;

    EXPECT_EQ(U(scene.ToString()), "AllocatedID: 3");
    EXPECT_TRUE(scene.get_isMine());
    EXPECT_FALSE(ViewID({0, 4, 0}).get_isMine());
    g_ViewIDCalls.clear();
    EXPECT_EQ(ViewID({6, 3, 0}).get_owner().index, 6);
    EXPECT_EQ(g_ViewIDCalls, std::vector<std::string>{"owner 6/3/0 given 0"});
}

TEST_F(LegacyNetworkingApiTest, AMessagesRecordAndAHostsFlagsReadAsStored)
{
    const NetworkMessageInfo info{12.5, NetworkPlayer{4}, ViewID{0, 9, 0}};
    EXPECT_EQ(info.get_timestamp(), 12.5);
    EXPECT_EQ(info.get_sender().index, 4);

    auto* host = kvapi::NewObject<HostData>();
    host->ctor();
    for (int32_t stored : {0, 1, 5, -1})
    {
        host->useNat = stored;
        host->passwordProtected = stored;
        EXPECT_EQ(host->get_useNat(), stored != 0) << stored;
        EXPECT_EQ(host->get_passwordProtected(), stored != 0) << stored;
    }
    for (bool flag : {true, false})
    {
        host->set_useNat(flag);
        host->set_passwordProtected(flag);
        EXPECT_EQ(host->useNat, flag ? 1 : 0);
        EXPECT_EQ(host->passwordProtected, flag ? 1 : 0);
    }
    auto* addresses = srt::Array<srt::String*>::New(1);
    (*addresses)[0] = S("10.0.0.2");
    host->set_ip(addresses);
    host->set_gameName(S("g"));
    host->set_port(25001);
    EXPECT_EQ(host->m_IP, addresses);
    EXPECT_EQ(U(host->get_gameName()), "g");
    EXPECT_EQ(host->get_port(), 25001);
}
TEST_F(LegacyNetworkingApiTest, FindAsksTheEngineWithACopyOfTheIdAndGivesItsView)
{
    auto* view = kvapi::NewObject<NetworkView>();
    view->m_NativePtr.value = 1;
    const struct
    {
        const char* name;
        NetworkView* engineAnswer;
        bool found;
    } cases[] = {
        {"a view", view, true},
        {"no view", nullptr, false},
    };
    for (const auto& c : cases)
    {
        g_ViewLookups.clear();
        g_FoundView = c.engineAnswer;
        const ViewID id{2, 7, 1};
        const Ref<NetworkView> found = NetworkView::Find(id);
        EXPECT_EQ(found.object(), c.engineAnswer) << c.name;
        EXPECT_EQ(static_cast<bool>(found), c.found) << c.name;
        EXPECT_EQ(g_ViewLookups, std::vector<std::string>{"find 2/7/1"}) << c.name;
        EXPECT_EQ(Words(id), "2/7/1") << c.name;
    }
}

TEST_F(LegacyNetworkingApiTest, AMessagesViewIsLookedUpUnlessItsIdIsUnassigned)
{
    auto* view = kvapi::NewObject<NetworkView>();
    view->m_NativePtr.value = 1;
    g_FoundView = view;
    const struct
    {
        const char* name;
        ViewID id;
        NetworkView* expected;
        std::vector<std::string> lookups;
        std::vector<std::string> idCalls;
        size_t errors;
    } cases[] = {
        {"unassigned", ViewID{0, 0, 0}, nullptr, {"null view"}, {"unassigned given 0/0/0", "compare 0/0/0 0/0/0"}, 1},
        {"scene view", ViewID{0, 9, 1}, view, {"find 0/9/1"}, {"unassigned given 0/0/0", "compare 0/9/1 0/0/0"}, 0},
        // Only all three words at zero are unassigned.
        {"kind only", ViewID{0, 0, 1}, view, {"find 0/0/1"}, {"unassigned given 0/0/0", "compare 0/0/1 0/0/0"}, 0},
        {"prefix only", ViewID{4, 0, 0}, view, {"find 4/0/0"}, {"unassigned given 0/0/0", "compare 4/0/0 0/0/0"}, 0},
    };
    for (const auto& c : cases)
    {
        g_ViewLookups.clear();
        g_ViewIDCalls.clear();
        log_fake::LogFakeTake();
        NetworkMessageInfo info{1.5, NetworkPlayer{2}, c.id};
        EXPECT_EQ(info.get_networkView().object(), c.expected) << c.name;
        EXPECT_EQ(g_ViewLookups, c.lookups) << c.name;
        EXPECT_EQ(g_ViewIDCalls, c.idCalls) << c.name;
        const std::vector<log_fake::LogFakeEntry> logs = log_fake::LogFakeTake();
        ASSERT_EQ(logs.size(), c.errors) << c.name;
        if (c.errors == 1)
        {
            EXPECT_EQ(logs[0].type, 0) << "an error";
            EXPECT_EQ(logs[0].text, NetworkMessageInfo::kNoNetworkViewMessage);
        }
    }
}
} // namespace
