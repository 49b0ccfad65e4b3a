// Network instantiation and destruction: a prefab created on every peer with
// the view ids its creator allocated, and destroyed everywhere by view id.
#include "Platform/NetworkingKit/Peer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/Legacy/NetworkManager.h"
#include "Runtime/Network/Legacy/NetworkRPCInvoke.h"
#include "Runtime/Network/Legacy/NetworkView.h"
#include "Runtime/Network/Legacy/StatePacker.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectCloning.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <string>
#include <vector>

namespace
{
// Takes the place of a component index when the game object itself was instantiated, so only
// indices 0 to 254 can name a component.
constexpr uint8_t kWholeGameObject = 255;
// The creation goes to everyone else and is kept for later joiners.
constexpr int32_t kInstantiateMode = 6;
// The shortest packed view id.
constexpr size_t kMinViewIDBits = 16;

// Depth first over the hierarchy: each node's components in order, then its
// children.
template <class Visit> void VisitHierarchy(Transform& node, Visit& visit)
{
    // InstantiateFromMessage hands out view ids in this visiting order, so a change here would
    // pair the ids with other views.
    GameObject& gameObject = node.GetGameObject();
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        visit(*gameObject.GetComponentPtrAtIndex(i));
    for (int32_t i = 0; i < node.GetChildrenCount(); ++i)
        VisitHierarchy(node.GetChild(i), visit);
}
} // namespace

void NetworkManager::RPCNetworkInstantiate(netkit::ProcedureCall& call, void* self)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(self);
    netkit::BitStream& bits = call.arguments;
    // The arguments are used three times from this offset: for the group here, by
    // InstantiateFromMessage and by RelayAndBufferRPC. The offset is therefore set back before
    // each later use.
    const size_t start = bits.GetReadOffset();
    int32_t group = 0;
    // A message too short for the group ends here too, as does a sender without a row in the
    // player table or a group outside 0 to 31.
    if (!bits.ReadInt32(group) || !manager.MayReceiveFromPlayer(call.sender, group))
    {
        manager.NetworkInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    bits.SetReadOffset(start);
    manager.InstantiateFromMessage(bits, call.sender, call.hasTime, call.time);
    bits.SetReadOffset(start);
    manager.RelayAndBufferRPC(kNetworkInstantiate, kInstantiateMode, NetworkViewID::GetUnassigned(), uint32_t(group),
                              call.hasTime, call.time, call.sender, bits);
}

