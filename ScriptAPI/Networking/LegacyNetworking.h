#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/Behaviour.h"
#include "ScriptAPI/Core/Ref.h"

#include <cstddef>
#include <cstdint>

namespace srt
{
class ImageBuilder;
}

namespace KavelEngine
{
struct Quaternion;
struct Vector3;

// A player of the peer-to-peer session as the engine numbers them; -1 is no
// player. Crosses to the engine as its index.
struct NetworkPlayer
{
    KV_CLASS(NetworkPlayer);

    int32_t index;

    static constexpr const char* kNoConnectByAddressMessage =
        "NetworkPlayer cannot be made from an address and a port; it does not connect. Player 0 is used.";

    // Does not connect anything: logs an error and gives player 0.
    void ctor(srt::String* ip, int32_t port);
    static NetworkPlayer get_unassigned() { return NetworkPlayer{-1}; }

    // The local player's address, port and GUID come from the local
    // machine's bindings, chosen on each read.
    srt::String* get_ipAddress() const;
    int32_t get_port() const;
    srt::String* get_guid() const;
    static srt::String* get_externalIP() { return Internal_GetExternalIP(); }
    static int32_t get_externalPort() { return Internal_GetExternalPort(); }

    srt::String* ToString() const;
    int32_t GetHashCode() const { return index; }
    // Only a boxed player can be equal.
    bool Equals(srt::Object* other) const;
    static bool op_Equality(NetworkPlayer a, NetworkPlayer b) { return a.index == b.index; }
    static bool op_Inequality(NetworkPlayer a, NetworkPlayer b) { return a.index != b.index; }

    // Bindings.
    static srt::String* Internal_GetIPAddress(int32_t index);
    static int32_t Internal_GetPort(int32_t index);
    static srt::String* Internal_GetExternalIP();
    static int32_t Internal_GetExternalPort();
    static srt::String* Internal_GetLocalIP();
    static int32_t Internal_GetLocalPort();
    static int32_t Internal_GetPlayerIndex();
    static srt::String* Internal_GetGUID(int32_t index);
    static srt::String* Internal_GetLocalGUID();
};
static_assert(sizeof(NetworkPlayer) == 4);

// A network view's identity; `kind` 1 for an id stored with the scene, other
// values for ids allocated at run time. Equality is the engine's: all three
// words equal.
struct NetworkViewID
{
    KV_CLASS(NetworkViewID);

    uint32_t levelPrefix;
    uint32_t viewId;
    uint32_t kind;

    static NetworkViewID get_unassigned();
    bool get_isMine() const { return Internal_IsMine(*this); }
    NetworkPlayer get_owner() const;

    static bool Internal_IsMine(NetworkViewID value);
    static void Internal_GetOwner(NetworkViewID value, NetworkPlayer& player);
    static srt::String* Internal_GetString(NetworkViewID value);
    static bool Internal_Compare(NetworkViewID one, NetworkViewID two);

    srt::String* ToString() const { return Internal_GetString(*this); }
    int32_t GetHashCode() const { return static_cast<int32_t>(levelPrefix ^ viewId ^ kind); }
    // Only a boxed view id can be equal.
    bool Equals(srt::Object* other) const;
    static bool op_Equality(NetworkViewID a, NetworkViewID b) { return Internal_Compare(a, b); }
    static bool op_Inequality(NetworkViewID a, NetworkViewID b) { return !Internal_Compare(a, b); }

    // Bindings, by address.
    static void INTERNAL_get_unassigned(NetworkViewID& value);
    static bool INTERNAL_CALL_Internal_IsMine(NetworkViewID& value);
    static void INTERNAL_CALL_Internal_GetOwner(NetworkViewID& value, NetworkPlayer& player);
    static srt::String* INTERNAL_CALL_Internal_GetString(NetworkViewID& value);
    static bool INTERNAL_CALL_Internal_Compare(NetworkViewID& one, NetworkViewID& two);
};
static_assert(sizeof(NetworkViewID) == 12);

// The engine's network view component; scripts look one up by its id.
struct NetworkView : Behaviour
{
    KV_CLASS(NetworkView);

    // The view with that id, or null.
    static Ref<NetworkView> Find(NetworkViewID viewID) { return INTERNAL_CALL_Find(viewID); }

    // Binding, by address.
    static Ref<NetworkView> INTERNAL_CALL_Find(NetworkViewID& viewID);
};
static_assert(sizeof(NetworkView) == sizeof(Object));

// What accompanies a received message: when it was sent, by whom, for which
// view.
struct NetworkMessageInfo
{
    KV_CLASS(NetworkMessageInfo);

    double timeStamp;
    NetworkPlayer sender;
    NetworkViewID viewId;

    double get_timestamp() const { return timeStamp; }
    NetworkPlayer get_sender() const { return sender; }
    // The view the message is for; a message without a view id logs an error
    // and gives null.
    Ref<NetworkView> get_networkView();

