/*
 * Connects the script-side types of the legacy networking API to the engine and describes them to
 * the script runtime. A call goes through KV_BINDING, which pairs a C++ signature with the managed
 * method's full name, and the wrappers convert objects, strings and records between their script
 * and engine forms on the way. NetworkPlayer and NetworkViewID hold nothing but identifiers, so
 * addresses, owners and equality of view ids are asked of the engine at the time of the call.
 * NetworkMessageInfo leads from a received message to its view through such an id, and BitStream
 * passes variables by reference so that one call can serve both writing and reading.
 * RegisterLegacyNetworkingTypes at the end adds the types to an image; the RegisterClass functions
 * list their fields and methods under script names.
 */
#include "ScriptAPI/Networking/LegacyNetworking.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

#include <bit>

// The engine's view-id record: three 32-bit words, as the script's.
struct NetworkViewID;

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;
using kvapi::ToBindingRecord;

// Pins the default tolerance to its exact float bits, so an edit of the literal that rounds to
// another float stops the build.
static_assert(std::bit_cast<uint32_t>(BitStream::kDefaultMaxDelta) == 0x3727C5AC);

// ---- NetworkPlayer -----------------------------------------------------------------------------

void NetworkPlayer::ctor(srt::String*, int32_t)
{
    // Both parameters are unnamed because neither is used. The error is logged and construction
    // still completes, so the caller gets an ordinary-looking player that has no tie to the
    // address it passed.
    Debug::LogError(srt::StringNew(kNoConnectByAddressMessage));
    index = 0;
}

// Takes two engine calls: one for the local player's index, one for the address. If the local
// index is 2, player 2 reads Internal_GetLocalIP and player 1 reads Internal_GetIPAddress(1). An
// unassigned player (-1) takes the local branch whenever the engine reports -1 as the local index.
srt::String* NetworkPlayer::get_ipAddress() const
{
    return index == Internal_GetPlayerIndex() ? Internal_GetLocalIP() : Internal_GetIPAddress(index);
}

// Chooses its source by the same index test as get_ipAddress, so address and port describe the
// same machine as long as the local index does not change between the two reads.
int32_t NetworkPlayer::get_port() const
{
    return index == Internal_GetPlayerIndex() ? Internal_GetLocalPort() : Internal_GetPort(index);
}

srt::String* NetworkPlayer::get_guid() const
{
    return index == Internal_GetPlayerIndex() ? Internal_GetLocalGUID() : Internal_GetGUID(index);
}

// Boxes the index and lets the integer's own ToString format it, so player 3 reads as "3".
srt::String* NetworkPlayer::ToString() const
{
    return srt::ObjectToString(srt::Box(index));
}

// The order of the tests matters: null is ruled out before klass is read, and the class is
// confirmed before the object is unboxed as a player. A boxed int with the same number has another
// class and is not equal.
bool NetworkPlayer::Equals(srt::Object* other) const
{
    return other != nullptr && other->klass == srt::ClassOf<NetworkPlayer>() &&
           srt::Unbox<NetworkPlayer>(other).index == index;
}

// The C++ signature decides how the arguments are passed, while the text names the managed method
// and its parameter types, here int32_t for System.Int32; change the two together. A managed
// string comes back as a ScriptingObject pointer, which FromBinding turns into the runtime's
// String.
srt::String* NetworkPlayer::Internal_GetIPAddress(int32_t index)
{
    return FromBinding<srt::String>(KV_BINDING(
        ScriptingObject * (int32_t), "KavelEngine.NetworkPlayer::Internal_GetIPAddress(System.Int32)")(index));
}

int32_t NetworkPlayer::Internal_GetPort(int32_t index)
{
    return KV_BINDING(int32_t(int32_t), "KavelEngine.NetworkPlayer::Internal_GetPort(System.Int32)")(index);
}

srt::String* NetworkPlayer::Internal_GetExternalIP()
{
    return FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (), "KavelEngine.NetworkPlayer::Internal_GetExternalIP()")());
}

int32_t NetworkPlayer::Internal_GetExternalPort()
{
    return KV_BINDING(int32_t(), "KavelEngine.NetworkPlayer::Internal_GetExternalPort()")();
}

