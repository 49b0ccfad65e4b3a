#include "Runtime/Objects/BaseObject.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/MemoryPool.h"
#include "Runtime/Core/Memory/STLLabelAllocator.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Serialization/PersistentManagerInterface.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <atomic>
#include <sparsehash/dense_hash_map>

namespace
{
// sparsehash masks the hash to its bucket count.
struct InstanceIDHash
{
    size_t operator()(InstanceID id) const { return HashInstanceID(id); }
};

using InstanceIDToObjectMap = google::dense_hash_map<InstanceID, Object*, InstanceIDHash, std::equal_to<InstanceID>,
                                                     STLLabelAllocator<std::pair<const InstanceID, Object*>>>;

constexpr InstanceID kIDMapEmptyKey = -1;
constexpr InstanceID kIDMapDeletedKey = -2;
// sparsehash sizes for twice the expected count; this gives 131072 buckets.
constexpr size_t kIDMapExpectedEntries = 131072 / 2 - 1;

// Written at start-up and shutdown on the main thread, before and after any
// other thread uses the map.
InstanceIDToObjectMap* g_IDMap = nullptr;
// Entries that left the map, the map's end counting for all of them (see
// Object::GetIDMapEraseCount).
std::atomic<uint64_t> g_IDMapErasures{0};
// Guarded by the id-map lock.
InstanceID g_LastRuntimeInstanceID = Object::kRuntimeInstanceIDStart;
bool g_DisableImmediateDestruction = false;
thread_local int t_IDMapIntegrationDepth = 0;

Mutex& IDMapLock()
{
    static Mutex lock;
    return lock;
}

void CreateIDMap(void*)
{
    if (g_IDMap != nullptr)
        return;
    g_IDMap = KavelNew<InstanceIDToObjectMap>(kMemBaseObject, kIDMapExpectedEntries);
    g_IDMap->set_empty_key(kIDMapEmptyKey);
    g_IDMap->set_deleted_key(kIDMapDeletedKey);
}

void DestroyIDMap(void*)
{
    KavelDelete(g_IDMap, kMemBaseObject);
    g_IDMap = nullptr;
    g_IDMapErasures.fetch_add(1, std::memory_order_relaxed);
}

RuntimeStaticRegistration g_IDMapRegistration(&CreateIDMap, &DestroyIDMap, 0);

// The event-callback node pool, main thread only.
struct EventManagerPool
{
    MemoryPool pool{false, "EventManager", static_cast<int32_t>(sizeof(ObjectEventCallbackNode)),
                    4096,  kMemPoolAlloc,  16};
};
static_assert(sizeof(ObjectEventCallbackNode) == 24, "event nodes are 24-byte pool blocks");

RuntimeStatic<EventManagerPool> g_EventManager(kMemManager, 16, "Objects", "EventManager");

MemoryPool* EventPool()
{
    EventManagerPool* holder = g_EventManager.Get();
    return holder ? &holder->pool : nullptr;
}

ObjectScriptingHooks g_ScriptingHooks;

// The unlocked reads of the map happen on the main thread, so writes from any
// other thread would race with them; only the persistent manager's integration
// of loaded objects is allowed to write elsewhere, under the lock.
void CheckIDMapWriter(const char* operation)
{
    if (t_IDMapIntegrationDepth > 0 || IsMainThread())
        return;
    LogMessage(FormatString("The instance id map was changed (%s) off the main thread. Only the main thread "
                            "and the integration of loaded objects may change it.",
                            operation)
                   .c_str(),
               0, "", __LINE__, kLogModeAssert);
}

InstanceID DrawRuntimeInstanceIDLockHeld()
{
    g_LastRuntimeInstanceID -= 2;
    return g_LastRuntimeInstanceID;
}

bool IsReservedMapKey(InstanceID id)
{
    return id == kIDMapEmptyKey || id == kIDMapDeletedKey;
}

// Erases the entry only when it is this object's: an object that lost the
// insertion of a shared id must not unmap the one that kept it.
void EraseFromIDMap(InstanceID id, const Object* object)
{
    if (g_IDMap == nullptr || IsReservedMapKey(id))
        return;
    CheckIDMapWriter("erase");
    InstanceIDToObjectMap::iterator it = g_IDMap->find(id);
    if (it != g_IDMap->end() && it->second == object)
    {
        g_IDMap->erase(it);
        g_IDMapErasures.fetch_add(1, std::memory_order_relaxed);
    }
}
} // namespace

ClassType Object::s_ClassType;