    static constexpr const char* kNoNetworkViewMessage =
        "No NetworkView is accessible through this NetworkMessageInfo: the message was not sent for a network view.";

    // Binding: the view reported for a message without a view.
    Ref<NetworkView> NullNetworkView();
};
static_assert(sizeof(NetworkMessageInfo) == 24 && offsetof(NetworkMessageInfo, sender) == 8 &&
              offsetof(NetworkMessageInfo, viewId) == 12);

// The stream a network view hands to scripts to write or read its state.
struct BitStream : srt::Object
{
    KV_CLASS(BitStream);

    // The engine's stream; null while the stream is not attached.
    srt::IntPtr m_NativeHandle;

    // The largest difference that counts as unchanged unless one is given.
    static constexpr float kDefaultMaxDelta = 1e-05f;

    void ctor() {}

    void Serialize(bool& value);
    void Serialize(char16_t& value) { Serializec(value); }
    void Serialize(int16_t& value) { Serializes(value); }
    void Serialize(int32_t& value) { Serializei(value); }
    void Serialize(float& value) { Serializef(value, kDefaultMaxDelta); }
    void Serialize(float& value, float maxDelta) { Serializef(value, maxDelta); }
    void Serialize(Quaternion& value) { Serializeq(value, kDefaultMaxDelta); }
    void Serialize(Quaternion& value, float maxDelta) { Serializeq(value, maxDelta); }
    void Serialize(Vector3& value) { Serializev(value, kDefaultMaxDelta); }
    void Serialize(Vector3& value, float maxDelta) { Serializev(value, maxDelta); }
    void Serialize(NetworkPlayer& value);
    void Serialize(NetworkViewID& value) { Serializen(value); }

    void Serializeq(Quaternion& value, float maxDelta) { INTERNAL_CALL_Serializeq(this, value, maxDelta); }
    void Serializev(Vector3& value, float maxDelta) { INTERNAL_CALL_Serializev(this, value, maxDelta); }
    void Serializen(NetworkViewID& value) { INTERNAL_CALL_Serializen(this, value); }

    // Bindings. Each raises NullReferenceException "CHECK_PTR" while the
    // stream is not attached.
    void Serializeb(int32_t& value);
    void Serializec(char16_t& value);
    void Serializes(int16_t& value);
    void Serializei(int32_t& value);
    void Serializef(float& value, float maxDelta);
    static void INTERNAL_CALL_Serializeq(BitStream* self, Quaternion& value, float maxDelta);
    static void INTERNAL_CALL_Serializev(BitStream* self, Vector3& value, float maxDelta);
    static void INTERNAL_CALL_Serializen(BitStream* self, NetworkViewID& viewID);
    bool get_isReading();
    bool get_isWriting();
    // On reading the variable receives a new string.
    void Serialize(srt::String*& value);
};
static_assert(sizeof(BitStream) == 24);

// One host of a master-server list. No binding passes it.
struct HostData : srt::Object
{
    KV_CLASS(HostData);

    int32_t useNat;
    srt::String* gameType;
    srt::String* gameName;
    int32_t connectedPlayers;
    int32_t playerLimit;
    srt::Array<srt::String*>* m_IP;
    int32_t port;
    int32_t passwordProtected;
    srt::String* comment;
    srt::String* guid;

    void ctor() {}

    // The flags read true for any non-zero int and store 0 or 1.
    bool get_useNat() const { return useNat != 0; }
    void set_useNat(bool value) { useNat = value ? 1 : 0; }
    srt::String* get_gameType() const { return gameType; }
    void set_gameType(srt::String* value) { gameType = value; }
    srt::String* get_gameName() const { return gameName; }
    void set_gameName(srt::String* value) { gameName = value; }
    int32_t get_connectedPlayers() const { return connectedPlayers; }
    void set_connectedPlayers(int32_t value) { connectedPlayers = value; }
    int32_t get_playerLimit() const { return playerLimit; }
    void set_playerLimit(int32_t value) { playerLimit = value; }
    srt::Array<srt::String*>* get_ip() const { return m_IP; }
    void set_ip(srt::Array<srt::String*>* value) { m_IP = value; }
    int32_t get_port() const { return port; }
    void set_port(int32_t value) { port = value; }
    bool get_passwordProtected() const { return passwordProtected != 0; }
    void set_passwordProtected(bool value) { passwordProtected = value ? 1 : 0; }
    srt::String* get_comment() const { return comment; }
    void set_comment(srt::String* value) { comment = value; }
    srt::String* get_guid() const { return guid; }
    void set_guid(srt::String* value) { guid = value; }
};
} // namespace KavelEngine

namespace kvapi
{
void RegisterLegacyNetworkingTypes(srt::ImageBuilder& image);
}
