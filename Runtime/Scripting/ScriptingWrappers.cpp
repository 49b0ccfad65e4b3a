/*
 * Links engine objects with their script-side wrappers and carries out the operations scripts ask
 * for on them: creating, finding and destroying. GetOrCreateScriptingWrapper picks a script class
 * from the engine class id, allocates an object and lets BindScriptingWrapper set the pointers in
 * both directions under the id-map lock. ScriptableObjects take another path, in which a
 * MonoBehaviour is produced, given its script class and then awakened. The rest looks up classes
 * and methods along hierarchies and counts how often each thread has attached to the runtime, so
 * attach and detach calls must come in pairs.
 */
#include "Runtime/Scripting/ScriptingWrappers.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <pthread.h>

#include <cstring>
#include <vector>

namespace
{
const char kScriptableObjectName[] = "ScriptableObject";
constexpr uint32_t kWrapperHideFlagDontSave = 4;

void DisableBehavioursOf(GameObject& gameObject)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (component.IsDerivedFrom(Behaviour::kClassID))
            static_cast<Behaviour&>(component).SetEnabled(false);
    }
}

// The filters tighten with the mode. The widest mode keeps everything, the others drop objects
// with the flag bit 4 set (hide flags 5 are dropped, 3 are kept), and the scene mode also demands
// a non-persistent object that is active in the hierarchy.
bool KeepFoundObject(Object& object, int32_t mode)
{
    if (mode == kFindAllObjectsIncludingHidden)
        return true;
    if ((object.GetHideFlags() & kWrapperHideFlagDontSave) != 0)
        return false;
    if (mode != kFindSceneObjects)
        return true;
    if (object.IsPersistent())
        return false;
    if (object.IsDerivedFrom(GameObject::kClassID))
        return static_cast<GameObject&>(object).IsActiveInHierarchy();
    if (!object.IsDerivedFrom(Component::kClassID))
        return true;
    // A script of this type counts as a component but need not have a game object. It has to be
    // accepted before the check below, which rejects a component without one.
    if (object.GetClassIDFromFlags() == MonoBehaviour::kClassID &&
        static_cast<MonoBehaviour&>(object).GetScriptType() == kScriptTypeScriptableObjectDerived)
        return true;
    GameObject* gameObject = static_cast<Component&>(object).GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// The engine side of a ScriptableObject is a MonoBehaviour. It is unfinished on return: the
// callers set its script class and then run ResetAndAwakeNewObject.
MonoBehaviour* NewScriptableObjectBehaviour()
{
    Object* object = Object::Produce(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    return static_cast<MonoBehaviour*>(object);
}

// One place in the attach table. The other fields have meaning while used is true; count is the
// number of attach calls not yet matched by a detach.
struct AttachedScriptingThread
{
    ThreadId thread;
    bool used;
    ScriptingThreadPtr record;
    int32_t count;
};

struct AttachedScriptingThreadTable
{
    Mutex mutex;
    AttachedScriptingThread entries[kMaxAttachedScriptingThreads] = {};
};

AttachedScriptingThreadTable& AttachedThreads()
{
    static AttachedScriptingThreadTable table;
    return table;
}

// Holds the key for one pointer per thread. No destructor function is given to the key, so a value
// still set when its thread exits is not freed by pthread; its owner has to see to that.
struct ScriptingThreadLocalKey
{
    ScriptingThreadLocalKey() { pthread_key_create(&key, nullptr); }
    ~ScriptingThreadLocalKey() { pthread_key_delete(key); }
    pthread_key_t key;
};
ScriptingThreadLocalKey g_ScriptingThreadLocal;
} // namespace

// Two threads may each have allocated a wrapper for the same object. The first to get the lock
// links its own; the second finds that link and gets the first wrapper back, while its own stays
// unlinked. Callers must therefore go on with the returned wrapper, not the one they passed in.
ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* object)
{
    Object::LockIDMap();
    ScriptingObjectPtr linked = object->GetManagedWrapper();
    if (linked == nullptr)
    {
        ScriptingObjectSetCachedPtr(wrapper, object);
        object->SetManagedWrapper(wrapper);
        linked = wrapper;
    }
    Object::UnlockIDMap();
    return linked;
}

ScriptingObjectPtr ScriptingObjectNewBound(ScriptingClassPtr klass, Object* object)
{
    ScriptingObjectPtr wrapper = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (wrapper == nullptr)
        return nullptr;
    return BindScriptingWrapper(wrapper, object);
}

