// The arguments of a user remote procedure call, decoded by parameter type
// into a script behaviour of a small image whose procedures take every kind
// the decoder knows: numbers, a flag, a string, players, view ids, vectors,
// rotations, arrays (and a string array it refuses), and the message info.
//
// Input: one byte naming the procedure (taken modulo their count), then the
// call's argument bits as a peer sends them.
#include "Fuzz/FuzzManagerClasses.h"
#include "Platform/NetworkingKit/BitStream.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Network/Legacy/LegacyNetworkInstall.h"
#include "Runtime/Network/Legacy/NetworkManager.h"
#include "Runtime/Network/Legacy/NetworkRPCInvoke.h"
#include "Runtime/Network/Legacy/Tests/NetworkScriptEngine.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Networking/LegacyNetworking.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace fuzz_rpc_arguments
{
using namespace srt;

constexpr const char* kImageName = "NetworkRpcScripts.dll";

// What the procedures saw, so every decoded value is read.
double& Seen()
{
    static double seen = 0.0;
    return seen;
}

struct RpcTarget : KavelEngine::MonoBehaviour
{
    KV_CLASS(RpcTarget);
    void Number(int32_t value) { Seen() += value; }
    void Ratio(float value) { Seen() += value; }
    void Flag(bool value) { Seen() += value ? 1 : 0; }
    void Text(String* text) { Seen() += static_cast<double>(StringToUTF8(text).size()); }
    void Who(KavelEngine::NetworkPlayer player) { Seen() += player.index; }
    void View(KavelEngine::NetworkViewID view) { Seen() += view.viewId + view.levelPrefix + view.kind; }
    void Place(KavelEngine::Vector3 at) { Seen() += at.x + at.y + at.z; }
    void Turn(KavelEngine::Quaternion q) { Seen() += q.x + q.y + q.z + q.w; }
    void Scores(Array<int32_t>* scores)
    {
        for (int32_t i = 0; i < scores->Length(); ++i)
            Seen() += (*scores)[i];
    }
    void Blob(Array<uint8_t>* bytes)
    {
        for (int32_t i = 0; i < bytes->Length(); ++i)
            Seen() += (*bytes)[i];
    }
    void Places(Array<KavelEngine::Vector3>* places)
    {
        for (int32_t i = 0; i < places->Length(); ++i)
            Seen() += (*places)[i].x;
    }
    void Flags(Array<bool>* flags)
    {
        for (int32_t i = 0; i < flags->Length(); ++i)
            Seen() += (*flags)[i] ? 1 : 0;
    }
    void Names(Array<String*>*) { Seen() += 1; }
    void Info(KavelEngine::NetworkMessageInfo info) { Seen() += info.timeStamp + info.sender.index; }
    void Mixed(int32_t i, float f, String* s, KavelEngine::Vector3 a, KavelEngine::NetworkMessageInfo info)
    {
        Seen() += i + f + static_cast<double>(StringToUTF8(s).size()) + a.x + info.sender.index;
    }
};

void RpcTarget::RegisterClass(ClassBuilder<RpcTarget>& c)
{
    using KavelEngine::RPC;
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<&RpcTarget::Number>("Number").attribute<RPC>();
    c.method<&RpcTarget::Ratio>("Ratio").attribute<RPC>();
    c.method<&RpcTarget::Flag>("Flag").attribute<RPC>();
    c.method<&RpcTarget::Text>("Text").attribute<RPC>();
    c.method<&RpcTarget::Who>("Who").attribute<RPC>();
    c.method<&RpcTarget::View>("View").attribute<RPC>();
    c.method<&RpcTarget::Place>("Place").attribute<RPC>();
    c.method<&RpcTarget::Turn>("Turn").attribute<RPC>();
    c.method<&RpcTarget::Scores>("Scores").attribute<RPC>();
    c.method<&RpcTarget::Blob>("Blob").attribute<RPC>();
    c.method<&RpcTarget::Places>("Places").attribute<RPC>();
    c.method<&RpcTarget::Flags>("Flags").attribute<RPC>();
    c.method<&RpcTarget::Names>("Names").attribute<RPC>();
    c.method<&RpcTarget::Info>("Info").attribute<RPC>();
    c.method<&RpcTarget::Mixed>("Mixed").attribute<RPC>();
}

void RegisterRpcImage(ImageBuilder& image)
{
    image.add<RpcTarget>("", "RpcTarget");
}
const ImageRegistration kRpcImage[] = {&RegisterRpcImage};

// In the order of the input's first byte.
const char* const kProcedures[] = {"Number", "Ratio", "Flag",   "Text",  "Who",   "View", "Place", "Turn",
                                   "Scores", "Blob",  "Places", "Flags", "Names", "Info", "Mixed"};
} // namespace fuzz_rpc_arguments