// The reads must keep their order, since each value is known only by its place in the stream.
// Nothing is cloned until the whole message is read and the prefab found; a failure before that is
// logged and gives null.
GameObject* NetworkManager::InstantiateFromMessage(netkit::BitStream& bits, const netkit::SystemAddress& sender,
                                                   bool hasTime, uint64_t time)
{
    StatePacker packer(bits, true);
    int32_t group = 0;
    GUID guid;
    uint8_t componentIndex = 0;
    Vector3f position(0, 0, 0);
    Quaternionf rotation(0, 0, 0, 1);
    int32_t count = 0;
    packer.Serialize(group);
    for (uint32_t& word : guid.data)
    {
        int32_t value = 0;
        packer.Serialize(value);
        word = uint32_t(value);
    }
    packer.Serialize(componentIndex);
    packer.Serialize(position);
    packer.Serialize(rotation);
    // With 40 unread bits left, at most 40 / 16 = 2 ids can follow, so a count of 3 is refused
    // below.
    packer.Serialize(count);
    // The count comes from the peer: refuse it before anything is allocated
    // unless the message can hold that many ids.
    if (!packer.IsReadOk() || count < 0 || size_t(count) > bits.GetNumberOfUnreadBits() / kMinViewIDBits)
    {
        NetworkError(FormatString("Malformed Network.Instantiate from %s", sender.ToString(true).c_str()));
        return nullptr;
    }
    std::vector<NetworkViewID> ids(static_cast<size_t>(count));
    for (NetworkViewID& id : ids)
        packer.Serialize(id);
    // The count was checked against the shortest packed form, so longer ids can still run past the
    // end of the message.
    if (!packer.IsReadOk())
    {
        NetworkError(FormatString("Malformed Network.Instantiate from %s", sender.ToString(true).c_str()));
        return nullptr;
    }

    const auto found = m_AssetToPrefab.find(guid);
    if (found == m_AssetToPrefab.end())
    {
        NetworkError("Network.Instantiate on the receiving client failed because the asset couldn't be found in the "
                     "project");
        return nullptr;
    }
    GameObject* prefab = found->second;
    if (prefab == nullptr)
    {
        NetworkError("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    if (componentIndex != kWholeGameObject)
    {
        if (componentIndex >= prefab->GetComponentCount())
        {
            NetworkError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = prefab->GetComponentPtrAtIndex(componentIndex);
    }

    TempRemapTable table(kMemTempAlloc);
    Object* clone = InstantiateObject(*source, position, rotation, table);
    if (clone == nullptr)
        return nullptr;
    // The clone is of the same kind as the source, so for a component the root is the game object
    // it sits on.
    GameObject* root = clone->IsDerivedFrom(GameObject::kClassID) ? static_cast<GameObject*>(clone)
                                                                  : static_cast<Component*>(clone)->GetGameObjectPtr();
    Transform* rootTransform = root->QueryTransform();

    size_t next = 0;
    bool mismatch = false;
    // Ids go out in visiting order. With two ids and three views, the third view sets mismatch;
    // with three ids and two views, next stops at 2, which the size check after the walk catches.
    // Either way the object is kept and the error logged.
    auto assign = [&](Component& component) {
        if (!component.IsDerivedFrom(NetworkView::kClassID))
            return;
        if (next < ids.size())
            static_cast<NetworkView&>(component).SetViewID(ids[next++]);
        else
            mismatch = true;
    };
    if (rootTransform != nullptr)
        VisitHierarchy(*rootTransform, assign);
    if (mismatch || next != ids.size())
        NetworkError("Network.Instantiate received non-matching number of view id's as contained in prefab");

    // Waking comes after the ids are set, so code that runs on awake already finds them on the
    // views.
    AwakeInstantiatedObjects(table);

    RPCInvocationContext context;
    context.sender = GetPlayerIndexForAddress(sender);
    // Milliseconds become seconds, so 2500 gives 2.5. A call without a time is marked with -1.
    context.timestamp = hasTime ? double(time) / 1000.0 : -1.0;
    auto notify = [&](Component& component) {
        if (!component.IsDerivedFrom(MonoBehaviour::kClassID))
            return;
        MonoBehaviour& script = static_cast<MonoBehaviour&>(component);
        // A component whose script is missing is logged and passed over, so the remaining scripts
        // still get their callback.
        if (script.GetScriptClass() == nullptr)
        {
            LogMessage(FormatString("Network instantiated object, %s, has a missing script component attached",
                                    script.GetGameObject().GetName())
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeError, script.GetGameObject().GetInstanceID());
            return;
        }
        if (ScriptingMethodPtr method = script.FindMethod("OnNetworkInstantiate"))
        {
            // The callback has no arguments from the message; sender and time reach it through the
            // context.
            netkit::BitStream empty;
            InvokeRPCMethod(script, method, empty, context);
        }
    };
    if (rootTransform != nullptr)
        VisitHierarchy(*rootTransform, notify);
    return root;
}

void NetworkManager::RPCNetworkDestroy(netkit::ProcedureCall& call, void* self)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(self);
    netkit::BitStream& bits = call.arguments;
    const size_t start = bits.GetReadOffset();
    NetworkViewID viewID;
    if (!viewID.Unpack(bits))
    {
        manager.NetworkError(FormatString("Malformed Network.Destroy from %s", call.sender.ToString(true).c_str()));
        return;
    }
    manager.NetworkFull(FormatString("Network destroying view ID '%s'", viewID.ToString().c_str()));
    // The group is read before the destroy request, after which the view may be gone. If the view
    // is unknown the group stays 0, and a server still passes the call on.
    uint32_t group = 0;
    if (NetworkView* view = manager.FindView(viewID))
    {
        group = uint32_t(view->GetGroup());
        DestroyObjectFromScripting(view->GetGameObject().GetInstanceID(), 0.0f);
    }
    else
        manager.NetworkError(FormatString("Couldn't perform remote Network.Destroy because the network view '%s' "
                                          "could not be located.",
                                          viewID.ToString().c_str()));
    if (manager.m_PeerType == kServer)
    {
        // Unpack moved the offset past the view id, so it is set back before the arguments are
        // sent on.
        bits.SetReadOffset(start);
        manager.BroadcastRPC(kNetworkDestroy, bits, call.sender, false, 0, group);
    }
}
