#pragma once

// Runs an arriving remote procedure call on the scripts of a game object,
// decoding its arguments by parameter type.

#include "Runtime/Network/Legacy/NetworkViewID.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstdint>

namespace netkit
{
class BitStream;
}
class GameObject;
class MonoBehaviour;
class NetworkView;

// What an invocation knows of the call beyond its arguments.
struct RPCInvocationContext
{
    int32_t sender = -1;
    NetworkViewID viewID;
    double timestamp = -1.0; // seconds; -1 without a time stamp
    NetworkView* view = nullptr; // errors are logged against it
};

// The first script of the game object with the method runs it; the bits
// stand at the first argument.
void InvokeRPCOnGameObject(GameObject& gameObject, const char* name, netkit::BitStream& bits,
                           const RPCInvocationContext& context);
// Decodes the parameters and invokes; true when it ran without exception.
bool InvokeRPCMethod(MonoBehaviour& script, ScriptingMethodPtr method, netkit::BitStream& bits,
                     const RPCInvocationContext& context);
