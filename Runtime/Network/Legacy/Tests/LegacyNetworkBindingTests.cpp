// The BitStream, NetworkPlayer and NetworkViewID bindings called by their
// scripting names, on minimal stand-ins for the script classes.
#include "Platform/NetworkingKit/BitStream.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Network/Legacy/LegacyNetworkInstall.h"
#include "Runtime/Network/Legacy/StatePacker.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace legacy_network_binding_test
{
using namespace srt;

struct BitStreamObject : srt::Object
{
    KV_CLASS(BitStreamObject);
    IntPtr m_Ptr;
};
void BitStreamObject::RegisterClass(ClassBuilder<BitStreamObject>& c)
{
    c.field<&BitStreamObject::m_Ptr>("m_Ptr");
}
struct NetworkPlayerValue
{
    KV_CLASS(NetworkPlayerValue);
    int32_t index;
};
void NetworkPlayerValue::RegisterClass(ClassBuilder<NetworkPlayerValue>& c)
{
    c.field<&NetworkPlayerValue::index>("index");
}
struct NetworkViewIDValue
{
    KV_CLASS(NetworkViewIDValue);
    uint32_t levelPrefix;
    uint32_t viewId;
    uint32_t kind;
};
void NetworkViewIDValue::RegisterClass(ClassBuilder<NetworkViewIDValue>& c)
{
    c.field<&NetworkViewIDValue::levelPrefix>("levelPrefix");
    c.field<&NetworkViewIDValue::viewId>("viewId");
    c.field<&NetworkViewIDValue::kind>("kind");
}
// The bindings take this value as a NetworkViewID reference, so both must have the same size, here
// three 32-bit words. The check covers the size only: the order and meaning of the fields must be
// kept in step by hand.
static_assert(sizeof(NetworkViewIDValue) == sizeof(NetworkViewID));

void RegisterLegacyNetworkTestImage(ImageBuilder& image)
{
    image.add<BitStreamObject>("KavelEngine", "BitStream");
    image.add<NetworkPlayerValue>("KavelEngine", "NetworkPlayer");
    image.add<NetworkViewIDValue>("KavelEngine", "NetworkViewID");
}
const ImageRegistration kLegacyNetworkTestImage[] = {&RegisterLegacyNetworkTestImage};
// The comma expression calls DeclareImage while the statics are initialized and then yields true,
// so the image is declared before SetUp starts the runtime.
const bool g_LegacyNetworkTestImage = (DeclareImage("LegacyNetworkBindings.dll", kLegacyNetworkTestImage, 1), true);
} // namespace legacy_network_binding_test

namespace
{
using legacy_network_binding_test::BitStreamObject;
using Obj = ScriptingObjectPtr;
using Str = ScriptingStringPtr;

// Turns a script exception into its class name and message, so that a test can compare both as one
// value. A call that raises nothing gives "none" and an empty message; a C++ exception of another
// type is not caught here.
std::pair<std::string, std::string> Raised(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const srt::ScriptException& e)
    {
        ScriptingClassPtr klass = ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(e.Get()));
        return {ScriptingClassGetName(klass), srt::ExceptionGetMessage(e.Get())};
    }
    return {"none", ""};
}

class LegacyNetworkBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Being static, the start is tried once per process, and not at all if the runtime is
        // already running. A failed start is remembered as false, so later tests stop at the next
        // assertion too.
        static const bool started = srt::IsRunning() || ScriptingStart("Kavel Root Domain");
        ASSERT_TRUE(legacy_network_binding_test::g_LegacyNetworkTestImage && started) << srt::StartError();
        AddLegacyNetworkScriptBindings();
        RegisterBindingList();
        // The expected values below are those given without a network manager, so one left in the
        // context must stop the test here.
        ASSERT_EQ(GetManagerPtrFromContext(ManagerContext::kNetworkManager), nullptr);
    }
    // The signature comes from the caller and the name is plain text, so the compiler cannot check
    // that the two belong together.
    template <class F> static F* Call(const char* member) { return scripting_test::CheckedBinding<F>(member); }
    // The object refers to the packer without owning it, so the packer must outlive the calls made
    // through the object.
    static Obj NewBitStream(StatePacker* packer)
    {
        Obj object = reinterpret_cast<Obj>(srt::ObjectNew(srt::ClassOf<BitStreamObject>()));
        SetPlainHandle(object, packer);
        return object;
    }
    // A null string becomes "<null>", so that it can't be mistaken for an empty one.
    static std::string Text(Str text) { return text == nullptr ? "<null>" : ScriptingStringToUTF8(text); }
};

