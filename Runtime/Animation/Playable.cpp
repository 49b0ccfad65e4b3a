/*
 * Links nodes into trees through pooled connection blocks, hands events to optional script
 * callbacks and gives scripts versioned handles to the nodes. Connecting writes both sides, the
 * source's output and the target's input, and disconnecting clears both. A pass walks from a root
 * down the inputs, multiplying slot weights, and gathers a topology hash on the way. Destroying a
 * tree cuts it from its parent, queues its nodes and raises their handle versions, so script
 * handles go stale at once. The block pool, the callback cache and the handle nodes come from the
 * DirectorManager.
 */
#include "Runtime/Animation/Playable.h"

#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <cassert>
#include <cstdio>

namespace
{
void LogPlayableError(const char* message)
{
    LogMessage(message, 0, "", 0, kLogModeError, 0);
}

void ClearBlock(PlayableConnectionBlock* block)
{
    block->inputs.clear();
    block->outputs.clear();
}
} // namespace

// ---- connection block pool ----

ConnectionBlockPool::~ConnectionBlockPool()
{
    // The stacks hold plain AtomicNode links, so each node is cast back to its block type before
    // the delete, which then also destroys the two arrays.
    for (AtomicStack& stack : m_Free)
        while (AtomicNode* node = stack.Pop())
            KavelDelete(static_cast<PlayableConnectionBlock*>(node), kMemDirector);
}

PlayableConnectionBlock* ConnectionBlockPool::NewBlock(int sizeClass)
{
    PlayableConnectionBlock* block = KavelNew<PlayableConnectionBlock>(kMemDirector);
    block->Clear();
    block->sizeClass = sizeClass;
    block->inputs.reserve(CapacityOf(sizeClass));
    block->outputs.reserve(CapacityOf(sizeClass));
    return block;
}

// Takes a free block of the class, or makes one on the spot when the stack is empty and asks for a
// refill. Both paths count the block as in use.
PlayableConnectionBlock* ConnectionBlockPool::Acquire(int sizeClass)
{
    PlayableConnectionBlock* block = static_cast<PlayableConnectionBlock*>(m_Free[sizeClass].Pop());
    if (block != nullptr)
        m_InUse[sizeClass].fetch_add(1, std::memory_order_relaxed);
    else
    {
        block = NewBlock(sizeClass);
        m_Allocated[sizeClass].fetch_add(1, std::memory_order_relaxed);
        m_InUse[sizeClass].fetch_add(1, std::memory_order_relaxed);
        int32_t expected = 0;
        // A weak exchange may fail without cause and leave expected at 0, so the loop tries again.
        // When the flag is already 1, expected becomes 1 and the loop ends, as the request is
        // already made.
        while (!m_RefillNeeded.compare_exchange_weak(expected, 1, std::memory_order_acq_rel) && expected == 0)
        {
        }
    }
    ClearBlock(block);
    return block;
}

// The caller must drop its pointer here: after the push another thread may take the block. That is
// why the in-use count, which needs sizeClass, is lowered first.
void ConnectionBlockPool::Release(PlayableConnectionBlock* block)
{
    m_InUse[block->sizeClass].fetch_sub(1, std::memory_order_relaxed);
    m_Free[block->sizeClass].Push(block);
}

// Call it before adding an input. Moving to a larger block makes earlier references to the node's
// inputs or outputs stale, so callers store the returned pointer and fetch the arrays again.
PlayableConnectionBlock* ConnectionBlockPool::GrowForInput(PlayableConnectionBlock* block)
{
    // Grow when the block is full, so the fifth input moves into a block of 8.
    if (block->inputs.size() < block->inputs.capacity())
        return block;
    if (block->sizeClass + 1 < kClassCount)
    {
        PlayableConnectionBlock* larger = Acquire(block->sizeClass + 1);
        // Both arrays are copied before the old block is released, since from then on another
        // thread can acquire and clear it.
        larger->inputs.assign(block->inputs.begin(), block->inputs.end());
        larger->outputs.assign(block->outputs.begin(), block->outputs.end());
        Release(block);
        return larger;
    }
    // The largest class has no successor, so its arrays double in place, from 64 to 128 slots at
    // first. sizeClass stays the same, and the block later returns to the list of that class.
    block->inputs.reserve(block->inputs.capacity() * 2);
    block->outputs.reserve(block->outputs.capacity() * 2);
    return block;
}

