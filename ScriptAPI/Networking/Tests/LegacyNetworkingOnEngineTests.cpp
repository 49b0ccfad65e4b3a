// The script side of the legacy networking on the engine's own bindings: a
// script stream over the engine's state packer, and view ids and players
// answered by the engine without a network manager.
#include "Platform/NetworkingKit/BitStream.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Network/Legacy/LegacyNetworkInstall.h"
#include "Runtime/Network/Legacy/StatePacker.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Networking/LegacyNetworking.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using ScriptViewID = KavelEngine::NetworkViewID;
using KavelEngine::BitStream;
using KavelEngine::NetworkPlayer;

// A null script string becomes a visible marker, so a comparison against expected text fails with
// a readable message instead of converting a null.
std::string Text(srt::String* s)
{
    return s == nullptr ? "<null>" : srt::StringToUTF8(s);
}

// Each test starts with the script runtime up and the legacy network bindings registered, and
// builds its script streams by hand over a packer of its own.
class LegacyNetworkingOnEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        // The static's initialiser registers the bindings during the first SetUp, once the runtime
        // has started. Later tests in the same process find it set and do not register again.
        static const bool registered = []
        {
            AddLegacyNetworkScriptBindings();
            RegisterBindingList();
            return true;
        }();
        ASSERT_TRUE(registered);
    }
    // Makes a script stream and stores the packer as its native handle. The packer stays with the
    // caller, here on the test's stack, so it must outlive the use of the stream. A null packer
    // gives a stream attached to nothing.
    static BitStream* NewStream(StatePacker* packer)
    {
        auto* stream = kvapi::NewObject<BitStream>();
        stream->ctor();
        SetPlainHandle(kvapi::ToBinding(stream), packer);
        return stream;
    }
};

TEST_F(LegacyNetworkingOnEngineTest, WhatAScriptWritesItReadsBack)
{
    netkit::BitStream wire;
    // The second argument picks the direction: false packs into the wire and true unpacks from it.
    StatePacker writer(wire, false);
    BitStream* writing = NewStream(&writer);
    ASSERT_TRUE(writing->get_isWriting());
    bool flag = true;
    int16_t shortValue = -3;
    NetworkPlayer player{7};
    float number = 1.5f;
    KavelEngine::Vector3 position{1, 2, 3};
    KavelEngine::Quaternion rotation{0, 0, 0, 1};
    ScriptViewID viewID{3, 12, 1};
    // The two bytes C3 A9 are one character in UTF-8, so the text also checks that a character
    // beyond ASCII survives the trip.
    srt::String* text = srt::StringNew("h\xC3\xA9llo");
    writing->Serialize(flag);
    writing->Serialize(shortValue);
    writing->Serialize(player);
    writing->Serialize(number);
    writing->Serialize(position);
    writing->Serialize(rotation);
    writing->Serialize(viewID);
    writing->Serialize(text);

    // The reader works on the same wire, and the calls below repeat the order and types of the
    // writes, since each value is read from where the one before it ended.
    StatePacker reader(wire, true);
    BitStream* reading = NewStream(&reader);
    ASSERT_TRUE(reading->get_isReading());
    // The targets start with values other than those written, such as 0 for shortBack against -3,
    // so a read that stores nothing is noticed.
    bool flagBack = false;
    int16_t shortBack = 0;
    NetworkPlayer playerBack{0};
    float numberBack = 0;
    KavelEngine::Vector3 positionBack{};
    KavelEngine::Quaternion rotationBack{};
    ScriptViewID viewIDBack{};
    srt::String* textBack = nullptr;
    reading->Serialize(flagBack);
    reading->Serialize(shortBack);
    reading->Serialize(playerBack);
    reading->Serialize(numberBack);
    reading->Serialize(positionBack);
    reading->Serialize(rotationBack);
    reading->Serialize(viewIDBack);
    reading->Serialize(textBack);
    EXPECT_TRUE(reader.IsReadOk());
    EXPECT_TRUE(flagBack);
    EXPECT_EQ(shortBack, -3);
    EXPECT_EQ(playerBack.index, 7);
    EXPECT_EQ(numberBack, 1.5f);
    EXPECT_EQ(positionBack.y, 2.0f);
    EXPECT_EQ(rotationBack.w, 1.0f);
    EXPECT_TRUE(ScriptViewID::op_Equality(viewIDBack, viewID));
    EXPECT_EQ(Text(textBack), "h\xC3\xA9llo");
}

TEST_F(LegacyNetworkingOnEngineTest, AStreamThatIsNotAttachedRaisesTheEnginesNullReference)
{
    // The null handle is the case under test: the object exists on the script side but has no
    // packer behind it.
    BitStream* detached = NewStream(nullptr);
    int32_t value = 1;
    try
    {
        detached->Serialize(value);
        // Without this line a call that returned normally would let the test pass.
        ADD_FAILURE() << "no exception";
    }
    catch (const srt::ScriptException& e)
    {
        EXPECT_EQ(srt::ClassGetFullName(e.Get()->klass), "System.NullReferenceException");
        EXPECT_EQ(srt::ExceptionGetMessage(e.Get()), "CHECK_PTR");
    }
}

TEST_F(LegacyNetworkingOnEngineTest, ViewIdsAndPlayersAnswerAsTheEngineDoes)
{
    const ScriptViewID unassigned = ScriptViewID::get_unassigned();
    // The or of the three fields is zero just when all of them are zero.
    EXPECT_EQ(unassigned.levelPrefix | unassigned.viewId | unassigned.kind, 0u);
    const ScriptViewID scene{3, 12, 1};
    const ScriptViewID allocated{3, 12, 0};
    // The two ids differ in kind alone, 1 against 0, so this shows that kind takes part in the
    // comparison.
    EXPECT_TRUE(ScriptViewID::op_Inequality(scene, allocated));
    // The boxed id is a separate object with equal fields, so equality has to go by value and not
    // by reference.
    EXPECT_TRUE(scene.Equals(srt::Box(ScriptViewID{3, 12, 1})));
    // The id {3, 12, 1} prints its view id, 12, ahead of its level prefix, 3.
    EXPECT_EQ(Text(scene.ToString()), "SceneID: 12 Level Prefix: 3");
    // Without a network manager nobody owns an id and there is no local player.
    EXPECT_EQ(scene.get_owner().index, -1);
    EXPECT_FALSE(scene.get_isMine());
    EXPECT_EQ(NetworkPlayer{3}.get_port(), 0);
    EXPECT_EQ(Text(NetworkPlayer{3}.get_guid()), "0");
}
TEST_F(LegacyNetworkingOnEngineTest, WithoutANetworkManagerNoViewIsFound)
{
    using KavelEngine::NetworkMessageInfo;
    // Find hands back a wrapper even when there is no view; the null is inside it, which is why
    // object() is compared.
    EXPECT_EQ(KavelEngine::NetworkView::Find(ScriptViewID{0, 5, 1}).object(), nullptr);
    NetworkMessageInfo unassigned{0.0, NetworkPlayer{0}, ScriptViewID{0, 0, 0}};
    EXPECT_EQ(unassigned.get_networkView().object(), nullptr);
    // This id is not the unassigned one, so the null result below comes from a lookup that finds
    // nothing.
    NetworkMessageInfo scene{0.0, NetworkPlayer{0}, ScriptViewID{0, 5, 1}};
    EXPECT_EQ(scene.get_networkView().object(), nullptr);
}
} // namespace