srt::String* NetworkPlayer::Internal_GetLocalIP()
{
    return FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (), "KavelEngine.NetworkPlayer::Internal_GetLocalIP()")());
}

int32_t NetworkPlayer::Internal_GetLocalPort()
{
    return KV_BINDING(int32_t(), "KavelEngine.NetworkPlayer::Internal_GetLocalPort()")();
}

int32_t NetworkPlayer::Internal_GetPlayerIndex()
{
    return KV_BINDING(int32_t(), "KavelEngine.NetworkPlayer::Internal_GetPlayerIndex()")();
}

srt::String* NetworkPlayer::Internal_GetGUID(int32_t index)
{
    return FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (int32_t), "KavelEngine.NetworkPlayer::Internal_GetGUID(System.Int32)")(index));
}

srt::String* NetworkPlayer::Internal_GetLocalGUID()
{
    return FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (), "KavelEngine.NetworkPlayer::Internal_GetLocalGUID()")());
}

// Exposes the accessors publicly and marks the index and the Internal_ bindings Private. The names
// are plain text, so renaming a C++ member does not rename what scripts see.
void NetworkPlayer::RegisterClass(srt::ClassBuilder<NetworkPlayer>& c)
{
    c.field<&NetworkPlayer::index>("index", srt::Private);
    c.constructor<&NetworkPlayer::ctor>();
    c.method<&NetworkPlayer::get_unassigned>("get_unassigned");
    c.method<&NetworkPlayer::get_ipAddress>("get_ipAddress");
    c.method<&NetworkPlayer::get_port>("get_port");
    c.method<&NetworkPlayer::get_guid>("get_guid");
    c.method<&NetworkPlayer::get_externalIP>("get_externalIP");
    c.method<&NetworkPlayer::get_externalPort>("get_externalPort");
    // These three are registered as virtual because they stand in for the methods of the same
    // names on the managed base object.
    c.virtual_method<&NetworkPlayer::ToString>("ToString");
    c.virtual_method<&NetworkPlayer::GetHashCode>("GetHashCode");
    c.virtual_method<&NetworkPlayer::Equals>("Equals");
    c.method<&NetworkPlayer::op_Equality>("op_Equality");
    c.method<&NetworkPlayer::op_Inequality>("op_Inequality");
    c.method<&NetworkPlayer::Internal_GetIPAddress>("Internal_GetIPAddress", srt::Private);
    c.method<&NetworkPlayer::Internal_GetPort>("Internal_GetPort", srt::Private);
    c.method<&NetworkPlayer::Internal_GetExternalIP>("Internal_GetExternalIP", srt::Private);
    c.method<&NetworkPlayer::Internal_GetExternalPort>("Internal_GetExternalPort", srt::Private);
    c.method<&NetworkPlayer::Internal_GetLocalIP>("Internal_GetLocalIP", srt::Private);
    c.method<&NetworkPlayer::Internal_GetLocalPort>("Internal_GetLocalPort", srt::Private);
    c.method<&NetworkPlayer::Internal_GetPlayerIndex>("Internal_GetPlayerIndex", srt::Private);
    c.method<&NetworkPlayer::Internal_GetGUID>("Internal_GetGUID", srt::Private);
    c.method<&NetworkPlayer::Internal_GetLocalGUID>("Internal_GetLocalGUID", srt::Private);
}

// ---- NetworkViewID -----------------------------------------------------------------------------

NetworkViewID NetworkViewID::get_unassigned()
{
    // The zeroed words are only a starting value. Which id means "unassigned" is the engine's
    // decision, so compare against this result and not against zeros.
    NetworkViewID value{};
    INTERNAL_get_unassigned(value);
    return value;
}

NetworkPlayer NetworkViewID::get_owner() const
{
    // Player 0 is a placeholder for the out parameter and not a default owner; the call below
    // replaces it.
    NetworkPlayer player{0};
    Internal_GetOwner(*this, player);
    return player;
}