// The link is made before the constructor runs, so InitScriptableObjectFromConstructor and other
// code reached from it find the engine object. An exception is logged against the object, and the
// wrapper is returned all the same.
ScriptingObjectPtr ScriptingObjectNewBoundAndConstruct(ScriptingClassPtr klass, Object* object)
{
    ScriptingObjectPtr wrapper = ScriptingObjectNewBound(klass, object);
    if (wrapper == nullptr)
        return nullptr;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectRunConstructorCatch(wrapper, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, object->GetInstanceID(), nullptr);
    return wrapper;
}

ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    Object::LockIDMap();
    ScriptingObjectPtr existing = object->GetManagedWrapper();
    Object::UnlockIDMap();
    if (existing != nullptr)
        return existing;
    const int32_t classID = object->GetClassIDFromFlags();
    // The class id cannot tell which script class a MonoBehaviour has, so one without a wrapper
    // gives null here instead of a plain MonoBehaviour wrapper.
    if (classID == MonoBehaviour::kClassID)
        return nullptr;
    return ScriptingObjectNewBound(FindScriptingClassForClassID(classID), object);
}

InstanceID GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return 0;
    Object* object = ScriptingObjectGetCachedPtr(wrapper);
    return object != nullptr ? object->GetInstanceID() : 0;
}

ScriptingObjectPtr ScriptingWrapperForInstanceID(InstanceID id)
{
    if (id == 0)
        return nullptr;
    return GetOrCreateScriptingWrapper(Object::IDToPointer(id));
}

// Adds the range check that ClassIDToScriptingClass leaves out, and gives null while there is no
// manager.
ScriptingClassPtr GetScriptingClassForClassID(int32_t classID)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || classID < 0 || classID >= manager->ClassIDMapSize())
        return nullptr;
    return manager->ClassIDToScriptingClass(classID);
}

// Climbs the base classes until one has a script class. An id without a registered type gives
// null, and so does a climb that reaches Object: its class is returned when Object itself was
// asked for or an entry in the map already leads to it.
ScriptingClassPtr FindScriptingClassForClassID(int32_t classID)
{
    for (int32_t id = classID;;)
    {
        if (ScriptingClassPtr klass = GetScriptingClassForClassID(id))
            return klass;
        if (Object::GetClassType(id) == nullptr)
            return nullptr;
        id = Object::GetBaseClassID(id);
        if (id <= Object::kClassID)
            return nullptr;
    }
}

int32_t GetClassIDFromScriptingClass(ScriptingClassPtr klass)
{
    const ScriptingClassTable& table = GetScriptingClassTable();
    if (klass == nullptr || table.klass_Object == nullptr)
        return -1;
    // Settled once for the class asked about and compared at each step of the walk. A script class
    // named Transform would match the engine's Transform by name, but that id is not derived from
    // MonoBehaviour, so the walk goes on to the parent until it reaches MonoBehaviour.
    const bool isScript = (table.klass_MonoBehaviour != nullptr &&
                           ScriptingClassIsSubclassOf(klass, table.klass_MonoBehaviour)) ||
                          (table.klass_ScriptableObject != nullptr &&
                           ScriptingClassIsSubclassOf(klass, table.klass_ScriptableObject));
    for (ScriptingClassPtr k = klass; k != nullptr && ScriptingClassIsSubclassOf(k, table.klass_Object);
         k = ScriptingClassGetParent(k))
    {
        const char* name = ScriptingClassGetName(k);
        // ScriptableObject shares the engine class of MonoBehaviour, so its name is replaced for
        // the id lookup. The namespace test keeps a user class of the same name from being
        // replaced too.
        if (std::strcmp(name, kScriptableObjectName) == 0 &&
            std::strcmp(ScriptingClassGetNamespace(k), "KavelEngine") == 0)
            name = "MonoBehaviour";
        const int32_t classID = Object::StringToClassID(name);
        if (classID >= 0 && Object::IsDerivedFromClassID(classID, MonoBehaviour::kClassID) == isScript)
            return classID;
    }
    return -1;
}

// Returns the object behind the handle while it is alive. If it has been collected, the old handle
// is freed and the slot cleared first, so a failed allocation leaves the slot at 0 and not with a
// freed handle.
ScriptingObjectPtr GetOrCreateHandleBoundObject(ScriptingGCHandle* slot, ScriptingClassPtr klass)
{
    if (*slot != 0)
    {
        if (ScriptingObjectPtr target = ScriptingGCHandleGetTarget(*slot))
            return target;
        ScriptingGCHandleFree(*slot);
        *slot = 0;
    }
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    *slot = ScriptingGCHandleNew(object);
    // Copies the address of the slot, not the handle in it, into the first field after the object
    // header. The slot must therefore stay at the same address for as long as the object may use
    // it.
    std::memcpy(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize, &slot, sizeof(slot));
    return object;
}

