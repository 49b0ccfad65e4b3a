#include "Runtime/Network/Legacy/NetworkRPCInvoke.h"

#include "Platform/NetworkingKit/BitStream.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/Legacy/NetworkManager.h"
#include "Runtime/Network/Legacy/NetworkView.h"
#include "Runtime/Network/Legacy/StatePacker.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
enum ParameterTypeCode : int32_t
{
    kTypeBool = 2,
    kTypeByte = 5,
    kTypeInt = 8,
    kTypeFloat = 12,
    kTypeString = 14,
    kTypeValue = 17,
    kTypeArray = 29,
};
constexpr int32_t kMaxRPCParameters = 32;

// The decoded values of one call, in 1024-byte blocks given back together
// when the call is over.
class RPCScratch
{
public:
    void* Allocate(size_t size)
    {
        size = (size + 15) & ~size_t(15);
        if (m_Blocks.empty() || m_Used + size > kBlockSize)
        {
            m_Blocks.push_back(std::make_unique<uint8_t[]>(size > kBlockSize ? size : kBlockSize));
            m_Used = 0;
        }
        void* memory = m_Blocks.back().get() + m_Used;
        m_Used += size;
        std::memset(memory, 0, size);
        return memory;
    }

private:
    static constexpr size_t kBlockSize = 1024;
    std::vector<std::unique_ptr<uint8_t[]>> m_Blocks;
    size_t m_Used = 0;
};

template <class T> T* ScratchValue(RPCScratch& scratch)
{
    return static_cast<T*>(scratch.Allocate(sizeof(T)));
}

// The element class of an array parameter that may be sent, or null.
bool IsSendableArrayElement(ScriptingClassPtr element, const ScriptingClassTable& classes)
{
    switch (ScriptingClassGetTypeCode(element))
    {
    case kTypeBool:
    case kTypeByte:
    case kTypeInt:
    case kTypeFloat:
        return true;
    case kTypeValue:
        return element == classes.klass_NetworkPlayer || element == classes.klass_NetworkViewID ||
               (element != nullptr && (element == classes.klass_Vector3 || element == classes.klass_Quaternion));
    default:
        return false;
    }
}

// One parameter's value into `slot`; false on a type that cannot be sent or
// a read that failed.
bool DecodeParameter(ScriptingTypePtr type, StatePacker& packer, netkit::BitStream& bits, RPCScratch& scratch,
                     const RPCInvocationContext& context, void*& slot)
{
    const ScriptingClassTable& classes = GetScriptingClassTable();
    switch (ScriptingTypeGetTypeCode(type))
    {
    case kTypeBool:
    {
        bool* value = ScratchValue<bool>(scratch);
        packer.Serialize(*value);
        slot = value;
        return true;
    }
    case kTypeInt:
    {
        int32_t* value = ScratchValue<int32_t>(scratch);
        packer.Serialize(*value);
        slot = value;
        return true;
    }
    case kTypeFloat:
    {
        float* value = ScratchValue<float>(scratch);
        packer.Serialize(*value);
        slot = value;
        return true;
    }
    case kTypeString:
    {
        std::string text;
        packer.Serialize(text);
        slot = packer.IsReadOk() ? ScriptingStringNew(text.c_str()) : nullptr;
        return true;
    }
    case kTypeValue:
    {
        ScriptingClassPtr klass = ScriptingClassFromType(type);
        if (klass == classes.klass_NetworkPlayer)
        {
            int32_t* value = ScratchValue<int32_t>(scratch);
            packer.Serialize(*value);
            slot = value;
            return true;
        }
        if (klass == classes.klass_NetworkViewID)
        {
            NetworkViewID* value = ScratchValue<NetworkViewID>(scratch);
            packer.Serialize(*value);
            slot = value;
            return true;
        }
        if (klass != nullptr && klass == classes.klass_Vector3)
        {
            Vector3f* value = ScratchValue<Vector3f>(scratch);
            packer.Serialize(*value);
            slot = value;
            return true;
        }
        if (klass != nullptr && klass == classes.klass_Quaternion)
        {
            Quaternionf* value = ScratchValue<Quaternionf>(scratch);
            packer.Serialize(*value);
            slot = value;
            return true;
        }
        if (klass == classes.klass_NetworkMessageInfo)
        {
            NetworkMessageInfo* info = ScratchValue<NetworkMessageInfo>(scratch);
            info->timestamp = context.timestamp;
            info->sender = context.sender;
            info->viewID = context.viewID;
            slot = info;
            return true;
        }
        return false;
    }
    case kTypeArray:
    {
        ScriptingClassPtr element = ScriptingTypeGetClassOrElementClass(type);
        if (!IsSendableArrayElement(element, classes))
            return false;
        int32_t count = 0;
        if (!bits.ReadInt32(count) || count < 0)
            return false;
        const int32_t elementSize = ScriptingClassArrayElementSize(element);
        // The count comes from the peer: refuse it before any allocation
        // unless the message holds that many elements.
        if (elementSize <= 0 || uint64_t(count) * uint64_t(elementSize) * 8u > bits.GetNumberOfUnreadBits())
            return false;
        ScriptingArrayPtr array = ScriptingArrayNew(element, elementSize, count);
        if (count != 0 && !bits.ReadBytes(ScriptingArrayGetElementAddress(array, 0, size_t(elementSize)),
                                          size_t(count) * size_t(elementSize)))
            return false;
        // A script bool holds only 0 or 1; the peer's bytes may hold anything.
        if (ScriptingClassGetTypeCode(element) == kTypeBool)
        {
            auto* flags = static_cast<uint8_t*>(ScriptingArrayGetElementAddress(array, 0, size_t(elementSize)));
            for (int32_t i = 0; i < count; ++i)
                flags[i] = flags[i] != 0 ? 1 : 0;
        }
        slot = array;
        return true;
    }
    default:
        return false;
    }
}

