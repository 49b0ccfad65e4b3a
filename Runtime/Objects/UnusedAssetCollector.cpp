/*
 * Deletes the loaded objects that nothing live refers to, by mark and sweep. A snapshot of the
 * live objects becomes an array of entries, which are then named by index. Roots are chosen while
 * the indices settle; the remaining entries are mapped by instance id, and marking takes an id out
 * of that map when it is reached. Entries still unmarked at the end are deleted. The phases share
 * one GarbageCollectorState and must keep their order, since each builds on the indices or the map
 * of the one before.
 */
#include "Runtime/Objects/UnusedAssetCollector.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/PointerRemapTransfer.h"

#include <atomic>
#include <chrono>
#include <sparsehash/dense_hash_map>

namespace
{
// One word holds the class id in its low 29 bits and three marks in bits 29 to 31; the mask keeps
// the id from spilling into the marks.
constexpr uint32_t kEntryClassMask = 0x1FFFFFFFu;
constexpr uint32_t kEntryMarked = 1u << 29;
constexpr uint32_t kEntryPersistent = 1u << 30;
constexpr uint32_t kEntryKeep = 1u << 31;
// The hide flag of objects that must survive a collection.
constexpr int32_t kHideFlagDontUnloadUnusedAsset = 32;
constexpr int32_t kAssetBundleClassID = 142;
// Global manager slots that are roots.
constexpr int32_t kRootManagerSlotCount = 23;
constexpr uint32_t kVisitorTransferFlags = 0x2002000u;

// Marked but never visited: their references are not followed.
bool IsLeafClass(int32_t classID)
{
    // Skipping the visit rests on these classes holding no reference that alone keeps another
    // object alive. A class that gains one has to leave the list, or what it refers to may be
    // deleted.
    switch (classID)
    {
    case 115:
    case 149:
    case 147:
    case 150:
    case 27:
    case 28:
    case 117:
    case 187:
    case 89:
    case 84:
    case 142:
    case 43:
    case 78:
    case 171:
    case 158:
        return true;
    default:
        return false;
    }
}

struct GarbageCollectorEntry
{
    // A plain pointer that does not keep the object alive, so it may be used only until deletion
    // starts.
    Object* object;
    uint32_t flags;

    int32_t ClassID() const { return static_cast<int32_t>(flags & kEntryClassMask); }
};

struct CollectorInstanceIDHash
{
    size_t operator()(InstanceID id) const { return HashInstanceID(id); }
};

using CollectorObjectMapping = google::dense_hash_map<InstanceID, uint32_t, CollectorInstanceIDHash>;

struct GarbageCollectorState
{
    dynamic_array<GarbageCollectorEntry> entries{kMemTempAlloc};
    dynamic_array<uint32_t> rootStack{kMemTempAlloc};
    std::atomic<int32_t> rootsToVisit{0};
    // Holds only unmarked entries: an id missing here is already marked or has no entry at all.
    CollectorObjectMapping mapping;
};

// Marks the entry of an id once; the pushed index is visited later unless
// its class is a leaf.
bool MarkEntry(GarbageCollectorState& state, InstanceID id, dynamic_array<uint32_t>& stack)
{
    if (id == 0)
        return false;
    const auto it = state.mapping.find(id);
    if (it == state.mapping.end())
        return false;
    const uint32_t index = it->second;
    // Erasing on the first hit is what ends cycles, as a second reference to the same id finds
    // nothing. The index is copied out before, because erase invalidates the iterator.
    state.mapping.erase(it);
    GarbageCollectorEntry& entry = state.entries[index];
    entry.flags |= kEntryMarked;
    if (!IsLeafClass(entry.ClassID()))
        stack.push_back(index);
    return true;
}

class GenericSlowGarbageCollector : public GenerateIDFunctor, public UnusedAssetVisitor
{
public:
    explicit GenericSlowGarbageCollector(GarbageCollectorState& state)
        : m_State(state), m_Stack(kMemTempAlloc), m_Transfer(kVisitorTransferFlags, false)
    {
        // Each index is pushed at most once, so the stack does not outgrow this capacity.
        m_Stack.reserve(state.entries.size());
        m_Transfer.SetGenerateIDFunctor(this);
    }

    InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
    {
        MarkEntry(m_State, id, m_Stack);
        // Returning the same id leaves the visited reference as it was; the remapping serves only
        // to enumerate references.
        return id;
    }
    void MarkDependency(InstanceID id) override { MarkEntry(m_State, id, m_Stack); }

    void MarkAll()
    {
        for (;;)
        {
            // fetch_sub returns the old count, so 3 roots give the indices 2, 1, 0 and then -1. A
            // negative index ends the loop only with an empty stack: if there are no roots but
            // callbacks marked some ids, the first pass drains them and the second stops.
            const int32_t root = m_State.rootsToVisit.fetch_sub(1) - 1;
            if (root < 0 && m_Stack.empty())
                break;
            if (root >= 0)
                Visit(m_State.rootStack[static_cast<size_t>(root)]);
            // An explicit stack replaces recursion, so a long chain of references does not deepen
            // the call stack.
            while (!m_Stack.empty())
            {
                const uint32_t index = m_Stack.back();
                m_Stack.pop_back();
                Visit(index);
            }
        }
    }

private:
    void MarkGameObjectOf(const Component& component)
    {
        GameObject* gameObject = component.GetGameObjectPtr();
        // Id 0 stands for no object and is turned away by MarkEntry.
        MarkDependency(gameObject != nullptr ? gameObject->GetInstanceID() : 0);
    }

    void Visit(uint32_t index)
    {
        const GarbageCollectorEntry entry = m_State.entries[index];
        Object& object = *entry.object;
        switch (entry.ClassID())
        {
        case GameObject::kClassID:
        {
            // Only persistent game objects get here, since FindLiveObjects drops those of the
            // scene.
            GameObject& gameObject = static_cast<GameObject&>(object);
            for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
                if (Component* component = gameObject.GetComponentPtrAtIndex(i))
                    MarkDependency(component->GetInstanceID());
            break;
        }
        case Transform::kClassID:
        {
            Transform& transform = static_cast<Transform&>(object);
            if ((entry.flags & kEntryPersistent) != 0)
                MarkGameObjectOf(transform);
            // Marking spreads down to the children and up to the parent, so one transform reached
            // inside a persistent hierarchy also keeps those around it.
            for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
                MarkDependency(transform.GetChild(i).GetInstanceID());
            if (transform.GetParent() != nullptr)
                MarkDependency(transform.GetParent()->GetInstanceID());
            break;
        }
        default:
            object.TransferRemapPointers(m_Transfer);
            break;
        }
    }

    GarbageCollectorState& m_State;
    dynamic_array<uint32_t> m_Stack;
    PointerRemapTransfer m_Transfer;
};

// Marks by index because the map does not exist yet; CreateObjectMapping later leaves marked
// entries out.
void MarkRoot(GarbageCollectorState& state, uint32_t index)
{
    GarbageCollectorEntry& entry = state.entries[index];
    entry.flags |= kEntryMarked;
    if (!IsLeafClass(entry.ClassID()))
        state.rootStack.push_back(index);
}

// Scene objects and bundles are never collected; scene components and
// objects flagged to stay are roots.
void FindLiveObjects(GarbageCollectorState& state)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(Object::kClassID, objects);
    state.entries.reserve(objects.size());
    for (Object* object : objects)
    {
        uint32_t flags = static_cast<uint32_t>(object->GetClassIDFromFlags()) & kEntryClassMask;
        if (object->IsPersistent())
            flags |= kEntryPersistent;
        if ((object->GetHideFlags() & kHideFlagDontUnloadUnusedAsset) != 0)
            flags |= kEntryKeep;
        state.entries.push_back(GarbageCollectorEntry{object, flags});
    }
    for (size_t i = 0; i < state.entries.size();)
    {
        const GarbageCollectorEntry& entry = state.entries[i];
        const int32_t classID = entry.ClassID();
        const bool persistent = (entry.flags & kEntryPersistent) != 0;
        // A dropped object has no entry, so it is neither deleted nor visited. What a scene
        // object's components refer to is still followed, because they become roots below.
        if ((!persistent && (classID == GameObject::kClassID || classID == Transform::kClassID)) ||
            classID == kAssetBundleClassID)
        {
            // The last entry fills the gap, and i stays put so that this entry is examined next.
            // Indices already in rootStack are below i and keep their meaning.
            state.entries[i] = state.entries.back();
            state.entries.pop_back();
            continue;
        }
        // A kept object stays whatever it is, also a script object without a
        // game object (which scripts alone hold, and they are not traced).
        bool root = (entry.flags & kEntryKeep) != 0;
        // A scene MonoBehaviour without a game object is no root by itself; it stays only if
        // flagged or reached from elsewhere.
        if (!persistent && Object::IsDerivedFromClassID(classID, Component::kClassID))
            root = root || classID != kMonoBehaviourClassID ||
                   static_cast<Component*>(entry.object)->GetGameObjectPtr() != nullptr;
        if (root)
            MarkRoot(state, static_cast<uint32_t>(i));
        ++i;
    }
}