void ConnectionBlockPool::Refill()
{
    if (!RefillNeeded())
        return;
    for (int c = 0; c < kClassCount; ++c)
    {
        const int32_t allocated = AllocatedCount(c);
        if (allocated == 0)
            continue;
        // Popping one block is the test for an empty list.
        if (AtomicNode* probe = m_Free[c].Pop())
        {
            // Not dry: the probe goes straight back.
            m_Free[c].Push(probe);
            continue;
        }
        // The growth is relative to the blocks made so far and rounds down: 10 allocated at factor
        // 0.5 add 5, while 1 allocated at 0.5 adds none. The default factor 1.0 doubles the class.
        const int32_t count = static_cast<int32_t>(static_cast<float>(allocated) * m_GrowthFactor);
        for (int32_t i = 0; i < count; ++i)
            m_Free[c].Push(NewBlock(c));
        m_Allocated[c].fetch_add(count, std::memory_order_relaxed);
    }
    m_RefillNeeded.store(0, std::memory_order_release);
}

// ---- the node ----

Playable::Playable(uint32_t kind)
{
    Initialize(nullptr, nullptr, kind);
}

Playable::Playable(ScriptingClassPtr scriptClass, uint32_t kind)
{
    Initialize(scriptClass, nullptr, kind);
}

Playable::Playable(ScriptingClassPtr scriptClass, ScriptingObjectPtr scriptObject, uint32_t kind)
{
    Initialize(scriptClass, scriptObject, kind);
}

// Shared by the three constructors. A given script object wins over the class; with a class alone
// a new object is made, and with neither the node has no script side and its callback index stays
// 0.
void Playable::Initialize(ScriptingClassPtr scriptClass, ScriptingObjectPtr scriptObject, uint32_t kind)
{
    m_Kind = kind;
    m_Connections = GetDirectorManager().GetBlockPool().Acquire(0);
    // Output port 0 must exist from the start: ConnectOutput only fills existing ports, and
    // disconnecting and destroying index port 0 without a check.
    m_Connections->outputs.push_back({0.0f, nullptr});
    if (scriptObject == nullptr && scriptClass != nullptr)
        scriptObject = ScriptingObjectNew(scriptClass);
    if (scriptObject != nullptr)
    {
        KeepScriptObject(scriptObject);
        m_CallbackIndex = LookUpScriptCallbacks(ScriptingObjectGetClass(scriptObject));
    }
}

// The GC handle is held until ReleaseResources frees it.
void Playable::KeepScriptObject(ScriptingObjectPtr object)
{
    m_ScriptObject = object;
    m_ScriptHandle = ScriptingGCHandleNew(object);
}

Playable::~Playable()
{
    // The handle node outlives the node; it must not point at freed memory.
    if (m_HandleNode != nullptr)
        m_HandleNode->target = nullptr;
    // The pool lives in the manager, so the block is handed back only while a manager still
    // exists.
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->GetBlockPool().Release(m_Connections);
}

// Only -1, a finished lookup that found nothing, gives true. Index 0, where no lookup was made,
// counts as possibly having callbacks.
bool Playable::HasNoScriptCallbacks() const
{
    return m_CallbackIndex == -1;
}

// The callback index is 1-based: 3 selects records[2], while 0 and -1 return early. argumentKind
// says how argument is read; a kind outside the switch, such as the -1 of OnDestroy, calls the
// method without arguments.
void Playable::InvokeScriptCallback(int32_t which, void* argument, int32_t argumentKind)
{
    if (m_CallbackIndex <= 0 || m_ScriptObject == nullptr)
        return;
    const ScriptCallbackCache& cache = GetDirectorManager().GetCallbackCache();
    const ScriptingMethodPtr method = cache.records[static_cast<size_t>(m_CallbackIndex - 1)].methods[which];
    if (method == nullptr)
        return;
    // Script code runs on the main thread only; graphs with callbacks are
    // never prepared on jobs.
    assert(IsMainThread());
    ScriptingInvocation invocation(m_ScriptObject, method);
    switch (argumentKind)
    {
    case kScriptingArgFloat:
        invocation.AddFloat(*static_cast<float*>(argument));
        break;
    case kScriptingArgEnum:
        invocation.AddEnum(*static_cast<int32_t*>(argument));
        break;
    case kScriptingArgStruct:
    {
        const FrameData& frame = *static_cast<const FrameData*>(argument);
        // Scripts get these four fields only. The call is made inside this case because copy goes
        // out of scope at its end.
        ScriptFrameData copy{frame.frameCounter, frame.time, frame.lastTime, frame.timeScale};
        invocation.AddStruct(&copy);
        // ProcessFrame alone takes a second argument, the player data.
        if (which == ScriptCallbackRecord::kProcessFrame)
            invocation.AddObject(frame.playerData);
        invocation.Invoke();
        return;
    }
    default:
        break;
    }
    invocation.Invoke();
}

