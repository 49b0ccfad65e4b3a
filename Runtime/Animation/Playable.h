#pragma once

#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class DirectorPlayer;
class Playable;

enum PlayState : int32_t
{
    kPlayStatePaused = 0,
    kPlayStatePlaying = 1,
};

// The per-graph record every evaluation pass receives.
struct FrameData
{
    uint32_t frameCounter = 0;
    double time = 0.0;
    double lastTime = 0.0;
    float timeScale = 0.0f;
    uint8_t noScriptCallbacks = 1;
    // Bit 0: the graph's topology changed since the last pass.
    uint32_t flags = 0;
    ScriptingObjectPtr playerData = nullptr;
};

// The copy scripts receive.
struct ScriptFrameData
{
    uint32_t frameCounter;
    double time;
    double lastTime;
    float timeScale;
};

struct PlayableConnection
{
    float weight;
    Playable* playable;
};

// Inputs and outputs of one node. Starts with the link word so the pool's
// lock-free stacks can hold it.
struct PlayableConnectionBlock : AtomicNode
{
    dynamic_array<PlayableConnection> inputs;
    dynamic_array<PlayableConnection> outputs;
    int32_t sizeClass = 0;
};

// Pre-sized connection blocks in five size classes (4, 8, 16, 32, 64 slots),
// usable from any thread.
class ConnectionBlockPool
{
public:
    static constexpr int kClassCount = 5;

    ConnectionBlockPool() = default;
    ConnectionBlockPool(const ConnectionBlockPool&) = delete;
    ConnectionBlockPool& operator=(const ConnectionBlockPool&) = delete;
    // Frees the free blocks; blocks still in use belong to their nodes.
    ~ConnectionBlockPool();

    static constexpr size_t CapacityOf(int sizeClass) { return size_t(4) << sizeClass; }

    // A block with both arrays empty.
    PlayableConnectionBlock* Acquire(int sizeClass);
    void Release(PlayableConnectionBlock* block);
    // Makes room for one more input; returns the block that now holds the
    // connections (the old one is released when they moved).
    PlayableConnectionBlock* GrowForInput(PlayableConnectionBlock* block);
    // Main thread, once a frame: tops up classes that ran dry.
    void Refill();

    void SetGrowthFactor(float factor) { m_GrowthFactor = factor; }
    int32_t AllocatedCount(int sizeClass) const { return m_Allocated[sizeClass].load(std::memory_order_relaxed); }
    int32_t InUseCount(int sizeClass) const { return m_InUse[sizeClass].load(std::memory_order_relaxed); }
    bool RefillNeeded() const { return m_RefillNeeded.load(std::memory_order_acquire) != 0; }

private:
    static PlayableConnectionBlock* NewBlock(int sizeClass);

    float m_GrowthFactor = 1.0f;
    std::atomic<int32_t> m_RefillNeeded{0};
    std::atomic<int32_t> m_Allocated[kClassCount] = {};
    std::atomic<int32_t> m_InUse[kClassCount] = {};
    AtomicStack m_Free[kClassCount];
};

// The target of a handle. Never freed while the director runs, so stale
// handles can always be told apart by their version.
struct PlayableHandleNode : AtomicNode
{
    uint32_t version = 0;
    Playable* target = nullptr;
};

// What scripts hold: the node, then the version.
struct PlayableHandle
{
    PlayableHandleNode* node = nullptr;
    uint32_t version = 0;

    bool IsValid() const { return node != nullptr && node->version == version; }
};
static_assert(sizeof(PlayableHandle) == 16 && offsetof(PlayableHandle, version) == 8, "pointer, then version");

constexpr uint32_t kPlayableHandleFirstVersion = 11;
constexpr uint32_t kPlayableHandleLateVersion = 10;
constexpr int32_t kPlayableHandlePreallocated = 128;

// A null handle node with the late version: what a getter gives for no playable.
inline PlayableHandle NullPlayableHandle()
{
    return {nullptr, kPlayableHandleLateVersion};
}

// The five script callbacks of one script class.
struct ScriptCallbackRecord
{
    enum : int32_t
    {
        kPrepareFrame,
        kProcessFrame,
        kOnSetTime,
        kOnSetPlayState,
        kOnDestroy,
        kCount
    };
    ScriptingMethodPtr methods[kCount] = {};
};

struct ScriptCallbackCache
{
    std::map<ScriptingClassPtr, int16_t> indices;
    std::vector<ScriptCallbackRecord> records;
};

// Permission bits, honoured by the script-facing operations only.
enum PlayableRestriction : uint8_t
{
    kPlayableCannotChangeInputs = 1,
    kPlayableCannotSetWeights = 2,
    kPlayableCannotDestroy = 4,
};

enum PlayableTraversalBits : uint16_t
{
    kPlayableVisitedByDestroy = 1,
};

class Playable
{
public:
    explicit Playable(uint32_t kind = 0);
    Playable(ScriptingClassPtr scriptClass, uint32_t kind);
    Playable(ScriptingClassPtr scriptClass, ScriptingObjectPtr scriptObject, uint32_t kind);
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;
    virtual ~Playable();