// Takes the id by value because the binding wants a non-const reference. The reference then points
// to this local copy, which lets the const get_isMine pass *this and keeps the caller's id out of
// the engine's reach.
bool NetworkViewID::Internal_IsMine(NetworkViewID value)
{
    return INTERNAL_CALL_Internal_IsMine(value);
}

// Only the id is copied here; player stays a reference through both layers, since it carries the
// answer back to get_owner.
void NetworkViewID::Internal_GetOwner(NetworkViewID value, NetworkPlayer& player)
{
    INTERNAL_CALL_Internal_GetOwner(value, player);
}

srt::String* NetworkViewID::Internal_GetString(NetworkViewID value)
{
    return INTERNAL_CALL_Internal_GetString(value);
}

// Equals, both operators and the check in NetworkMessageInfo::get_networkView all come here, so
// they cannot disagree about when two ids are the same. A change to the meaning of equality must
// keep GetHashCode in step, as equal ids have to hash alike.
bool NetworkViewID::Internal_Compare(NetworkViewID one, NetworkViewID two)
{
    return INTERNAL_CALL_Internal_Compare(one, two);
}

// As with NetworkPlayer, null and the exact class are checked before unboxing. Only then is the
// engine asked, so comparing with an unrelated object costs no engine call.
bool NetworkViewID::Equals(srt::Object* other) const
{
    return other != nullptr && other->klass == srt::ClassOf<NetworkViewID>() &&
           Internal_Compare(*this, srt::Unbox<NetworkViewID>(other));
}

// The leading :: selects the engine's record at global scope; the unqualified name would mean the
// script's struct in this namespace. ToBindingRecord passes one as the other, which relies on both
// having the same three 32-bit words in the same order. A field added to one side alone would
// break the bindings that take an id.
void NetworkViewID::INTERNAL_get_unassigned(NetworkViewID& value)
{
    KV_BINDING(void(::NetworkViewID&), "KavelEngine.NetworkViewID::INTERNAL_get_unassigned(KavelEngine.NetworkViewID&)")
    (ToBindingRecord<::NetworkViewID>(value));
}

bool NetworkViewID::INTERNAL_CALL_Internal_IsMine(NetworkViewID& value)
{
    return KV_BINDING(bool(::NetworkViewID&),
                      "KavelEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine(KavelEngine.NetworkViewID&)")(
        ToBindingRecord<::NetworkViewID>(value));
}

void NetworkViewID::INTERNAL_CALL_Internal_GetOwner(NetworkViewID& value, NetworkPlayer& player)
{
    // The engine writes the owner's index, the whole of a player.
    KV_BINDING(void(::NetworkViewID&, int32_t&), "KavelEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner("
                                                 "KavelEngine.NetworkViewID&,KavelEngine.NetworkPlayer&)")
    (ToBindingRecord<::NetworkViewID>(value), player.index);
}

srt::String* NetworkViewID::INTERNAL_CALL_Internal_GetString(NetworkViewID& value)
{
    return FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (::NetworkViewID&),
                   "KavelEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString(KavelEngine.NetworkViewID&)")(
            ToBindingRecord<::NetworkViewID>(value)));
}

// Both ids cross by reference, as the managed signature requires. Internal_Compare supplies its
// own copies, so the operands of the comparison are not exposed.
bool NetworkViewID::INTERNAL_CALL_Internal_Compare(NetworkViewID& one, NetworkViewID& two)
{
    return KV_BINDING(bool(::NetworkViewID&, ::NetworkViewID&),
                      "KavelEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare(KavelEngine.NetworkViewID&,"
                      "KavelEngine.NetworkViewID&)")(ToBindingRecord<::NetworkViewID>(one),
                                                     ToBindingRecord<::NetworkViewID>(two));
}