void Playable::PrepareFrame(const FrameData& frame)
{
    InvokeScriptCallback(ScriptCallbackRecord::kPrepareFrame, const_cast<FrameData*>(&frame), kScriptingArgStruct);
}

void Playable::SetDuration(double duration)
{
    m_Duration = duration;
}

double Playable::GetDuration() const
{
    return m_Duration;
}

// The script callback sees the time narrowed to float, but the inputs receive the full double. The
// node itself stores no time, so the base GetTime gives 0. The recursion keeps no visited mark and
// relies on the inputs forming no cycle.
void Playable::SetTime(double time)
{
    float narrowed = static_cast<float>(time);
    InvokeScriptCallback(ScriptCallbackRecord::kOnSetTime, &narrowed, kScriptingArgFloat);
    for (const PlayableConnection& input : Inputs())
        if (input.playable != nullptr)
            input.playable->SetTime(time);
}

double Playable::GetTime() const
{
    return 0.0;
}

void Playable::SetPlayState(PlayState state)
{
    // Stored before the callback runs, so a script that asks for the state during the callback
    // gets the new one.
    m_PlayState = state;
    int32_t value = state;
    InvokeScriptCallback(ScriptCallbackRecord::kOnSetPlayState, &value, kScriptingArgEnum);
    for (const PlayableConnection& input : Inputs())
        if (input.playable != nullptr)
            input.playable->SetPlayState(state);
}

PlayState Playable::GetPlayState() const
{
    return m_PlayState;
}

// The base node does not use the two pointers; it only passes them on, so an override further down
// the tree can act on them.
void Playable::ForwardToInputs(void* a, void* b)
{
    for (const PlayableConnection& input : Inputs())
        if (input.playable != nullptr)
            input.playable->ForwardToInputs(a, b);
}

void Playable::ProcessFrame(int32_t, const FrameData& frame, DirectorPlayer*, void*)
{
    if (m_CallbackIndex == 0 && m_ScriptObject != nullptr)
        m_CallbackIndex = LookUpScriptCallbacks(ScriptingObjectGetClass(m_ScriptObject));
    InvokeScriptCallback(ScriptCallbackRecord::kProcessFrame, const_cast<FrameData*>(&frame), kScriptingArgStruct);
}

ScriptingClassPtr Playable::GetScriptClass() const
{
    if (m_ScriptObject != nullptr)
        return ScriptingObjectGetClass(m_ScriptObject);
    return GetScriptingClassTable().klass_Experimental_Director_Playable;
}

// An exact match: a class that the node's class derives from gives false.
bool Playable::IsOfClass(ScriptingClassPtr klass) const
{
    return klass == GetScriptClass();
}

void Playable::ReleaseResources()
{
    // OnDestroy runs while the GC handle still holds the script object. Zeroing the handle
    // afterwards keeps a second call from freeing it twice.
    InvokeScriptCallback(ScriptCallbackRecord::kOnDestroy, nullptr, -1);
    if (m_ScriptHandle != 0)
        ScriptingGCHandleFree(m_ScriptHandle);
    m_ScriptHandle = 0;
}

// Index -1 appends a slot of weight 1. An existing index swaps the playable and keeps the slot's
// weight. With 4 inputs, index 3 is replaced and index 4 is refused. Only this node's side is
// written; ConnectPlayables does the other.
bool Playable::ConnectInput(Playable* source, int32_t index)
{
    if (index == -1)
    {
        m_Connections = GetDirectorManager().GetBlockPool().GrowForInput(m_Connections);
        m_Connections->inputs.push_back({1.0f, source});
        return true;
    }
    if (index >= 0 && index < GetInputCount())
    {
        m_Connections->inputs[static_cast<size_t>(index)].playable = source;
        return true;
    }
    return false;
}