void ViewError(const RPCInvocationContext& context, const std::string& text)
{
    const int32_t instanceID = context.view != nullptr ? context.view->GetInstanceID() : 0;
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkError(text, instanceID);
    else
        LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}
} // namespace

bool InvokeRPCMethod(MonoBehaviour& script, ScriptingMethodPtr method, netkit::BitStream& bits,
                     const RPCInvocationContext& context)
{
    RPCScratch scratch;
    StatePacker packer(bits, true);
    const int32_t count = ScriptingMethodGetParamCount(method);
    bool decoded = count >= 0 && count <= kMaxRPCParameters;
    void* arguments[kMaxRPCParameters] = {};
    for (int32_t i = 0; decoded && i < count; ++i)
        decoded = DecodeParameter(ScriptingMethodGetParamType(method, i), packer, bits, scratch, context,
                                  arguments[i]);
    if (!decoded || !packer.IsReadOk())
    {
        ViewError(context, FormatString("Failed to invoke arriving RPC method because the parameters didn't match "
                                        "the function declaration. '%s' of '%s'.",
                                        ScriptingMethodGetName(method), script.GetScriptClassName().c_str()));
        return false;
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = ScriptingMethodInvoke(method, script.GetInstance(), arguments, &exception, false);
    if (exception != nullptr)
    {
        LogScriptingException(exception, script.GetInstanceID(), nullptr);
        return false;
    }
    TryStartCoroutine(script, result, method);
    return true;
}

void InvokeRPCOnGameObject(GameObject& gameObject, const char* name, netkit::BitStream& bits,
                           const RPCInvocationContext& context)
{
    const size_t arguments = bits.GetReadOffset();
    bool found = false;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFrom(MonoBehaviour::kClassID))
            continue;
        MonoBehaviour& script = static_cast<MonoBehaviour&>(*component);
        if (script.GetScriptClass() == nullptr)
        {
            ViewError(context,
                      FormatString("RPC call failed because the script couldn't be loaded. The function was '%s'.",
                                   name));
            return;
        }
        ScriptingMethodPtr method = script.FindMethod(name);
        if (method == nullptr)
            continue;
        const ScriptingClassPtr rpcAttribute = GetScriptingClassTable().klass_RPC;
        if (rpcAttribute == nullptr || !ScriptingMethodHasAttribute(method, rpcAttribute))
        {
            ViewError(context, FormatString("RPC call failed because the function '%s' in '%s' does not have the RPC "
                                            "attribute. You need to add the RPC attribute in front of the function "
                                            "declaration",
                                            name, script.GetScriptClassName().c_str()));
            return;
        }
        found = true;
        bits.SetReadOffset(arguments);
        if (InvokeRPCMethod(script, method, bits, context))
            return;
    }
    if (!found)
            ViewError(context, FormatString("RPC call failed because the function '%s' does not exist in any script "
                                        "attached to'%s'",
                                        name, gameObject.GetName()));
}
