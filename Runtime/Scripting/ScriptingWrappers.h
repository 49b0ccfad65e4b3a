#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstdint>

class Object;

// The one-to-one link between engine objects and their managed wrappers, and
// the operations scripts use to create, find and destroy engine objects.

// The object's wrapper, made on demand; null for null, for a script behaviour
// without a script instance, and for classes without a managed class.
ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* object);
// Under the instance-id map lock: the wrapper that ends up linked (the
// object's existing one, if any; the new one then stays unlinked).
ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* object);
// 0 for a null wrapper or one whose engine object is gone.
InstanceID GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper);
// 0 gives null; the object is loaded on demand.
ScriptingObjectPtr ScriptingWrapperForInstanceID(InstanceID id);
// A new object of the class bound to the engine object; no constructor runs.
ScriptingObjectPtr ScriptingObjectNewBound(ScriptingClassPtr klass, Object* object);
// The same, then the default constructor; its exception is logged against
// the engine object. Null when nothing could be made.
ScriptingObjectPtr ScriptingObjectNewBoundAndConstruct(ScriptingClassPtr klass, Object* object);

// The managed class of the class id, else of its nearest base that has one.
ScriptingClassPtr FindScriptingClassForClassID(int32_t classID);
ScriptingClassPtr GetScriptingClassForClassID(int32_t classID);
// The engine class id that objects of this managed class are, or -1.
int32_t GetClassIDFromScriptingClass(ScriptingClassPtr klass);
// A live object behind the handle slot, else a new one of the class whose
// first field points back at the slot.
ScriptingObjectPtr GetOrCreateHandleBoundObject(ScriptingGCHandle* slot, ScriptingClassPtr klass);

ScriptingMethodPtr FindScriptingMethodByName(ScriptingClassPtr klass, const char* name);
ScriptingMethodPtr FindScriptingMethodInLoadedAssemblies(const char* assemblyName, const char* nameSpace,
                                                         const char* className, const char* methodName);
ScriptingMethodPtr FindScriptingMethodInHierarchy(ScriptingClassPtr klass, const char* name, int32_t flags);
// The class's own methods, then each parent's, stopping before stopClass.
ScriptingMethodPtr FindScriptingMethodUpTo(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass);
ScriptingClassPtr SkipGenericClassesUpTo(ScriptingClassPtr klass, ScriptingClassPtr stopClass);

// Scriptable objects: script behaviours without a game object.
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool awake);
ScriptingObjectPtr CreateScriptableObjectByName(const char* className);
void InitScriptableObjectFromConstructor(ScriptingObjectPtr wrapper);

// Delay 0 or less disables the object's behaviours (a game object's, and its
// direct children's) at once; the destruction is queued either way.
void DestroyObjectFromScripting(InstanceID id, float delay);
void DestroyObjectFromScriptingImmediate(Object* object);

enum FindObjectsMode : int32_t
{
    kFindObjectsIncludingAssets = 0,
    kFindSceneObjects = 1,
    kFindAllObjectsIncludingHidden = 2,
};
// A managed array of the type's wrappers, or null with an error logged.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int32_t mode);

// At most four native threads are attached at once; null when the table is full.
ScriptingThreadPtr AttachCurrentThreadToScripting(ScriptingDomainPtr domain);
bool DetachCurrentThreadFromScripting();
constexpr int32_t kMaxAttachedScriptingThreads = 4;

// For its lifetime, a thread other than the main thread is attached to the
// runtime through the table above; the main thread is left as it is.
class ScriptingThreadAttachScope
{
public:
    explicit ScriptingThreadAttachScope(ScriptingDomainPtr domain);
    ~ScriptingThreadAttachScope();
    ScriptingThreadAttachScope(const ScriptingThreadAttachScope&) = delete;
    ScriptingThreadAttachScope& operator=(const ScriptingThreadAttachScope&) = delete;
    // False only when the table was full: the thread must not call scripts.
    bool IsAttached() const { return m_OnMainThread || m_Attached; }

private:
    bool m_OnMainThread;
    bool m_Attached = false;
};

void ScriptingThreadLocalSet(void* value);
void* ScriptingThreadLocalGet();