bool Playable::ConnectOutput(Playable* target, int32_t index)
{
    if (index == -1)
        index = 0;
    if (index < 0 || index >= static_cast<int32_t>(Outputs().size()))
    {
        LogPlayableError("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    PlayableConnection& output = m_Connections->outputs[static_cast<size_t>(index)];
    // A null target is let through on a taken port, because that is how ConnectPlayables clears it
    // again.
    if (target != nullptr && output.playable != nullptr)
    {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "Cannot connect output %d, it is already connected, the tree topology will be invalid. "
                      "Disconnect it first",
                      index);
        LogPlayableError(message);
        return false;
    }
    output.playable = target;
    return true;
}

void Playable::SetInputWeight(Playable* playable, int32_t index, float weight)
{
    // Written as a negated comparison so that NaN is refused along with negative weights. There is
    // no upper limit.
    if (playable == nullptr || !(weight >= 0.0f) || index < 0 || index >= playable->GetInputCount())
        return;
    playable->m_Connections->inputs[static_cast<size_t>(index)].weight = weight;
}

float Playable::GetInputWeight(const Playable* playable, int32_t index)
{
    // SetInputWeight never stores a negative weight, so -1 can stand for a missing playable or
    // slot.
    if (playable == nullptr || index < 0 || index >= playable->GetInputCount())
        return -1.0f;
    return playable->Inputs()[static_cast<size_t>(index)].weight;
}

// ---- graph operations ----

bool ConnectPlayables(Playable* source, Playable* target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    // No target means nothing to connect, and that counts as success.
    if (target == nullptr)
        return true;
    // The output goes first because it can be refused when taken; the target is then still
    // untouched. A null source skips this step and leaves the target's slot empty.
    if (source != nullptr && !source->ConnectOutput(target, sourceOutputPort))
        return false;
    if (target->ConnectInput(source, targetInputPort))
        return true;
    if (source != nullptr)
    {
        // Undoes the output made above, so a failed call does not leave the source pointing at a
        // target that does not list it.
        source->ConnectOutput(nullptr, sourceOutputPort);
        return false;
    }
    return false;
}

void DisconnectPlayableInput(Playable* playable, int32_t inputIndex)
{
    if (playable == nullptr)
        return;
    if (inputIndex < 0 || inputIndex >= playable->GetInputCount())
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Attempt to disconnect invalid input (%d)", inputIndex);
        LogPlayableError(message);
        return;
    }
    PlayableConnection& slot = playable->MutableInputs()[static_cast<size_t>(inputIndex)];
    // The back link is cleared on port 0, the one port the constructor makes.
    if (slot.playable != nullptr)
        slot.playable->MutableOutputs()[0].playable = nullptr;
    // The slot stays with its weight, so the input count and the indices of the other inputs do
    // not change.
    slot.playable = nullptr;
}

// The handle node is taken on first request and then kept, so later handles to this playable share
// it and its version. The playable must not be null.
PlayableHandle GetPlayableHandle(Playable* playable)
{
    PlayableHandleNode* node = playable->GetHandleNode();
    if (node == nullptr)
    {
        node = GetDirectorManager().TakeHandleNode();
        playable->SetHandleNode(node);
    }
    node->target = playable;
    return {node, node->version};
}

namespace
{
// Queues the inputs before the node itself: for a root R with input A, which has input B, the
// order is B, A, R. The visited bit keeps a node that is reached twice from being queued twice.
void DestroyTreeFrom(Playable* playable)
{
    if (playable == nullptr || (playable->TraversalBits() & kPlayableVisitedByDestroy) != 0)
        return;
    playable->TraversalBits() |= kPlayableVisitedByDestroy;
    for (int32_t i = 0; i < playable->GetInputCount(); ++i)
    {
        // Read before the disconnect, which empties the slot. The loop index stays right because
        // disconnecting removes no slot.
        Playable* input = playable->Inputs()[static_cast<size_t>(i)].playable;
        if (input == nullptr)
            continue;
        DisconnectPlayableInput(playable, i);
        DestroyTreeFrom(input);
    }
    GetDirectorManager().QueuePlayableDestroy(playable);
    // Handles given out earlier keep the old number, so their check fails from here on, even
    // though the node is still waiting in the queue.
    if (PlayableHandleNode* node = playable->GetHandleNode())
        ++node->version;
}
} // namespace