// Registers two layers for the calls that take an id: the by-value methods, such as
// Internal_IsMine, and the by-address INTERNAL_CALL_ bindings beneath them. Both are Private;
// scripts go through the getters, the operators and the virtual methods.
void NetworkViewID::RegisterClass(srt::ClassBuilder<NetworkViewID>& c)
{
    c.field<&NetworkViewID::levelPrefix>("levelPrefix", srt::Private);
    c.field<&NetworkViewID::viewId>("viewId", srt::Private);
    c.field<&NetworkViewID::kind>("kind", srt::Private);
    c.method<&NetworkViewID::get_unassigned>("get_unassigned");
    c.method<&NetworkViewID::get_isMine>("get_isMine");
    c.method<&NetworkViewID::get_owner>("get_owner");
    c.method<&NetworkViewID::Internal_IsMine>("Internal_IsMine", srt::Private);
    c.method<&NetworkViewID::Internal_GetOwner>("Internal_GetOwner", srt::Private);
    c.method<&NetworkViewID::Internal_GetString>("Internal_GetString", srt::Private);
    c.method<&NetworkViewID::Internal_Compare>("Internal_Compare", srt::Private);
    c.virtual_method<&NetworkViewID::ToString>("ToString");
    // The hash is the XOR of the three words. Word order does not count, so (1, 2, 0) and (2, 1,
    // 0) both hash to 3; that is a legal collision, which Equals resolves.
    c.virtual_method<&NetworkViewID::GetHashCode>("GetHashCode");
    c.virtual_method<&NetworkViewID::Equals>("Equals");
    c.method<&NetworkViewID::op_Equality>("op_Equality");
    c.method<&NetworkViewID::op_Inequality>("op_Inequality");
    c.method<&NetworkViewID::INTERNAL_get_unassigned>("INTERNAL_get_unassigned", srt::Private);
    c.method<&NetworkViewID::INTERNAL_CALL_Internal_IsMine>("INTERNAL_CALL_Internal_IsMine", srt::Private);
    c.method<&NetworkViewID::INTERNAL_CALL_Internal_GetOwner>("INTERNAL_CALL_Internal_GetOwner", srt::Private);
    c.method<&NetworkViewID::INTERNAL_CALL_Internal_GetString>("INTERNAL_CALL_Internal_GetString", srt::Private);
    c.method<&NetworkViewID::INTERNAL_CALL_Internal_Compare>("INTERNAL_CALL_Internal_Compare", srt::Private);
}

// ---- NetworkView -------------------------------------------------------------------------------

Ref<NetworkView> NetworkView::INTERNAL_CALL_Find(NetworkViewID& viewID)
{
    // viewID refers to the parameter copy made by Find. The engine's answer is an object and not a
    // record, so it comes back through FromBinding as a Ref.
    return FromBinding<NetworkView>(
        KV_BINDING(ScriptingObject * (::NetworkViewID&),
                   "KavelEngine.NetworkView::INTERNAL_CALL_Find(KavelEngine.NetworkViewID&)")(
            ToBindingRecord<::NetworkViewID>(viewID)));
}

void NetworkView::RegisterClass(srt::ClassBuilder<NetworkView>& c)
{
    // Only the base class and methods are listed, with no fields: the view's state stays in the
    // engine, in keeping with the header's assertion that a NetworkView is no larger than an
    // Object.
    c.extends<Behaviour>();
    c.method<&NetworkView::Find>("Find");
    c.method<&NetworkView::INTERNAL_CALL_Find>("INTERNAL_CALL_Find", srt::Private);
}

// ---- NetworkMessageInfo ------------------------------------------------------------------------

Ref<NetworkView> NetworkMessageInfo::get_networkView()
{
    // Fetches the unassigned id anew and compares by the engine's rule. Testing before the lookup
    // separates two cases: a message without an id is logged, while a message whose id matches no
    // view goes on to Find and yields its result without an error from here.
    if (NetworkViewID::Internal_Compare(viewId, NetworkViewID::get_unassigned()))
    {
        Debug::LogError(srt::StringNew(kNoNetworkViewMessage));
        return NullNetworkView();
    }
    // viewId is known to be assigned here, but the view may have gone since the message arrived,
    // so callers still have to handle null.
    return NetworkView::Find(viewId);
}

Ref<NetworkView> NetworkMessageInfo::NullNetworkView()
{
    // The engine's answer needs nothing of the record.
    return FromBinding<NetworkView>(
        KV_BINDING(ScriptingObject * (), "KavelEngine.NetworkMessageInfo::NullNetworkView()")());
}