TEST_F(LegacyNetworkBindingTest, RegistersTheTwentySevenNames)
{
    // Searching with rfind from position 0 matches only at the start of the name. The "::" in each
    // prefix matters: without it the NetworkViewID names would count as NetworkView too. The five
    // counts add up to 11 + 9 + 5 + 1 + 1 = 27.
    int bitStream = 0, player = 0, viewID = 0, view = 0, info = 0;
    for (const BindingRegistration& registration : GetBindingRegistrations())
    {
        const std::string name = registration.name;
        bitStream += name.rfind("KavelEngine.BitStream::", 0) == 0 ? 1 : 0;
        player += name.rfind("KavelEngine.NetworkPlayer::", 0) == 0 ? 1 : 0;
        viewID += name.rfind("KavelEngine.NetworkViewID::", 0) == 0 ? 1 : 0;
        view += name.rfind("KavelEngine.NetworkView::", 0) == 0 ? 1 : 0;
        info += name.rfind("KavelEngine.NetworkMessageInfo::", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(bitStream, 11);
    EXPECT_EQ(player, 9);
    EXPECT_EQ(viewID, 5);
    EXPECT_EQ(view, 1);
    EXPECT_EQ(info, 1);
}

TEST_F(LegacyNetworkBindingTest, TheBitStreamSerializesThroughItsPacker)
{
    // No packer: the script gets the null-reference message.
    Obj empty = NewBitStream(nullptr);
    int32_t ignored = 0;
    EXPECT_EQ(Raised([&] { Call<void(Obj, int32_t&)>("KavelEngine.BitStream::Serializei")(empty, ignored); }),
              (std::pair<std::string, std::string>{"NullReferenceException", "CHECK_PTR"}));
    EXPECT_EQ(Raised([&] { Call<bool(Obj)>("KavelEngine.BitStream::get_isReading")(empty); }).second, "CHECK_PTR");

    netkit::BitStream stream;
    // This constructor takes no state record, so values are written in full, without the bit that
    // marks an unchanged value. The bit count below depends on that.
    StatePacker writer(stream, false);
    Obj writing = NewBitStream(&writer);
    EXPECT_FALSE(Call<bool(Obj)>("KavelEngine.BitStream::get_isReading")(writing));
    EXPECT_TRUE(Call<bool(Obj)>("KavelEngine.BitStream::get_isWriting")(writing));
    // The binding passes a bool as a 32-bit integer. Any nonzero value is written as a true bit,
    // and the argument itself is normalized from 5 to 1.
    int32_t flag = 5;
    Call<void(Obj, int32_t&)>("KavelEngine.BitStream::Serializeb")(writing, flag);
    EXPECT_EQ(flag, 1);
    uint16_t character = 0x1234;
    Call<void(Obj, uint16_t&)>("KavelEngine.BitStream::Serializec")(writing, character);
    int16_t shortValue = -3;
    Call<void(Obj, int16_t&)>("KavelEngine.BitStream::Serializes")(writing, shortValue);
    float f = 1.5f;
    Call<void(Obj, float&, float)>("KavelEngine.BitStream::Serializef")(writing, f, 0.0f);
    Vector3f v(1, 2, 3);
    Call<void(Obj, Vector3f&, float)>("KavelEngine.BitStream::INTERNAL_CALL_Serializev")(writing, v, 0.0f);
    NetworkViewID id = NetworkViewID::Allocated(5);
    Call<void(Obj, NetworkViewID&)>("KavelEngine.BitStream::INTERNAL_CALL_Serializen")(writing, id);
    // The accented letter takes two bytes in UTF-8, so this text of five letters is six bytes
    // long.
    Str text = ScriptingStringNew("h\xC3\xA9llo");
    Call<void(Obj, Str&)>("KavelEngine.BitStream::Serialize")(writing, text);
    // One bit, then the character's low byte only.
    EXPECT_EQ(stream.GetData()[0], 0x80 | (0x34 >> 1));
    // The terms follow the order of the calls above and come to 233 bits; the vector is three
    // 32-bit floats, and the text ends the stream with its 48 bits.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u + 8 + 16 + 32 + 96 + 16 + 16 + 6 * 8);

    // The stream holds no field markers, so the reads below must repeat the order and types of the
    // writes. One call too many or too few would shift the values after it.
    StatePacker reader(stream, true);
    Obj reading = NewBitStream(&reader);
    EXPECT_TRUE(Call<bool(Obj)>("KavelEngine.BitStream::get_isReading")(reading));
    // Starts at a value that is neither 0 nor 1, so a binding that stored nothing would be
    // noticed.
    int32_t flagBack = 9;
    uint16_t characterBack = 0;
    int16_t shortBack = 0;
    float fBack = 0;
    Vector3f vBack;
    NetworkViewID idBack;
    Str textBack = nullptr;
    Call<void(Obj, int32_t&)>("KavelEngine.BitStream::Serializeb")(reading, flagBack);
    Call<void(Obj, uint16_t&)>("KavelEngine.BitStream::Serializec")(reading, characterBack);
    Call<void(Obj, int16_t&)>("KavelEngine.BitStream::Serializes")(reading, shortBack);
    Call<void(Obj, float&, float)>("KavelEngine.BitStream::Serializef")(reading, fBack, 0.0f);
    Call<void(Obj, Vector3f&, float)>("KavelEngine.BitStream::INTERNAL_CALL_Serializev")(reading, vBack, 0.0f);
    Call<void(Obj, NetworkViewID&)>("KavelEngine.BitStream::INTERNAL_CALL_Serializen")(reading, idBack);
    Call<void(Obj, Str&)>("KavelEngine.BitStream::Serialize")(reading, textBack);
    EXPECT_EQ(flagBack, 1);
    EXPECT_EQ(characterBack, 0x34);
    EXPECT_EQ(shortBack, -3);
    EXPECT_EQ(fBack, 1.5f);
    EXPECT_EQ(vBack.y, 2.0f);
    EXPECT_TRUE(idBack == id);
    EXPECT_EQ(Text(textBack), "h\xC3\xA9llo");
    EXPECT_TRUE(reader.IsReadOk());
}

TEST_F(LegacyNetworkBindingTest, ViewIDsAndPlayersWithoutAManager)
{
    // Starts as a scene id, so that the check sees the binding overwrite it.
    NetworkViewID id = NetworkViewID::Scene(4, 2);
    Call<void(NetworkViewID&)>("KavelEngine.NetworkViewID::INTERNAL_get_unassigned")(id);
    EXPECT_TRUE(id == NetworkViewID::GetUnassigned());
    // The scene and allocated ids share the number 12, so a comparison of the number alone would
    // wrongly call them equal.
    NetworkViewID scene = NetworkViewID::Scene(12, 3), same = NetworkViewID::Scene(12, 3),
                  other = NetworkViewID::Allocated(12);
    EXPECT_EQ(Text(Call<Str(NetworkViewID&)>("KavelEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString")(scene)),
              "SceneID: 12 Level Prefix: 3");
    auto compare = Call<bool(NetworkViewID&, NetworkViewID&)>("KavelEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare");
    EXPECT_TRUE(compare(scene, same));
    EXPECT_FALSE(compare(scene, other));
    // Starts at 7 to show that the binding really writes the -1 for an id without an owner.
    int32_t owner = 7;
    Call<void(NetworkViewID&, int32_t&)>("KavelEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner")(scene, owner);
    EXPECT_EQ(owner, -1);
    EXPECT_FALSE(Call<bool(NetworkViewID&)>("KavelEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine")(scene));

    // Without a manager player 3 can't be looked up, and the bindings answer with neutral values
    // instead of raising: an empty address, port 0, the GUID text "0" and player index -1.
    EXPECT_EQ(Text(Call<Str(int32_t)>("KavelEngine.NetworkPlayer::Internal_GetIPAddress")(3)), "");
    EXPECT_EQ(Call<int32_t(int32_t)>("KavelEngine.NetworkPlayer::Internal_GetPort")(3), 0);
    EXPECT_EQ(Text(Call<Str(int32_t)>("KavelEngine.NetworkPlayer::Internal_GetGUID")(3)), "0");
    EXPECT_EQ(Call<int32_t()>("KavelEngine.NetworkPlayer::Internal_GetPlayerIndex")(), -1);
    EXPECT_EQ(Call<int32_t()>("KavelEngine.NetworkPlayer::Internal_GetLocalPort")(), 0);
    // The local address depends on the machine, so the test asks only for a string that is not
    // null.
    EXPECT_NE(Text(Call<Str()>("KavelEngine.NetworkPlayer::Internal_GetLocalIP")()), "<null>");
    EXPECT_EQ(Call<Obj(NetworkViewID&)>("KavelEngine.NetworkView::INTERNAL_CALL_Find")(scene), nullptr);
    EXPECT_EQ(Call<Obj()>("KavelEngine.NetworkMessageInfo::NullNetworkView")(), nullptr);
}
} // namespace