void DestroyPlayableTree(Playable* playable)
{
    if (playable == nullptr || (playable->TraversalBits() & kPlayableVisitedByDestroy) != 0)
        return;
    // The parent must not keep pointing at a node that is about to be freed:
    // its slot is emptied, its weight kept.
    PlayableConnection& output = playable->MutableOutputs()[0];
    if (Playable* parent = output.playable)
    {
        for (PlayableConnection& slot : parent->MutableInputs())
            if (slot.playable == playable)
                slot.playable = nullptr;
        output.playable = nullptr;
    }
    DestroyTreeFrom(playable);
}

// Makes a new script object on each call, or returns null unless scriptClass is exactly the node's
// class. Value types get the handle written straight into their unboxed fields; other classes get
// it through SetHandle, version first.
ScriptingObjectPtr CastPlayableToScriptObject(Playable* playable, ScriptingClassPtr scriptClass)
{
    if (!playable->IsOfClass(scriptClass))
        return nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(scriptClass);
    const PlayableHandle handle = GetPlayableHandle(playable);
    if (ScriptingClassIsValueType(scriptClass))
    {
        PlayableHandle* fields = static_cast<PlayableHandle*>(ScriptingObjectUnbox(object));
        fields->node = handle.node;
        fields->version = handle.version;
    }
    else if (ScriptingMethodPtr setHandle = ScriptingClassGetMethodByName(scriptClass, "SetHandle"))
    {
        ScriptingInvocation invocation(object, setHandle);
        invocation.AddInt(static_cast<int32_t>(handle.version));
        invocation.AddIntPtr(reinterpret_cast<intptr_t>(handle.node));
        invocation.Invoke();
    }
    // Run after the handle is in place, so the constructor can already use it.
    ScriptingObjectRunConstructor(object);
    return object;
}

bool CheckPlayableHandle(const PlayableHandle& handle)
{
    // The order of the tests picks the message: a default handle (null, 0) is reported as never
    // created, while the null handle of version 10 passes this test and is reported as null. The
    // raising calls must not return, as the last test reads through node.
    if (handle.version == 0)
        RaiseInvalidOperationException(
            "This playable is invalid. To create a valid playable, please use the Create method for your playable "
            "type");
    if (handle.node == nullptr)
        RaiseNullException("This playable is null. Call IsValid() on playables to verify that they are valid before "
                           "calling methods on them.");
    if (handle.node->version != handle.version)
        RaiseInvalidOperationException("This playable is invalid. It may have been deleted.");
    return true;
}

bool CheckPlayableHandleArgument(const PlayableHandle& handle, bool allowNull)
{
    if (handle.version == 0)
        RaiseArgumentException("The playable passed as an argument is invalid. To create a valid playable, please use "
                               "the appropriate Create method");
    if (handle.node == nullptr)
    {
        // allowNull accepts a null node with a nonzero version only; a default handle of version 0
        // has already raised above.
        if (allowNull)
            return true;
        RaiseScriptingException("System", "ArgumentNullException", "%s",
                                "The playable passed as an argument is null. Call IsValid() on playables to verify "
                                "that they are valid before you use them.");
    }
    if (handle.node->version != handle.version)
        RaiseInvalidOperationException("The playable passed as an argument is invalid. It may have been deleted.");
    return true;
}

// Gives the 1-based index of the class's callback record, or -1 when it has none. Results of both
// kinds are cached, so the search by method name runs once per key class.
int16_t LookUpScriptCallbacks(ScriptingClassPtr scriptClass)
{
    ScriptCallbackCache& cache = GetDirectorManager().GetCallbackCache();
    if (auto found = cache.indices.find(scriptClass); found != cache.indices.end())
        return found->second;
    ScriptingClassPtr root = scriptClass;
    // The topmost ancestor is found first because it bounds both walks below: its own methods
    // never count as callbacks.
    while (ScriptingClassPtr parent = ScriptingClassGetParent(root))
        root = parent;
    // Every instance of one generic class shares the record of its first
    // non-generic ancestor.
    ScriptingClassPtr key = scriptClass;
    while (key != root && (ScriptingClassIsGeneric(key) || ScriptingClassIsInflated(key)))
        key = ScriptingClassGetParent(key);
    if (auto found = cache.indices.find(key); found != cache.indices.end())
        return found->second;

    // The names must stay in the order of the ScriptCallbackRecord enum, which indexes the
    // methods.
    static const char* const kNames[ScriptCallbackRecord::kCount] = {"PrepareFrame", "ProcessFrame", "OnSetTime",
                                                                     "OnSetPlayState", "OnDestroy"};
    ScriptCallbackRecord record;
    bool any = false;
    // Each callback is searched from the key class upwards and stops at the first hit, so the most
    // derived method wins. The callbacks of one record may come from different ancestors.
    for (int32_t i = 0; i < ScriptCallbackRecord::kCount; ++i)
        for (ScriptingClassPtr c = key; c != nullptr && c != root && record.methods[i] == nullptr;
             c = ScriptingClassGetParent(c))
        {
            record.methods[i] = ScriptingClassGetMethodByName(c, kNames[i], -1, kScriptingMethodNoBaseSearch);
            any = any || record.methods[i] != nullptr;
        }
    if (!any)
    {
        cache.indices[key] = -1;
        return -1;
    }
    cache.records.push_back(record);
    // Taken after the push, so the first record gets index 1 and 0 stays free to mean not looked
    // up.
    const int16_t index = static_cast<int16_t>(cache.records.size());
    cache.indices[key] = index;
    return index;
}

