// Remote procedure calls over loopback: 10,000 reliable calls with an int, a
// float and a Vector3 received by the network manager, which finds the view
// and runs a test script's method; beside 10,000 reliable ENet packets of the
// same size received by a bare ENet host, whose handler reads the same three
// values and calls a plain C++ function. One bare ENet sender serves both, so
// the rows differ only in the receiving side.
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/ScriptFieldBenchmarkSupport.h"
#include "Platform/NetworkingKit/ControlMessages.h"
#include "Platform/NetworkingKit/Peer.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/Legacy/NetworkManager.h"
#include "Runtime/Network/Legacy/NetworkView.h"
#include "Runtime/Network/Legacy/StatePacker.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Scripting/MonoManager.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <cstring>
#include <vector>

namespace bench_rpc
{
using namespace srt;

// The script-side class registered as GameObject below. Its C++ name differs because the session
// also uses the engine's native GameObject.
struct GameObjectClass : bench_script::EngineObject
{
    KV_CLASS(GameObjectClass);
};
struct RPC : Attribute_
{
    KV_CLASS(RPC);
};
struct Vec3
{
    KV_CLASS(Vec3);
    float x, y, z;
};
// Counts the hits and keeps the last arguments.
struct Target : bench_script::MonoBehaviour
{
    KV_CLASS(Target);
    // Kept out of line so that the call is really made, as with the reference's Hit.
    __attribute__((noinline)) void Hit(int32_t damage, float spread, Vec3 at)
    {
        ++hits;
        lastDamage = damage;
        lastSpread = spread;
        // z is the last value in the packet, so it also shows whether the arguments before it were
        // read at their right widths.
        lastZ = at.z;
    }
    // Grows over the whole process and is not reset between runs, so the benchmark waits for a
    // rise in it and not for a fixed number.
    int32_t hits;
    int32_t lastDamage;
    float lastSpread;
    float lastZ;
};

void GameObjectClass::RegisterClass(ClassBuilder<GameObjectClass>& c)
{
    c.extends<bench_script::EngineObject>();
}
void RPC::RegisterClass(ClassBuilder<RPC>& c)
{
    c.extends<Attribute_>();
}
void Vec3::RegisterClass(ClassBuilder<Vec3>& c)
{
    c.field<&Vec3::x>("x");
    c.field<&Vec3::y>("y");
    c.field<&Vec3::z>("z");
}
void Target::RegisterClass(ClassBuilder<Target>& c)
{
    c.extends<bench_script::MonoBehaviour>();
    // The name has to equal the string that CallPacket encodes, and the attribute marks the method
    // as one to be called remotely.
    c.method<&Target::Hit>("Hit").attribute<RPC>();
    c.field<&Target::hits>("hits");
    c.field<&Target::lastDamage>("lastDamage");
    c.field<&Target::lastSpread>("lastSpread");
    c.field<&Target::lastZ>("lastZ");
}

void RegisterEngine(ImageBuilder& image)
{
    bench_script::AddEngineBases(image);
    image.add<GameObjectClass>("KavelEngine", "GameObject");
    image.add<RPC>("KavelEngine", "RPC");
    image.add<Vec3>("KavelEngine", "Vector3");
}
void RegisterGame(ImageBuilder& image)
{
    // The empty namespace and this name are the ones GetSession gives to MonoScript::Init.
    image.add<Target>("", "Target");
}
const ImageRegistration kEngine[] = {&RegisterEngine};
const ImageRegistration kGame[] = {&RegisterGame};
} // namespace bench_rpc

namespace
{
using bench_rpc::Target;

constexpr int kCalls = 10000;

// The call's arguments after the view id and mode, as the script's decoder reads them.
netkit::BitStream CallBits(int32_t damage)
{
    netkit::BitStream bits;
    // The same id that GetSession sets on the view; with another one the call would not find its
    // target.
    NetworkViewID::Allocated(5).Pack(bits);
    bits.WriteBits(0, 3);
    StatePacker packer(bits, false);
    float spread = 0.25f;
    Vector3f at(1, 2, 3);
    // The order is that of Hit's parameters, since the values are packed one after another without
    // names.
    packer.Serialize(damage);
    packer.Serialize(spread);
    packer.Serialize(at);
    return bits;
}

// A bare ENet host that sends to one receiver; it answers nothing.
struct BareSender
{
    // There is no destructor: whoever connects a sender has to destroy its host. The session's
    // sender lives until the process ends.
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;

