// The script `BitStream` (a plain-handle class over a state packer), and the
// `NetworkPlayer` and `NetworkViewID` value types' bindings.
#include "Runtime/Network/Legacy/LegacyNetworkInstall.h"

#include "Platform/NetworkingKit/Peer.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Network/Legacy/MasterServerInterface.h"
#include "Runtime/Network/Legacy/NetworkManager.h"
#include "Runtime/Network/Legacy/NetworkView.h"
#include "Runtime/Network/Legacy/NetworkUtility.h"
#include "Runtime/Network/Legacy/StatePacker.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <type_traits>

static_assert(sizeof(NetworkViewID) == 12 && std::is_standard_layout_v<NetworkViewID>,
              "view ids cross as three 32-bit words");

namespace
{
StatePacker& PackerOf(ScriptingObjectPtr self)
{
    return *static_cast<StatePacker*>(GetPlainHandleOrRaise(self, kBitStreamHandleMissing));
}

ScriptingStringPtr NewText(const std::string& text)
{
    return ScriptingStringNew(text.c_str());
}

void BitStream_Serializeb(ScriptingObjectPtr self, int32_t& value)
{
    StatePacker& packer = PackerOf(self);
    bool flag = value != 0;
    packer.Serialize(flag);
    value = flag ? 1 : 0;
}

void BitStream_Serializec(ScriptingObjectPtr self, uint16_t& value)
{
    StatePacker& packer = PackerOf(self);
    // The character travels as one byte.
    uint8_t byte = static_cast<uint8_t>(value & 0xFF);
    packer.Serialize(byte);
    value = byte;
}

void BitStream_Serializes(ScriptingObjectPtr self, int16_t& value)
{
    PackerOf(self).Serialize(value);
}

void BitStream_Serializei(ScriptingObjectPtr self, int32_t& value)
{
    PackerOf(self).Serialize(value);
}

void BitStream_Serializef(ScriptingObjectPtr self, float& value, float maxDelta)
{
    PackerOf(self).Serialize(value, maxDelta);
}

void BitStream_Serializeq(ScriptingObjectPtr self, Quaternionf& value, float maxDelta)
{
    PackerOf(self).Serialize(value, maxDelta);
}

void BitStream_Serializev(ScriptingObjectPtr self, Vector3f& value, float maxDelta)
{
    PackerOf(self).Serialize(value, maxDelta);
}

void BitStream_Serializen(ScriptingObjectPtr self, NetworkViewID& value)
{
    PackerOf(self).Serialize(value);
}

bool BitStream_get_isReading(ScriptingObjectPtr self)
{
    return PackerOf(self).IsReading();
}

bool BitStream_get_isWriting(ScriptingObjectPtr self)
{
    return !PackerOf(self).IsReading();
}

void BitStream_Serialize(ScriptingObjectPtr self, ScriptingStringPtr& value)
{
    StatePacker& packer = PackerOf(self);
    std::string text = value != nullptr ? ScriptingStringToUTF8(value) : std::string();
    packer.Serialize(text);
    if (packer.IsReading())
        value = ScriptingStringNew(text.c_str());
}

void RegisterBitStreamBindings()
{
    RegisterInternalCall("KavelEngine.BitStream::Serializeb", &BitStream_Serializeb);
    RegisterInternalCall("KavelEngine.BitStream::Serializec", &BitStream_Serializec);
    RegisterInternalCall("KavelEngine.BitStream::Serializes", &BitStream_Serializes);
    RegisterInternalCall("KavelEngine.BitStream::Serializei", &BitStream_Serializei);
    RegisterInternalCall("KavelEngine.BitStream::Serializef", &BitStream_Serializef);
    RegisterInternalCall("KavelEngine.BitStream::INTERNAL_CALL_Serializeq", &BitStream_Serializeq);
    RegisterInternalCall("KavelEngine.BitStream::INTERNAL_CALL_Serializev", &BitStream_Serializev);
    RegisterInternalCall("KavelEngine.BitStream::INTERNAL_CALL_Serializen", &BitStream_Serializen);
    RegisterInternalCall("KavelEngine.BitStream::get_isReading", &BitStream_get_isReading);
    RegisterInternalCall("KavelEngine.BitStream::get_isWriting", &BitStream_get_isWriting);
    RegisterInternalCall("KavelEngine.BitStream::Serialize", &BitStream_Serialize);
}

// Without a network manager the answers are those of a disconnected one.
ScriptingStringPtr NetworkPlayer_Internal_GetIPAddress(int32_t index)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return NewText(manager != nullptr ? manager->GetIPAddress(index) : std::string());
}

int32_t NetworkPlayer_Internal_GetPort(int32_t index)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPort(index) : 0;
}

ScriptingStringPtr NetworkPlayer_Internal_GetExternalIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return NewText(manager != nullptr ? manager->GetExternalIP() : netkit::SystemAddress().ToString(false));
}

int32_t NetworkPlayer_Internal_GetExternalPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetExternalPort() : netkit::SystemAddress().port;
}