// ---- traversal ----

namespace
{
inline uint64_t RotateLeft(uint64_t value, uint32_t bits)
{
    bits &= 63;
    // A shift by 64 is undefined in C++, so a rotation by 0 returns early. The mask wraps larger
    // counts: 65 rotates by 1.
    return bits == 0 ? value : (value << bits) | (value >> (64 - bits));
}

// The values that stay the same for a whole walk, passed down the recursion by one reference.
struct TraversalContext
{
    PlayableTraversal& visitor;
    const FrameData& frame;
    DirectorPlayer* player;
    int32_t outputIndex;
    void* extra;
};

void Visit(TraversalContext& context, Playable* node, Playable* parent, float weight)
{
    if (node == nullptr)
        return;
    PlayableTraversal& visitor = context.visitor;
    // Tested before the weight, so a node reached at weight 0 also counts.
    if (visitor.noScriptCallbacks && !node->HasNoScriptCallbacks())
        visitor.noScriptCallbacks = false;
    // weight is the product of the slot weights from the root: slots of 0.5 and 0.4 give 0.2. A
    // node at 0 gets no callback, and neither does anything below it.
    if (weight > 0.0f)
        visitor.callback(context.frame, node, parent, context.player, context.outputIndex, context.extra);
    // Fetched after the callback, since one that adds an input can move this node's connections to
    // another block.
    const dynamic_array<PlayableConnection>& inputs = node->Inputs();
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        Playable* input = inputs[i].playable;
        // Rotating by the slot number makes the order count: swapping two different inputs
        // normally changes the hash. An empty slot adds 0. The input of a slot that is not
        // followed is hashed, but its subtree is not.
        visitor.topologyHash ^=
            RotateLeft(reinterpret_cast<uint64_t>(input) * kPlayableTopologyHashMultiplier, static_cast<uint32_t>(i + 1));
        if (input == nullptr)
            continue;
        const float slotWeight = inputs[i].weight;
        // A playing input is followed even at slot weight 0, which brings its subtree into the
        // hash and the callback test. A paused input is still followed when its weight is above 0.
        if ((visitor.followPlayingInputs && input->GetPlayState() == kPlayStatePlaying) || slotWeight > 0.0f)
            Visit(context, input, node, weight * slotWeight);
    }
}

void CallPrepareFrame(const FrameData& frame, Playable* node, Playable*, DirectorPlayer*, int32_t, void*)
{
    node->PrepareFrame(frame);
}
} // namespace

void TraversePlayables(PlayableTraversal& visitor, const FrameData& frame, Playable* root, DirectorPlayer* player,
                       int32_t outputIndex, void* extra)
{
    // The results are reset here, so one visitor can be used for many walks. A null root leaves
    // hash 0 and noScriptCallbacks true.
    visitor.topologyHash = 0;
    visitor.noScriptCallbacks = true;
    TraversalContext context{visitor, frame, player, outputIndex, extra};
    Visit(context, root, nullptr, 1.0f);
}

void PreparePlayableTree(PlayableTraversal& visitor, const FrameData& frame, Playable* root, DirectorPlayer* player,
                         int32_t outputIndex)
{
    // Overwrites the caller's callback and follow setting; the hash and the callback flag are left
    // in the visitor for the caller to read.
    visitor.callback = &CallPrepareFrame;
    visitor.followPlayingInputs = true;
    TraversePlayables(visitor, frame, root, player, outputIndex, nullptr);
}