ScriptingMethodPtr FindScriptingMethodByName(ScriptingClassPtr klass, const char* name)
{
    return klass != nullptr ? ScriptingClassGetMethodByName(klass, name, -1, 0) : nullptr;
}

ScriptingMethodPtr FindScriptingMethodInLoadedAssemblies(const char* assemblyName, const char* nameSpace,
                                                         const char* className, const char* methodName)
{
    return FindScriptingMethodByName(FindScriptingClassInLoadedAssemblies(assemblyName, nameSpace, className),
                                     methodName);
}

ScriptingMethodPtr FindScriptingMethodInHierarchy(ScriptingClassPtr klass, const char* name, int32_t flags)
{
    // The access layer walks the parents itself unless told not to.
    return klass != nullptr ? ScriptingClassGetMethodByName(klass, name, -1, flags) : nullptr;
}

// Each class is searched without its bases, so a method declared in stopClass or above is not
// found. With Derived, Base and stopClass in a chain, Derived and Base are searched. If stopClass
// is not among the parents, the walk goes up to the root.
ScriptingMethodPtr FindScriptingMethodUpTo(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (ScriptingClassPtr k = klass; k != nullptr && k != stopClass; k = ScriptingClassGetParent(k))
        if (ScriptingMethodPtr method = ScriptingClassGetMethodByName(k, name, -1, kScriptingMethodNoBaseSearch))
            return method;
    return nullptr;
}

ScriptingClassPtr SkipGenericClassesUpTo(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    while (klass != nullptr && klass != stopClass && ScriptingClassIsGeneric(klass))
        klass = ScriptingClassGetParent(klass);
    return klass;
}

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool awake)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = NewScriptableObjectBehaviour();
    // The class has to be set before the object is awakened. Null stands for no existing wrapper,
    // unlike in InitScriptableObjectFromConstructor, which passes the one under construction.
    behaviour->SetScriptClass(klass, nullptr);
    ResetAndAwakeNewObject(*behaviour, awake);
    return behaviour->GetManagedWrapper();
}