ScriptingStringPtr NetworkPlayer_Internal_GetLocalIP()
{
    return NewText(GetLocalIP());
}

int32_t NetworkPlayer_Internal_GetLocalPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetLocalPort() : 0;
}

int32_t NetworkPlayer_Internal_GetPlayerIndex()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPlayerID() : -1;
}

ScriptingStringPtr NetworkPlayer_Internal_GetGUID(int32_t index)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return NewText(manager != nullptr ? manager->GetGUID(index) : std::string("0"));
}

ScriptingStringPtr NetworkPlayer_Internal_GetLocalGUID()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return NewText(manager != nullptr ? manager->GetLocalGUID() : std::string("0"));
}

void RegisterNetworkPlayerBindings()
{
    RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetIPAddress", &NetworkPlayer_Internal_GetIPAddress);
    RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetPort", &NetworkPlayer_Internal_GetPort);
    RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetExternalIP", &NetworkPlayer_Internal_GetExternalIP);
    RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetExternalPort",
                         &NetworkPlayer_Internal_GetExternalPort);
    RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetLocalIP", &NetworkPlayer_Internal_GetLocalIP);
    RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetLocalPort", &NetworkPlayer_Internal_GetLocalPort);
    RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetPlayerIndex",
                         &NetworkPlayer_Internal_GetPlayerIndex);
    RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetGUID", &NetworkPlayer_Internal_GetGUID);
    RegisterInternalCall("KavelEngine.NetworkPlayer::Internal_GetLocalGUID", &NetworkPlayer_Internal_GetLocalGUID);
}

int32_t OwnerOf(const NetworkViewID& id)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetOwner(id) : -1;
}

void NetworkViewID_INTERNAL_get_unassigned(NetworkViewID& value)
{
    value = NetworkViewID::GetUnassigned();
}

bool NetworkViewID_Internal_IsMine(NetworkViewID& value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr && OwnerOf(value) == manager->GetPlayerID();
}

void NetworkViewID_Internal_GetOwner(NetworkViewID& value, int32_t& player)
{
    player = OwnerOf(value);
}

ScriptingStringPtr NetworkViewID_Internal_GetString(NetworkViewID& value)
{
    return NewText(value.ToString());
}

bool NetworkViewID_Internal_Compare(NetworkViewID& left, NetworkViewID& right)
{
    return left == right;
}

void RegisterNetworkViewIDBindings()
{
    RegisterInternalCall("KavelEngine.NetworkViewID::INTERNAL_get_unassigned", &NetworkViewID_INTERNAL_get_unassigned);
    RegisterInternalCall("KavelEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine", &NetworkViewID_Internal_IsMine);
    RegisterInternalCall("KavelEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner",
                         &NetworkViewID_Internal_GetOwner);
    RegisterInternalCall("KavelEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString",
                         &NetworkViewID_Internal_GetString);
    RegisterInternalCall("KavelEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare",
                         &NetworkViewID_Internal_Compare);
}
// The wrapper of the enabled view with that id, or null (the manager logs
// the miss).
ScriptingObjectPtr NetworkView_INTERNAL_CALL_Find(NetworkViewID& id)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    NetworkView* view = manager != nullptr ? manager->FindView(id) : nullptr;
    return view != nullptr ? GetOrCreateScriptingWrapper(view) : nullptr;
}

ScriptingObjectPtr NetworkMessageInfo_NullNetworkView()
{
    return nullptr;
}

void RegisterNetworkViewBindings()
{
    RegisterInternalCall("KavelEngine.NetworkView::INTERNAL_CALL_Find", &NetworkView_INTERNAL_CALL_Find);
}

void RegisterNetworkMessageInfoBindings()
{
    RegisterInternalCall("KavelEngine.NetworkMessageInfo::NullNetworkView", &NetworkMessageInfo_NullNetworkView);
}
} // namespace

void AddLegacyNetworkScriptBindings()
{
    AddBindingFamily("KavelEngine.BitStream", &RegisterBitStreamBindings);
    AddBindingFamily("KavelEngine.NetworkPlayer", &RegisterNetworkPlayerBindings);
    AddBindingFamily("KavelEngine.NetworkViewID", &RegisterNetworkViewIDBindings);
    AddBindingFamily("KavelEngine.NetworkView", &RegisterNetworkViewBindings);
    AddBindingFamily("KavelEngine.NetworkMessageInfo", &RegisterNetworkMessageInfoBindings);
}

void AddLegacyNetworkEngineParts()
{
    AddClassRegistration(NetworkView::kClassID, &NetworkView::RegisterClass, &NetworkView::InitializeClass, nullptr,
                         &NetworkView::CleanupClass);
    AddClassRegistration(NetworkManager::kClassID, &NetworkManager::RegisterClass, nullptr, nullptr, nullptr);
    AddClassRegistration(MasterServerInterface::kClassID, &MasterServerInterface::RegisterClass, nullptr, nullptr,
                         nullptr);
    AddLegacyNetworkScriptBindings();
}