// The fields follow the layout asserted in the header: an 8-byte time at offset 0, the 4-byte
// sender at 8 and the 12-byte id at 12, 24 bytes in all. Reordering or widening a member trips
// that assertion.
void NetworkMessageInfo::RegisterClass(srt::ClassBuilder<NetworkMessageInfo>& c)
{
    c.field<&NetworkMessageInfo::timeStamp>("timeStamp", srt::Private);
    c.field<&NetworkMessageInfo::sender>("sender", srt::Private);
    c.field<&NetworkMessageInfo::viewId>("viewId", srt::Private);
    c.method<&NetworkMessageInfo::get_timestamp>("get_timestamp");
    c.method<&NetworkMessageInfo::get_sender>("get_sender");
    c.method<&NetworkMessageInfo::get_networkView>("get_networkView");
    c.method<&NetworkMessageInfo::NullNetworkView>("NullNetworkView", srt::Private);
}

// ---- BitStream ---------------------------------------------------------------------------------

void BitStream::Serialize(bool& value)
{
    // The binding works on a 32-bit int. Passing the bool's own address would let the engine write
    // four bytes into a one-byte variable, so the value travels in a local as 0 or 1.
    int32_t flag = value ? 1 : 0;
    Serializeb(flag);
    // Done in both directions without asking get_isReading: on reading it delivers the received
    // flag, where any non-zero int becomes true.
    value = flag != 0;
}

// A player goes through the stream as its index alone, by the same binding as a plain int: player
// 3 is sent as 3. Address, port and GUID do not travel; the receiver looks them up from the index.
void BitStream::Serialize(NetworkPlayer& value)
{
    int32_t index = value.index;
    Serializei(index);
    value.index = index;
}

// The stream itself is the explicit first argument, in engine form. The value goes by reference
// because the engine either takes it or replaces it, depending on the direction of the stream.
void BitStream::Serializeb(int32_t& value)
{
    KV_BINDING(void(ScriptingObject*, int32_t&), "KavelEngine.BitStream::Serializeb(System.Int32&)")
    (ToBinding(this), value);
}

// char16_t and uint16_t are distinct types of the same 16-bit size, so the cast changes only the
// type, and the engine reads and writes the caller's variable directly.
void BitStream::Serializec(char16_t& value)
{
    KV_BINDING(void(ScriptingObject*, uint16_t&), "KavelEngine.BitStream::Serializec(System.Char&)")
    (ToBinding(this), reinterpret_cast<uint16_t&>(value));
}

void BitStream::Serializes(int16_t& value)
{
    KV_BINDING(void(ScriptingObject*, int16_t&), "KavelEngine.BitStream::Serializes(System.Int16&)")
    (ToBinding(this), value);
}

void BitStream::Serializei(int32_t& value)
{
    KV_BINDING(void(ScriptingObject*, int32_t&), "KavelEngine.BitStream::Serializei(System.Int32&)")
    (ToBinding(this), value);
}

// The tolerance is handed on unchanged and not applied here. The overload without one supplies
// 1e-5; with a maxDelta of 0.01, a move from 1.000 to 1.005 counts as unchanged.
void BitStream::Serializef(float& value, float maxDelta)
{
    KV_BINDING(void(ScriptingObject*, float&, float), "KavelEngine.BitStream::Serializef(System.Single&,System.Single)")
    (ToBinding(this), value, maxDelta);
}

// Static with an explicit self, because the managed method takes the stream as its first
// parameter; Serializeq passes this. The quaternion crosses as the engine's Quaternionf record by
// reference, so a value that is read lands in the caller's variable.
void BitStream::INTERNAL_CALL_Serializeq(BitStream* self, Quaternion& value, float maxDelta)
{
    KV_BINDING(void(ScriptingObject*, Quaternionf&, float),
               "KavelEngine.BitStream::INTERNAL_CALL_Serializeq(KavelEngine.BitStream,KavelEngine.Quaternion&,"
               "System.Single)")
    (ToBinding(self), ToBindingRecord<Quaternionf>(value), maxDelta);
}