namespace
{
void RpcArgumentsFuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}

// The game object carrying the procedures; null when the runtime did not start.
GameObject* StartRpcArgumentsRuntime()
{
    static GameObject* const target = []() -> GameObject*
    {
        RegisterGameObjectFuzzClasses();
        RegisterNetworkScriptEngineClasses();
        for (const auto& c :
             {std::pair<int32_t, ClassCallbackFunction>{GameManager::kClassID, &GameManager::RegisterClass},
              {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass},
              {NetworkManager::kClassID, &NetworkManager::RegisterClass}})
            RegisterClassCallbacks(c.first, c.second, nullptr, nullptr, nullptr);
        InitializeRegisteredFuzzClasses();

        kvapi::DeclareKavelEngineImage();
        DeclareImage(fuzz_rpc_arguments::kImageName, fuzz_rpc_arguments::kRpcImage, 1);
        if (!ScriptingStart("Kavel Root Domain"))
            return nullptr;
        SetManagerInContext(ManagerContext::kTimeManager, Object::Produce(TimeManager::kClassID));
        SetManagerInContext(ManagerContext::kDelayedCallManager, Object::Produce(DelayedCallManager::kClassID));
        auto* network = static_cast<NetworkManager*>(
            Object::Produce(NetworkManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        network->ResetToDefaults();
        SetManagerInContext(ManagerContext::kNetworkManager, network);
        auto* mono = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID));
        mono->SetAssemblyNames({"KavelEngine.dll", fuzz_rpc_arguments::kImageName});
        mono->AwakeAfterLoad(0);
        RunScriptingClassCacheRebuildCallbacks();
        InstallScriptingObjectHooks();
        AddLegacyNetworkScriptBindings();
        RegisterBindingList();

        auto* gameObject = static_cast<GameObject*>(Object::Produce(GameObject::kClassID));
        gameObject->SetName("RpcTarget");
        gameObject->AwakeAfterLoad(4);
        gameObject->Activate();
        MonoBehaviour* behaviour = AddNetworkScript(*gameObject, srt::ClassOf<fuzz_rpc_arguments::RpcTarget>(),
                                                    fuzz_rpc_arguments::kImageName);
        return behaviour->GetScriptClass() != nullptr ? gameObject : nullptr;
    }();
    return target;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameObject* target = StartRpcArgumentsRuntime();
    RpcArgumentsFuzzCheck(target != nullptr);
    if (size == 0)
        return 0;
    constexpr size_t procedures = sizeof fuzz_rpc_arguments::kProcedures / sizeof *fuzz_rpc_arguments::kProcedures;
    netkit::BitStream bits(data + 1, size - 1);
    RPCInvocationContext context;
    context.sender = 1;
    context.timestamp = 2.5;
    context.viewID = NetworkViewID::Allocated(9);
    InvokeRPCOnGameObject(*target, fuzz_rpc_arguments::kProcedures[data[0] % procedures], bits, context);
    return 0;
}