size_t GetInstanceIDMapBucketCount()
{
    return g_IDMap != nullptr ? g_IDMap->bucket_count() : 0;
}

Object* ProduceNothing(MemLabelId, ObjectCreationMode)
{
    return nullptr;
}

Object::Object(MemLabelId label, ObjectCreationMode)
    : m_InstanceID(0), m_Flags(static_cast<uint32_t>(label) & kMemLabelMask), m_EventCallbacks(nullptr),
      m_ManagedWrapperHandle(0), m_ManagedWrapper(nullptr)
{
}

Object::~Object() = default;

void Object::SetHideFlags(int32_t flags)
{
    m_Flags = (m_Flags & ~kHideFlagsMask) | ((static_cast<uint32_t>(flags) << kHideFlagsShift) & kHideFlagsMask);
}

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        m_Flags |= kPersistentFlag;
    else
        m_Flags &= ~kPersistentFlag;
}

const char* Object::GetClassName() const
{
    return ClassIDToString(GetClassIDFromFlags());
}

void Object::SetManagedWrapper(ScriptingObjectPtr wrapper)
{
    if (wrapper != nullptr)
    {
        // A handle that is overwritten would keep its old wrapper pinned forever.
        if (m_ManagedWrapperHandle != 0 && g_ScriptingHooks.gcHandleFree)
            g_ScriptingHooks.gcHandleFree(m_ManagedWrapperHandle);
        m_ManagedWrapperHandle = g_ScriptingHooks.gcHandleNew ? g_ScriptingHooks.gcHandleNew(wrapper) : 0;
        m_ManagedWrapper = wrapper;
        return;
    }
    if (m_ManagedWrapper == nullptr)
        return;
    if (g_ScriptingHooks.setCachedPtr)
        g_ScriptingHooks.setCachedPtr(m_ManagedWrapper, nullptr);
    if (g_ScriptingHooks.gcHandleFree && m_ManagedWrapperHandle != 0)
        g_ScriptingHooks.gcHandleFree(m_ManagedWrapperHandle);
    m_ManagedWrapperHandle = 0;
    m_ManagedWrapper = nullptr;
}

void SetObjectScriptingHooks(const ObjectScriptingHooks* hooks)
{
    g_ScriptingHooks = hooks ? *hooks : ObjectScriptingHooks{};
}

const ObjectScriptingHooks& GetObjectScriptingHooks()
{
    return g_ScriptingHooks;
}

// --- Registration ---------------------------------------------------------

bool Object::InsertIntoIDMap(Object* object)
{
    if (g_IDMap == nullptr)
    {
        LogMessage("Objects cannot be registered before the engine's runtime statics are initialized.", 0, "", __LINE__,
                   kLogModeError, object->m_InstanceID);
        return false;
    }
    if (IsReservedMapKey(object->m_InstanceID))
    {
        LogMessage(FormatString("Instance id %d cannot be registered: it is reserved by the instance id map.",
                                object->m_InstanceID)
                       .c_str(),
                   0, "", __LINE__, kLogModeError);
        return false;
    }
    CheckIDMapWriter("insert");
    // An id that is already mapped keeps its first object.
    return g_IDMap->insert(std::make_pair(object->m_InstanceID, object)).first->second == object;
}

void Object::SetClassIDBits(Object* object)
{
    SetClassIDBits(object, object->GetClassID());
}

void Object::SetClassIDBits(Object* object, int32_t classID)
{
    object->m_Flags =
        (object->m_Flags & ((1u << kClassIDShift) - 1)) | (static_cast<uint32_t>(classID) << kClassIDShift);
}

Object* Object::AssignNewInstanceID(Object* object)
{
    Mutex::AutoLock lock(IDMapLock());
    object->m_InstanceID = DrawRuntimeInstanceIDLockHeld();
    SetClassIDBits(object);
    InsertIntoIDMap(object);
    return object;
}

void Object::RegisterInstanceID(Object* object)
{
    Mutex::AutoLock lock(IDMapLock());
    InsertIntoIDMap(object);
}

bool Object::RegisterInstanceIDLockHeld(Object* object)
{
    return RegisterInstanceIDLockHeld(object, object->GetClassID());
}

bool Object::RegisterInstanceIDLockHeld(Object* object, int32_t classID)
{
    SetClassIDBits(object, classID);
    return InsertIntoIDMap(object);
}

uint64_t Object::GetIDMapEraseCount()
{
    return g_IDMapErasures.load(std::memory_order_relaxed);
}