// The vector's counterpart of INTERNAL_CALL_Serializeq, with Vector3f as the engine's record and
// one tolerance for the whole vector.
void BitStream::INTERNAL_CALL_Serializev(BitStream* self, Vector3& value, float maxDelta)
{
    KV_BINDING(void(ScriptingObject*, Vector3f&, float),
               "KavelEngine.BitStream::INTERNAL_CALL_Serializev(KavelEngine.BitStream,KavelEngine.Vector3&,"
               "System.Single)")
    (ToBinding(self), ToBindingRecord<Vector3f>(value), maxDelta);
}

// Has no maxDelta, unlike the quaternion and vector forms: ids are either the same or different,
// and numeric closeness between them means nothing.
void BitStream::INTERNAL_CALL_Serializen(BitStream* self, NetworkViewID& viewID)
{
    KV_BINDING(void(ScriptingObject*, ::NetworkViewID&),
               "KavelEngine.BitStream::INTERNAL_CALL_Serializen(KavelEngine.BitStream,KavelEngine.NetworkViewID&)")
    (ToBinding(self), ToBindingRecord<::NetworkViewID>(viewID));
}

// Lets a script that uses one routine for both directions tell them apart: when writing it fills
// its variables before calling Serialize, and when reading it uses them afterwards.
bool BitStream::get_isReading()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.BitStream::get_isReading()")(ToBinding(this));
}

bool BitStream::get_isWriting()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.BitStream::get_isWriting()")(ToBinding(this));
}

// Passes the address of the caller's pointer, since reading has to replace the pointer itself and
// not the text behind it. The cast relies on a String pointer and a ScriptingObject pointer having
// the same representation, so nothing is converted afterwards as FromBinding does for returned
// strings.
void BitStream::Serialize(srt::String*& value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*&), "KavelEngine.BitStream::Serialize(System.String&)")
    (ToBinding(this), reinterpret_cast<ScriptingObject*&>(value));
}

void BitStream::RegisterClass(srt::ClassBuilder<BitStream>& c)
{
    using B = BitStream;
    c.field<&B::m_NativeHandle>("m_NativeHandle", srt::Private);
    c.constructor<&B::ctor>();
    // Scripts see these overloads under one name, so &B::Serialize alone would be ambiguous; the
    // cast picks one by its parameter types. A new overload needs its own line here, or scripts
    // will not find it.
    c.method<static_cast<void (B::*)(bool&)>(&B::Serialize)>("Serialize");
    c.method<static_cast<void (B::*)(char16_t&)>(&B::Serialize)>("Serialize");
    c.method<static_cast<void (B::*)(int16_t&)>(&B::Serialize)>("Serialize");
    c.method<static_cast<void (B::*)(int32_t&)>(&B::Serialize)>("Serialize");
    c.method<static_cast<void (B::*)(float&)>(&B::Serialize)>("Serialize");
    c.method<static_cast<void (B::*)(float&, float)>(&B::Serialize)>("Serialize");
    c.method<static_cast<void (B::*)(Quaternion&)>(&B::Serialize)>("Serialize");
    c.method<static_cast<void (B::*)(Quaternion&, float)>(&B::Serialize)>("Serialize");
    c.method<static_cast<void (B::*)(Vector3&)>(&B::Serialize)>("Serialize");
    c.method<static_cast<void (B::*)(Vector3&, float)>(&B::Serialize)>("Serialize");
    c.method<static_cast<void (B::*)(NetworkPlayer&)>(&B::Serialize)>("Serialize");
    c.method<static_cast<void (B::*)(NetworkViewID&)>(&B::Serialize)>("Serialize");
    c.method<static_cast<void (B::*)(srt::String*&)>(&B::Serialize)>("Serialize");
    // The names from here on are not overloaded, so the address can be taken without a cast.
    c.method<&B::Serializeq>("Serializeq", srt::Private);
    c.method<&B::Serializev>("Serializev", srt::Private);
    c.method<&B::Serializen>("Serializen", srt::Private);
    c.method<&B::Serializeb>("Serializeb", srt::Private);
    c.method<&B::Serializec>("Serializec", srt::Private);
    c.method<&B::Serializes>("Serializes", srt::Private);
    c.method<&B::Serializei>("Serializei", srt::Private);
    c.method<&B::Serializef>("Serializef", srt::Private);
    c.method<&B::INTERNAL_CALL_Serializeq>("INTERNAL_CALL_Serializeq", srt::Private);
    c.method<&B::INTERNAL_CALL_Serializev>("INTERNAL_CALL_Serializev", srt::Private);
    c.method<&B::INTERNAL_CALL_Serializen>("INTERNAL_CALL_Serializen", srt::Private);
    c.method<&B::get_isReading>("get_isReading");
    c.method<&B::get_isWriting>("get_isWriting");
}