    // Connects with the receiver's channel count, pumping `other` meanwhile.
    template <class Pump> bool Connect(uint16_t port, size_t channels, Pump other)
    {
        host = enet_host_create(nullptr, 1, channels, 0, 0);
        ENetAddress to;
        enet_address_set_host(&to, "127.0.0.1");
        to.port = port;
        peer = enet_host_connect(host, &to, channels, 0);
        ENetEvent event;
        // Both ends run on this one thread, so the other side has to be pumped for the handshake
        // to advance. Each round waits up to 1 ms for an event, which gives up after roughly ten
        // seconds.
        for (int i = 0; i < 10000; ++i)
        {
            other();
            if (enet_host_service(host, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                return true;
        }
        return false;
    }
    void Send(const uint8_t* data, size_t length, uint8_t channel = 0)
    {
        // ENet copies the bytes into the packet, so the caller may reuse its buffer at once. The
        // packet is only queued here and goes out when the host is next serviced.
        enet_peer_send(peer, channel, enet_packet_create(data, length, ENET_PACKET_FLAG_RELIABLE));
    }
    void Send(const netkit::BitStream& stream, uint8_t channel = 0)
    {
        Send(stream.GetData(), stream.GetNumberOfBytesUsed(), channel);
    }
    // Sends what is queued and drops what arrives.
    void Pump()
    {
        // Servicing also handles acknowledgements and resends, so reliable sending depends on this
        // being called often. A received packet belongs to the caller and would leak if it were
        // not destroyed.
        ENetEvent event;
        while (enet_host_service(host, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
    }
};

// The call as the kit's procedure-call packet carries it.
netkit::BitStream CallPacket(int32_t damage)
{
    const netkit::BitStream arguments = CallBits(damage);
    netkit::BitStream call;
    call.WriteUInt8(netkit::kIdProcedureCall);
    netkit::EncodeString("Hit", call);
    // The length is in bits because the arguments need not end on a byte boundary: the mode before
    // them alone takes three bits.
    call.WriteUInt32(uint32_t(arguments.GetNumberOfBitsUsed()));
    // Reading moves the stream's read position, so a copy that can be changed is rewound and its
    // whole content counts as unread.
    netkit::BitStream whole(arguments);
    whole.ResetReadPointer();
    call.WriteUnreadBits(whole);
    call.WriteBit(false);
    return call;
}

// What both benchmarks share. The target points at the behaviour's script instance and is not
// owned here; callBytes sets the size of the bare packets.
struct Session
{
    NetworkManager* manager = nullptr;
    Target* target = nullptr;
    BareSender sender;
    size_t callBytes = 0;
};

// Builds the world on the first call and keeps it for the life of the process, since the benchmark
// library may enter a benchmark function several times. The managers and script images come first,
// then the server, then an object with the script and a network view, and last the sender joins.
Session& GetSession()
{
    static Session* session = [] {
        auto* made = new Session();
        RuntimeScene* scene = GetRuntimeSceneManager().CreateScene("Assets/Bench.scene", "Bench", 0);
        scene->SetLoadState(kSceneLoaded);
        GetRuntimeSceneManager().SetActiveScene(scene);
        SetManagerInContext(ManagerContext::kTimeManager, Object::Produce(TimeManager::kClassID));
        SetManagerInContext(ManagerContext::kDelayedCallManager, Object::Produce(DelayedCallManager::kClassID));
        auto* mono = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID));
        mono->SetAssemblyNames({"KavelEngine.dll", srt::kGameImageName});
        mono->AwakeAfterLoad(0);
        InstallScriptingObjectHooks();

        made->manager = static_cast<NetworkManager*>(Object::Produce(NetworkManager::kClassID));
        made->manager->ResetToDefaults();
        SetManagerInContext(ManagerContext::kNetworkManager, made->manager);
        // The port is read back with GetLocalPort when the sender connects, so no number has to be
        // agreed on here.
        made->manager->InitializeServer(4, 0, "");

        auto* script = static_cast<MonoScript*>(Object::Produce(MonoScript::kClassID));
        script->ResetToDefaults();
        script->Init("", "Target", "", srt::kGameImageName, false);
        script->AwakeAfterLoad(4);
        auto* gameObject = static_cast<GameObject*>(Object::Produce(GameObject::kClassID));
        gameObject->ResetToDefaults();
        gameObject->SetName("Target");
        gameObject->AwakeAfterLoad(4);
        auto* transform = static_cast<Component*>(Object::Produce(Transform::kClassID));
        transform->ResetToDefaults();
        gameObject->AddComponentInternal(transform);
        gameObject->Activate();
        auto* behaviour = static_cast<MonoBehaviour*>(Object::Produce(MonoBehaviour::kClassID));
        behaviour->ResetToDefaults();
        behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
        gameObject->AddComponentInternal(behaviour);
        auto* view = static_cast<NetworkView*>(Object::Produce(NetworkView::kClassID));
        view->ResetToDefaults();
        gameObject->AddComponentInternal(view);
        // Leaves the procedure calls as the view's only traffic, so state updates do not add to
        // the measured time.
        view->SetStateSynchronization(kStateSyncOff);
        view->AwakeAfterLoad(0);
        view->SetViewID(NetworkViewID::Allocated(5));
        // The instance is read after SetScript, which binds the behaviour to its class. The cast
        // holds only as long as that class is Target.
        made->target = reinterpret_cast<Target*>(behaviour->GetInstance());

        // The sender speaks the kit's hello on its control channel, then
        // joins as a player.
        NetworkManager* manager = made->manager;
        // The lambda runs the server while the sender connects. Two channels are asked for because
        // the hello goes out on channel 1 and the rest on channel 0.
        if (made->sender.Connect(uint16_t(manager->GetLocalPort()), 2, [manager] { manager->UpdateNetworking(); }))
        {
            netkit::BitStream hello;
            netkit::WriteHello(hello, netkit::HelloMessage{netkit::kProtocolVersion, std::string(), 4242, 0});
            made->sender.Send(hello, 1);
            const uint8_t init[] = {kIdClientInit, 0, 0, 0, 1};
            made->sender.Send(init, sizeof init);
            // Joining takes several exchanges, so both sides are pumped in turn until the manager
            // counts a player. If the connection or the join fails the count stays at zero, and
            // BM_ScriptProcedureCalls reports it.
            for (int i = 0; i < 100000 && manager->GetPlayerCount() == 0; ++i)
            {
                made->sender.Pump();
                manager->UpdateNetworking();
            }
        }
        made->callBytes = CallPacket(1).GetNumberOfBytesUsed();
        return made;
    }();
    return *session;
}

void BM_ScriptProcedureCalls(benchmark::State& state)
{
    Session& session = GetSession();
    if (session.manager->GetPlayerCount() != 1)
    {
        state.SkipWithError("the sender did not join");
        return;
    }
    // The packets are built before the timed loop, so packing is not measured, just as the
    // reference fills its packets in advance.
    std::vector<netkit::BitStream> calls;
    for (int i = 0; i < kCalls; ++i)
        calls.push_back(CallPacket(i));
    for (auto _ : state)
    {
        // Relative to the present count, because hits carries over from earlier iterations and
        // runs.
        const int32_t target = session.target->hits + kCalls;
        for (const netkit::BitStream& call : calls)
            session.sender.Send(call);
        // One thread plays both sides: the sender's pump puts queued calls on the wire and takes
        // in acknowledgements, and the manager's update receives and runs them.
        while (session.target->hits < target)
        {
            session.sender.Pump();
            session.manager->UpdateNetworking();
        }
    }
    // Reliable packets on one channel arrive in order, so the last call to run is the one with
    // damage 9,999.
    if (session.target->lastDamage != kCalls - 1 || session.target->lastSpread != 0.25f || session.target->lastZ != 3)
        state.SkipWithError("the script did not get every call's arguments");
    state.SetItemsProcessed(state.iterations() * kCalls);
}
// Wall time is used because CPU time would leave out time spent waiting on the sockets.
BENCHMARK(BM_ScriptProcedureCalls)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference's handler: the same three values, big-endian, into a plain function.
struct Hits
{
    int32_t count = 0;
    int32_t lastDamage = 0;
    float lastSpread = 0;
    float lastZ = 0;
};
// x and y are passed but not kept, to match the vector that the script method receives and reads
// only z from.
__attribute__((noinline)) void Hit(Hits& hits, int32_t damage, float spread, float x, float y, float z)
{
    (void)x;
    (void)y;
    ++hits.count;
    hits.lastDamage = damage;
    hits.lastSpread = spread;
    hits.lastZ = z;
}
uint32_t BigEndian(const uint8_t* p)
{
    // The bytes 00 00 27 0F give 9,999. Each byte is widened to unsigned before its shift, since a
    // byte of 128 or more shifted by 24 would overflow a signed int.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
float FloatAt(const uint8_t* p)
{
    const uint32_t bits = BigEndian(p);
    float value;
    // Copying the bits avoids an aliasing violation; the bytes 3E 80 00 00 give 0.25.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void BM_BareEnetPackets(benchmark::State& state)
{
    // Builds the whole session if this benchmark runs first or alone, because the packet size is
    // taken from a real call.
    const size_t size = GetSession().callBytes;
    // Port 0 lets the system choose a free one, which ENet then stores in the host's address for
    // the sender to use.
    ENetAddress any{ENET_HOST_ANY, 0};
    ENetHost* receiver = enet_host_create(&any, 4, 1, 0, 0);
    ENetEvent event;
    BareSender sender;
    if (!sender.Connect(receiver->address.port, 1, [&] { enet_host_service(receiver, &event, 0); }))
    {
        state.SkipWithError("the bare hosts did not connect");
        return;
    }
    // The same three values at the end of a packet of the call's size.
    std::vector<std::vector<uint8_t>> packets(kCalls, std::vector<uint8_t>(size, 0));
    for (int i = 0; i < kCalls; ++i)
    {
        // The values fill the last 20 bytes, four for the int and sixteen for the floats, so size
        // must be at least 20. The bytes before them stay zero and only make up the length.
        uint8_t* values = packets[size_t(i)].data() + size - 20;
        const float floats[] = {0.25f, 1, 2, 3};
        for (int b = 0; b < 4; ++b)
            values[b] = uint8_t(uint32_t(i) >> (24 - 8 * b));
        for (int f = 0; f < 4; ++f)
        {
            uint32_t bits;
            std::memcpy(&bits, &floats[f], sizeof bits);
            for (int b = 0; b < 4; ++b)
                values[4 + 4 * f + b] = uint8_t(bits >> (24 - 8 * b));
        }
    }
    Hits hits;
    for (auto _ : state)
    {
        const int32_t target = hits.count + kCalls;
        for (const std::vector<uint8_t>& bytes : packets)
            sender.Send(bytes.data(), bytes.size());
        while (hits.count < target)
        {
            sender.Pump();
            while (enet_host_service(receiver, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    // Counted from the end, as when the packet was filled. The pointer leads into
                    // the packet, so the packet is destroyed only after Hit has its values.
                    const uint8_t* values = event.packet->data + event.packet->dataLength - 20;
                    Hit(hits, int32_t(BigEndian(values)), FloatAt(values + 4), FloatAt(values + 8),
                        FloatAt(values + 12), FloatAt(values + 16));
                    enet_packet_destroy(event.packet);
                }
        }
    }
    if (hits.lastDamage != kCalls - 1 || hits.lastSpread != 0.25f || hits.lastZ != 3)
        state.SkipWithError("the handler did not get every packet's values");
    state.SetItemsProcessed(state.iterations() * kCalls);
    // Tells the other side at once without waiting for an answer. It has to come before the host
    // is destroyed, which frees the peer as well.
    enet_peer_disconnect_now(sender.peer, 0);
    enet_host_destroy(sender.host);
    enet_host_destroy(receiver);
}
BENCHMARK(BM_BareEnetPackets)->Unit(benchmark::kMillisecond)->UseRealTime();
// bench-target: BM_ScriptProcedureCalls >= 0.5x BM_BareEnetPackets
} // namespace

int main(int argc, char** argv)
{
    // The script images have to be in place before any benchmark runs, as GetSession loads them by
    // name through the MonoManager.
    if (!bench_script::StartBenchScriptImages(bench_rpc::kEngine, bench_rpc::kGame))
        return 1;
    StartObjectModel({
        {::Behaviour::kClassID, &::Behaviour::RegisterClass, &::Behaviour::InitializeClass, &::Behaviour::CleanupClass},
        {MonoBehaviour::kClassID, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass, nullptr},
        {MonoScript::kClassID, &MonoScript::RegisterClass, nullptr, nullptr},
        {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
        {DelayedCallManager::kClassID, &DelayedCallManager::RegisterClass, nullptr, nullptr},
        {MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr},
        {NetworkView::kClassID, &NetworkView::RegisterClass, &NetworkView::InitializeClass, &NetworkView::CleanupClass},
        {NetworkManager::kClassID, &NetworkManager::RegisterClass, nullptr, nullptr},
    });
    // ENet has to be initialised before the first host is created, which happens inside GetSession
    // once the benchmarks run.
    enet_initialize();
    return RunBenchmarks(argc, argv) ? 0 : 1;
}