void Object::ReserveIDMapLockHeld(size_t count)
{
    if (g_IDMap == nullptr || count == 0)
        return;
    CheckIDMapWriter("insert");
    g_IDMap->resize(g_IDMap->size() + count);
}

InstanceID Object::AllocateRuntimeInstanceID()
{
    Mutex::AutoLock lock(IDMapLock());
    return DrawRuntimeInstanceIDLockHeld();
}

void Object::LockIDMap()
{
    IDMapLock().Lock();
}

void Object::UnlockIDMap()
{
    IDMapLock().Unlock();
}

void Object::BeginIDMapIntegration()
{
    ++t_IDMapIntegrationDepth;
}

void Object::EndIDMapIntegration()
{
    if (t_IDMapIntegrationDepth > 0)
        --t_IDMapIntegrationDepth;
}

Object* Object::Produce(int32_t classID, InstanceID instanceID, MemLabelId label, ObjectCreationMode mode)
{
    const ClassType* type = GetClassType(classID);
    if (type == nullptr || type->factory == nullptr)
        return nullptr;
    Object* object = type->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        SetClassIDBits(object);
        if (mode == kCreateObjectDefault)
            RegisterInstanceID(object);
        else if (mode == kCreateObjectDefaultNoLock)
            InsertIntoIDMap(object);
        // Objects from the loading thread wait for the persistent manager.
    }
    else if (mode == kCreateObjectDefaultNoLock)
    {
        object->m_InstanceID = DrawRuntimeInstanceIDLockHeld();
        SetClassIDBits(object);
        InsertIntoIDMap(object);
    }
    else
    {
        AssignNewInstanceID(object);
    }
    return object;
}

// --- Lookup ---------------------------------------------------------------

Object* Object::FindInIDMap(InstanceID id)
{
    InstanceIDToObjectMap* map = g_IDMap;
    if (map == nullptr || IsReservedMapKey(id))
        return nullptr;
    InstanceIDToObjectMap::const_iterator it = map->find(id);
    return it != map->end() ? it->second : nullptr;
}

Object* ReadObjectFromPersistentManager(InstanceID id)
{
    // A negative id that is not in the map is a runtime object that is gone.
    IPersistentManager* manager = GetPersistentManagerInterface();
    if (id <= 0 || manager == nullptr)
        return nullptr;
    return manager->LoadObject(id);
}

Object* Object::IDToPointer(InstanceID id)
{
    if (id == 0)
        return nullptr;
    if (Object* object = FindInIDMap(id))
        return object;
    return ReadObjectFromPersistentManager(id);
}

Object* Object::IDToPointerThreadSafe(InstanceID id, int32_t flags)
{
    if ((flags & 1) == 0)
        return IDToPointer(id);
    if (id == 0)
        return nullptr;
    {
        Mutex::AutoLock lock(IDMapLock());
        if (Object* object = FindInIDMap(id))
            return object;
    }
    // Asked outside the map lock: the persistent manager takes its own locks
    // first and the map lock inside them.
    IPersistentManager* manager = GetPersistentManagerInterface();
    if (id <= 0 || manager == nullptr)
        return nullptr;
    return manager->FindLoadedOnLoadingThread(id);
}

Object* Object::ResolveReadReference(InstanceID id, bool loadingThread)
{
    if (!loadingThread)
        return IDToPointer(id);
    IPersistentManager* manager = GetPersistentManagerInterface();
    if (id == 0 || manager == nullptr)
        return nullptr;
    return manager->FindOrCreateOnLoadingThread(id);
}

bool Object::IsObjectAvailable(InstanceID id)
{
    if (FindInIDMap(id) != nullptr)
        return true;
    IPersistentManager* manager = GetPersistentManagerInterface();
    if (id == 0 || manager == nullptr)
        return false;
    return manager->IsObjectAvailable(id);
}

void Object::ClearLoadedInstanceIDs(InstanceID* ids, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (ids[i] != 0 && FindInIDMap(ids[i]) != nullptr)
            ids[i] = 0;
}