ScriptingObjectPtr CreateScriptableObjectByName(const char* className)
{
    MonoScript* script = FindScriptByClassName(className);
    if (script == nullptr)
    {
        LogMessage(FormatString("Instance of %s couldn't be created because there is no script with that name.",
                                className)
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    if (script->GetScriptType() != kScriptTypeScriptableObjectDerived)
    {
        LogMessage(FormatString("Instance of %s couldn't be created. The the script class needs to derive from "
                                "ScriptableObject.",
                                className)
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    // A script of the right type can still lack a class, so this is tested separately and logged
    // with its own message.
    if (script->GetClass() == nullptr)
    {
        LogMessage(
            FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!", className)
                .c_str(),
            0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    MonoBehaviour* behaviour = NewScriptableObjectBehaviour();
    behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
    ResetAndAwakeNewObject(*behaviour, true);
    return behaviour->GetManagedWrapper();
}

// Handles a ScriptableObject made with new. A wrapper that is already linked comes from the
// regular path and is left alone. Otherwise a warning is logged, but the engine object is still
// created around this wrapper. The dot in the message is left out for an empty namespace.
void InitScriptableObjectFromConstructor(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr || ScriptingObjectGetCachedPtr(wrapper) != nullptr)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(wrapper);
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    const char* name = ScriptingClassGetName(klass);
    LogMessage(FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of "
                            "new %s.",
                            nameSpace, nameSpace[0] != '\0' ? "." : "", name, name)
                   .c_str(),
               0, __FILE__, __LINE__, kLogModeWarningWithLocation);
    MonoBehaviour* behaviour = NewScriptableObjectBehaviour();
    behaviour->SetScriptClass(klass, wrapper);
    ResetAndAwakeNewObject(*behaviour, true);
}

void DestroyObjectFromScripting(InstanceID id, float delay)
{
    Object* object = Object::IDToPointer(id);
    if (object == nullptr)
        return;
    // DestroyObjectDelayed carries out the destruction, so without a delay behaviours are switched
    // off here at once. For a game object this covers its own components and those of its direct
    // children, one level down.
    if (delay <= 0.0f)
    {
        if (object->IsDerivedFrom(Behaviour::kClassID))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->IsDerivedFrom(GameObject::kClassID))
        {
            GameObject& gameObject = *static_cast<GameObject*>(object);
            DisableBehavioursOf(gameObject);
            if (Transform* transform = gameObject.QueryTransform())
                for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
                    DisableBehavioursOf(transform->GetChild(i).GetGameObject());
        }
    }
    DestroyObjectDelayed(id, delay);
}

void DestroyObjectFromScriptingImmediate(Object* object)
{
    // Assets are not scripts' to destroy this way.
    if (object != nullptr && object->IsPersistent())
    {
        LogMessage("Destroying assets is not permitted to avoid data loss.", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    DestroyObjectImmediate(object, false);
}

ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int32_t mode)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    if (klass == nullptr)
    {
        LogMessage("FindAllObjectsOfType: Invalid Type", 0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    const int32_t classID = GetClassIDFromScriptingClass(klass);
    if (classID < 0 || Object::GetClassType(classID) == nullptr)
    {
        LogMessage(FormatString("FindAllObjectsOfType: The type has to be derived from KavelEngine.Object. Type is %s.",
                                ScriptingClassGetName(klass))
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    dynamic_array<Object*> objects(kMemTempAlloc);
    // The engine search is coarser than the request: for a script class the id is that of
    // MonoBehaviour, so other scripts turn up as well. The subclass test on the wrapper narrows
    // them to the requested class, and objects without a wrapper are skipped.
    Object::FindObjectsOfType(classID, objects, true);
    std::vector<ScriptingObjectPtr> wrappers;
    wrappers.reserve(objects.size());
    for (Object* object : objects)
    {
        if (!KeepFoundObject(*object, mode))
            continue;
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(object);
        if (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
            wrappers.push_back(wrapper);
    }
    // Sized after filtering, so the array has one place for each wrapper kept.
    ScriptingArrayPtr array =
        ScriptingArrayNew(klass, static_cast<int32_t>(sizeof(void*)), static_cast<intptr_t>(wrappers.size()));
    for (size_t i = 0; i < wrappers.size(); ++i)
        ScriptingArraySetElement(array, i, wrappers[i]);
    return array;
}

// Nested calls on one thread raise the count and return the same record; the runtime is entered on
// the first. Returns null when all places belong to other threads.
ScriptingThreadPtr AttachCurrentThreadToScripting(ScriptingDomainPtr domain)
{
    AttachedScriptingThreadTable& table = AttachedThreads();
    Mutex::AutoLock lock(table.mutex);
    const ThreadId self = GetCurrentThreadID();
    AttachedScriptingThread* free = nullptr;
    for (AttachedScriptingThread& entry : table.entries)
    {
        if (entry.used && pthread_equal(entry.thread, self))
        {
            ++entry.count;
            return entry.record;
        }
        // Remembers the free place but goes on searching, because this thread's own entry may come
        // later in the table.
        if (!entry.used && free == nullptr)
            free = &entry;
    }
    if (free == nullptr)
        return nullptr;
    free->thread = self;
    free->used = true;
    free->record = ScriptingThreadAttach(domain);
    free->count = 1;
    return free->record;
}

bool DetachCurrentThreadFromScripting()
{
    AttachedScriptingThreadTable& table = AttachedThreads();
    Mutex::AutoLock lock(table.mutex);
    const ThreadId self = GetCurrentThreadID();
    for (AttachedScriptingThread& entry : table.entries)
    {
        if (!entry.used || !pthread_equal(entry.thread, self))
            continue;
        // After two attach calls the first detach lowers the count to 1 and the thread stays
        // attached; the second reaches 0, detaches it and clears the place for reuse.
        if (--entry.count == 0)
        {
            ScriptingThreadDetach(entry.record);
            entry = AttachedScriptingThread{};
        }
        return true;
    }
    return false;
}

ScriptingThreadAttachScope::ScriptingThreadAttachScope(ScriptingDomainPtr domain) : m_OnMainThread(IsMainThread())
{
    // The main thread is left as it is, and the destructor detaches just what this scope managed
    // to attach.
    if (!m_OnMainThread)
        m_Attached = AttachCurrentThreadToScripting(domain) != nullptr;
}

ScriptingThreadAttachScope::~ScriptingThreadAttachScope()
{
    if (m_Attached)
        DetachCurrentThreadFromScripting();
}

void ScriptingThreadLocalSet(void* value)
{
    pthread_setspecific(g_ScriptingThreadLocal.key, value);
}

void* ScriptingThreadLocalGet()
{
    return pthread_getspecific(g_ScriptingThreadLocal.key);
}