    virtual bool HasNoScriptCallbacks() const;
    virtual void PrepareFrame(const FrameData& frame);
    virtual void SetDuration(double duration);
    virtual double GetDuration() const;
    virtual void SetTime(double time);
    virtual double GetTime() const;
    virtual void SetPlayState(PlayState state);
    virtual PlayState GetPlayState() const;
    virtual void ForwardToInputs(void* a, void* b);
    virtual void ProcessFrame(int32_t outputIndex, const FrameData& frame, DirectorPlayer* player, void* extra);
    virtual ScriptingClassPtr GetScriptClass() const;
    virtual bool IsOfClass(ScriptingClassPtr klass) const;
    virtual void ReleaseResources();
    virtual bool ConnectInput(Playable* source, int32_t index);
    virtual bool ConnectOutput(Playable* target, int32_t index);

    static void SetInputWeight(Playable* playable, int32_t index, float weight);
    static float GetInputWeight(const Playable* playable, int32_t index);

    const dynamic_array<PlayableConnection>& Inputs() const { return m_Connections->inputs; }
    const dynamic_array<PlayableConnection>& Outputs() const { return m_Connections->outputs; }
    dynamic_array<PlayableConnection>& MutableInputs() { return m_Connections->inputs; }
    dynamic_array<PlayableConnection>& MutableOutputs() { return m_Connections->outputs; }
    int32_t GetInputCount() const { return static_cast<int32_t>(m_Connections->inputs.size()); }
    int32_t ConnectionSizeClass() const { return m_Connections->sizeClass; }

    uint32_t GetKind() const { return m_Kind; }
    ScriptingObjectPtr GetScriptObject() const { return m_ScriptObject; }
    int16_t GetCallbackIndex() const { return m_CallbackIndex; }
    PlayableHandleNode* GetHandleNode() const { return m_HandleNode; }
    void SetHandleNode(PlayableHandleNode* node) { m_HandleNode = node; }
    uint8_t GetRestrictions() const { return m_Restrictions; }
    void SetRestrictions(uint8_t bits) { m_Restrictions = bits; }
    uint16_t& TraversalBits() { return m_TraversalBits; }

protected:
    // Sets the state alone: no script callback, nothing forwarded.
    void StorePlayState(PlayState state) { m_PlayState = state; }
    // Calls the script callback of the record when there is one.
    void InvokeScriptCallback(int32_t which, void* argument, int32_t argumentKind);

private:
    void Initialize(ScriptingClassPtr scriptClass, ScriptingObjectPtr scriptObject, uint32_t kind);
    void KeepScriptObject(ScriptingObjectPtr object);

    ScriptingObjectPtr m_ScriptObject = nullptr;
    PlayableConnectionBlock* m_Connections = nullptr;
    PlayState m_PlayState = kPlayStatePlaying;
    uint32_t m_Kind = 0;
    PlayableHandleNode* m_HandleNode = nullptr;
    int16_t m_CallbackIndex = 0;
    uint32_t m_ScriptHandle = 0;
    double m_Duration = 0.0;
    uint8_t m_Restrictions = 0;
    uint16_t m_TraversalBits = 0;
};

bool ConnectPlayables(Playable* source, Playable* target, int32_t sourceOutputPort, int32_t targetInputPort);
void DisconnectPlayableInput(Playable* playable, int32_t inputIndex);
PlayableHandle GetPlayableHandle(Playable* playable);
// Disconnects and queues the node and its input tree for destruction at the
// next stage pass; handles to any of them are invalid at once.
void DestroyPlayableTree(Playable* playable);
ScriptingObjectPtr CastPlayableToScriptObject(Playable* playable, ScriptingClassPtr scriptClass);
// True, or raises a script exception.
bool CheckPlayableHandle(const PlayableHandle& handle);
bool CheckPlayableHandleArgument(const PlayableHandle& handle, bool allowNull);
int16_t LookUpScriptCallbacks(ScriptingClassPtr scriptClass);

// One visit of the traversal: (frame, node, parent, player, outputIndex, extra).
using PlayableVisitCallback = void (*)(const FrameData& frame, Playable* node, Playable* parent,
                                       DirectorPlayer* player, int32_t outputIndex, void* extra);

struct PlayableTraversal
{
    PlayableVisitCallback callback = nullptr;
    bool followPlayingInputs = false;
    // Results.
    bool noScriptCallbacks = true;
    uint64_t topologyHash = 0;
};

// Depth-first, pre-order walk from the root with weight 1.0; fills the
// visitor's results.
void TraversePlayables(PlayableTraversal& visitor, const FrameData& frame, Playable* root, DirectorPlayer* player,
                       int32_t outputIndex, void* extra);

constexpr uint64_t kPlayableTopologyHashMultiplier = 0x106689D45497FDB5ull;

// The PrepareFrame pass: calls PrepareFrame and follows playing inputs.
void PreparePlayableTree(PlayableTraversal& visitor, const FrameData& frame, Playable* root, DirectorPlayer* player,
                         int32_t outputIndex);