void CreateObjectMapping(GarbageCollectorState& state)
{
    // dense_hash_map needs its empty key before the first insert and its deleted key before the
    // first erase, which MarkEntry does. Neither value can be used as an id in the map.
    state.mapping.set_empty_key(-1);
    state.mapping.set_deleted_key(-2);
    // Sized for twice the entries up front, so that the inserts need not regrow the table.
    state.mapping.resize(state.entries.size() * 2);
    for (size_t i = 0; i < state.entries.size(); ++i)
        if ((state.entries[i].flags & kEntryMarked) == 0)
            state.mapping[state.entries[i].object->GetInstanceID()] = static_cast<uint32_t>(i);
}

void MarkObjects(GarbageCollectorState& state)
{
    // Managers go through the map, so one that is already a root is not pushed twice.
    for (int32_t slot = 0; slot < kRootManagerSlotCount; ++slot)
        if (Object* manager = GetManagerPtrFromContext(slot))
        {
            dynamic_array<uint32_t>& stack = state.rootStack;
            MarkEntry(state, manager->GetInstanceID(), stack);
        }
    GenericSlowGarbageCollector visitor(state);
    // Taken after the managers are in. Ids marked by the callbacks land on the visitor's own stack
    // and do not change this count.
    state.rootsToVisit.store(static_cast<int32_t>(state.rootStack.size()));
    GlobalCallbacks::Get().collectUnusedAssetRoots.Invoke(visitor);
    visitor.MarkAll();
}

size_t LiveObjectCount()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(Object::kClassID, objects);
    return objects.size();
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    // 2,500,000 ns come out as 2.5; the division is done in float, so about seven digits are kept.
    return static_cast<float>(nanoseconds) / 1000000.0f;
}
} // namespace

void CollectUnusedAssets(bool includeScripts)
{
    // Script objects are not traced in this build: behaviour scripts are
    // followed through their serialized references like other classes.
    (void)includeScripts;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const size_t startCount = LiveObjectCount();
    GarbageCollectorState state;

    Clock::time_point phase = Clock::now();
    FindLiveObjects(state);
    const double findTime = MillisecondsSince(phase);

    phase = Clock::now();
    CreateObjectMapping(state);
    const double mappingTime = MillisecondsSince(phase);

    phase = Clock::now();
    MarkObjects(state);
    const double markTime = MillisecondsSince(phase);

    // An object loaded while marking has no entry and was not examined. A changed count is only
    // logged, and the collection goes on.
    if (LiveObjectCount() != startCount)
        LogMessage("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                   "crashes.",
                   0, "", __LINE__, kLogModeError, 0);

    phase = Clock::now();
    // The ids are gathered before the delete call, so no entry's pointer is read after deletion
    // begins.
    dynamic_array<InstanceID> unused(kMemTempAlloc);
    for (const GarbageCollectorEntry& entry : state.entries)
        if ((entry.flags & kEntryMarked) == 0)
            unused.push_back(entry.object->GetInstanceID());
    BatchDeleteObjects(unused.data(), static_cast<int32_t>(unused.size()));
    const double deleteTime = MillisecondsSince(phase);

    const size_t currentCount = LiveObjectCount();
    const double totalTime = MillisecondsSince(start);
    // The number is the drop in live objects, not the length of the unused list: 5000 before and
    // 4200 after prints 800.
    ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  static_cast<int>(startCount) - static_cast<int>(currentCount), static_cast<int>(currentCount));
    ConsolePrintf("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: "
                  "%f ms)\n\n",
                  totalTime, findTime, mappingTime, markTime, deleteTime);
}