void Object::FindObjectsOfType(int32_t classID, dynamic_array<Object*>& result, bool sorted)
{
    if (g_IDMap == nullptr)
        return;
    const size_t first = result.size();
    for (InstanceIDToObjectMap::const_iterator it = g_IDMap->begin(); it != g_IDMap->end(); ++it)
        if (it->second != nullptr && it->second->IsDerivedFrom(classID))
            result.push_back(it->second);
    if (sorted)
        std::sort(result.begin() + static_cast<ptrdiff_t>(first), result.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void Object::FindInstanceIDsOfType(int32_t classID, dynamic_array<InstanceID>& result, bool sorted)
{
    if (g_IDMap == nullptr)
        return;
    const size_t first = result.size();
    for (InstanceIDToObjectMap::const_iterator it = g_IDMap->begin(); it != g_IDMap->end(); ++it)
        if (it->second != nullptr && it->second->IsDerivedFrom(classID))
            result.push_back(it->first);
    if (sorted)
        std::sort(result.begin() + static_cast<ptrdiff_t>(first), result.end());
}

// --- Event callbacks ------------------------------------------------------

void Object::AddEventCallback(Object& object, ObjectEventCallbackFunction callback, void* userData)
{
    MemoryPool* pool = EventPool();
    ObjectEventCallbackNode* node = pool ? static_cast<ObjectEventCallbackNode*>(pool->Allocate()) : nullptr;
    if (node == nullptr)
    {
        LogMessage("An event callback could not be added: the event callback pool is not available.", 0, "", __LINE__,
                   kLogModeError, object.GetInstanceID());
        return;
    }
    node->userData = userData;
    node->callback = callback;
    node->next = object.m_EventCallbacks;
    object.m_EventCallbacks = node;
}

void Object::RemoveEventCallback(Object& object, ObjectEventCallbackFunction callback, void* userData)
{
    ObjectEventCallbackNode** link = &object.m_EventCallbacks;
    for (ObjectEventCallbackNode* node = *link; node != nullptr; node = *link)
    {
        if (node->callback == callback && node->userData == userData)
        {
            *link = node->next;
            EventPool()->Deallocate(node);
            return;
        }
        link = &node->next;
    }
}

bool Object::HasEventCallback(const Object& object, ObjectEventCallbackFunction callback, void* userData)
{
    for (const ObjectEventCallbackNode* node = object.m_EventCallbacks; node != nullptr; node = node->next)
        if (node->callback == callback && node->userData == userData)
            return true;
    return false;
}

void Object::InvokeEventCallbacks(Object& object, int32_t eventKind)
{
    ObjectEventCallbackNode* node = object.m_EventCallbacks;
    while (node != nullptr)
    {
        // Read first: the callback may remove its own node.
        ObjectEventCallbackNode* next = node->next;
        node->callback(node->userData, &object, eventKind);
        node = next;
    }
}

// --- Destruction ----------------------------------------------------------

void Object::UnregisterObjectLockHeld(Object* object)
{
    if (object->m_EventCallbacks != nullptr)
    {
        InvokeEventCallbacks(*object, kObjectEventWillDestroy);
        MemoryPool* pool = EventPool();
        ObjectEventCallbackNode* node = object->m_EventCallbacks;
        while (node != nullptr)
        {
            ObjectEventCallbackNode* next = node->next;
            pool->Deallocate(node);
            node = next;
        }
        object->m_EventCallbacks = nullptr;
    }
    EraseFromIDMap(object->m_InstanceID, object);
    object->CleanupBeforeDestroy();
    object->m_InstanceID = 0;
    if (object->m_ManagedWrapper != nullptr)
        object->SetManagedWrapper(nullptr);
}

void Object::DestroyLockHeld(Object* object)
{
    UnregisterObjectLockHeld(object);
    DeleteUnregisteredObject(object);
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        if (IPersistentManager* manager = GetPersistentManagerInterface())
            manager->MakeObjectUnpersistent(object->GetInstanceID(), kDestroyFromFile);
        object->SetIsPersistent(false);
    }
    Mutex::AutoLock lock(IDMapLock());
    Object::DestroyLockHeld(object);
}

void DestroyObjectByInstanceID(InstanceID id)
{
    if (id == 0)
        return;
    if (IPersistentManager* manager = GetPersistentManagerInterface())
        manager->MakeObjectUnpersistent(id, kDontDestroyFromFile);
    Mutex::AutoLock lock(IDMapLock());
    Object* object = Object::FindInIDMap(id);
    if (object == nullptr)
        return;
    object->SetIsPersistent(false);
    Object::DestroyLockHeld(object);
}

void Object::DeleteUnregisteredObject(Object* object)
{
    if (object == nullptr)
        return;
    const MemLabelId label = object->GetMemoryLabel();
    object->~Object();
    FreeWithLabel(object, label);
}

bool IsWorldPlaying()
{
    return true;
}

void SetDisableImmediateDestruction(bool disable)
{
    g_DisableImmediateDestruction = disable;
}

bool GetDisableImmediateDestruction()
{
    return g_DisableImmediateDestruction;
}