// ---- HostData ----------------------------------------------------------------------------------

void HostData::RegisterClass(srt::ClassBuilder<HostData>& c)
{
    using H = HostData;
    // Registered with its stored type, int32_t, although get_useNat and set_useNat deal in bool;
    // passwordProtected below is treated the same way.
    c.field<&H::useNat>("useNat", srt::Private);
    c.field<&H::gameType>("gameType", srt::Private);
    c.field<&H::gameName>("gameName", srt::Private);
    c.field<&H::connectedPlayers>("connectedPlayers", srt::Private);
    c.field<&H::playerLimit>("playerLimit", srt::Private);
    // An array, so one host can list several addresses. set_ip keeps the array it is given without
    // copying it, so later changes to its elements show through get_ip.
    c.field<&H::m_IP>("m_IP", srt::Private);
    c.field<&H::port>("port", srt::Private);
    c.field<&H::passwordProtected>("passwordProtected", srt::Private);
    c.field<&H::comment>("comment", srt::Private);
    c.field<&H::guid>("guid", srt::Private);
    // The constructor sets nothing, so a host made by a script holds whatever the allocation left
    // in its fields until the setters run.
    c.constructor<&H::ctor>();
    c.method<&H::get_useNat>("get_useNat");
    c.method<&H::set_useNat>("set_useNat");
    c.method<&H::get_gameType>("get_gameType");
    c.method<&H::set_gameType>("set_gameType");
    c.method<&H::get_gameName>("get_gameName");
    c.method<&H::set_gameName>("set_gameName");
    c.method<&H::get_connectedPlayers>("get_connectedPlayers");
    c.method<&H::set_connectedPlayers>("set_connectedPlayers");
    c.method<&H::get_playerLimit>("get_playerLimit");
    c.method<&H::set_playerLimit>("set_playerLimit");
    c.method<&H::get_ip>("get_ip");
    c.method<&H::set_ip>("set_ip");
    c.method<&H::get_port>("get_port");
    c.method<&H::set_port>("set_port");
    c.method<&H::get_passwordProtected>("get_passwordProtected");
    c.method<&H::set_passwordProtected>("set_passwordProtected");
    c.method<&H::get_comment>("get_comment");
    c.method<&H::set_comment>("set_comment");
    c.method<&H::get_guid>("get_guid");
    c.method<&H::set_guid>("set_guid");
}
} // namespace KavelEngine

namespace kvapi
{
// Adds the types to the image under the namespace and name that scripts use. A new networking type
// needs a line here besides its RegisterClass.
void RegisterLegacyNetworkingTypes(srt::ImageBuilder& image)
{
    image.add<KavelEngine::NetworkPlayer>("KavelEngine", "NetworkPlayer");
    // The qualification is needed: outside the KavelEngine namespace, plain NetworkViewID would
    // name the engine's record declared at the top of the file.
    image.add<KavelEngine::NetworkViewID>("KavelEngine", "NetworkViewID");
    image.add<KavelEngine::NetworkView>("KavelEngine", "NetworkView");
    image.add<KavelEngine::NetworkMessageInfo>("KavelEngine", "NetworkMessageInfo");
    image.add<KavelEngine::BitStream>("KavelEngine", "BitStream");
    image.add<KavelEngine::HostData>("KavelEngine", "HostData");
}
} // namespace kvapi
