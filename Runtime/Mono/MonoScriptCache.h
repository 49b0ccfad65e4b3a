#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class Object;
struct FieldCommandCache;

// Engine code calls scripts through a few well-known method names and the
// native messages. Each script class gets one shared record, built once, with
// a method handle per well-known name (by fixed slot) and per message (slot
// kScriptMethodMessageBase + message index); signatures are checked and
// reported once, when the record is built.

enum ScriptMethodSlot : int32_t
{
    kScriptMethodUpdate = 0,
    kScriptMethodLateUpdate = 1,
    kScriptMethodFixedUpdate = 2,
    kScriptMethodAwake = 3,
    kScriptMethodInternalAwake = 4,
    kScriptMethodStart = 5,
    kScriptMethodMain = 6,
    kScriptMethodRenderObject = 7,
    kScriptMethodOnEnable = 8,
    kScriptMethodOnDisable = 9,
    kScriptMethodOnDisableInternal = 10,
    kScriptMethodCoroutineStart = 11,
    kScriptMethodCoroutineMain = 12,
    kScriptMethodRenderImageFilter = 13,
    kScriptMethodDrawGizmos = 14,
    kScriptMethodOnGUI = 15,
    kScriptMethodValidateProperties = 16,
    kScriptMethodSerializeNetView = 17,
    kScriptMethodNetworkInstantiate = 18,
    kScriptMethodOnDestroy = 19,
    kScriptMethodAudioFilterRead = 20,
    kScriptMethodOnDidApplyAnimationProperties = 21,
    kScriptMethodFirstAnimationSlot = 22,
    kScriptMethodSlotCount = 29,
    kScriptMethodMessageBase = 29,
};

enum MonoScriptType : int32_t
{
    kScriptTypeMonoBehaviourDerived = 0,
    kScriptTypeScriptableObjectDerived = 1,
    kScriptTypeEditorScriptableObjectDerived = 2,
    kScriptTypeNotInitialized = -1,
    kScriptTypeClassNotDerived = -2,
    kScriptTypeClassDoesNotExist = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeNothing = -7,
};

bool IsValidScriptType(int32_t type);
std::string GetScriptTypeErrorMessage(int32_t type, const char* className);

// (method, class, context object) -> the method, or null to reject.
using ScriptMethodChecker = ScriptingMethodPtr (*)(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                                   Object* context);
// Fills one table slot; slots registered after a record was built stay empty in it.
void RegisterScriptMethod(int32_t slot, ScriptMethodChecker checker, const char* name);
const char* GetScriptMethodName(int32_t slot);
// Receives the names of a class's remote-procedure methods.
using RPCMethodRegistrationCallback = void (*)(const char* methodName);
void SetRPCMethodRegistrationCallback(RPCMethodRegistrationCallback callback);

// The signature check of the checkers: exactly count parameters, each
// accepting the expected type (System.Object accepts all). Errors are logged
// against the context object.
ScriptingMethodPtr CheckScriptMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                               const ScriptingClassPtr* expected, int32_t count, Object* context);

// The shared record of one script class: its kind, its method handles and
// the script-field serialization's command cache.
struct MonoScriptCache
{
    explicit MonoScriptCache(ScriptingClassPtr scriptClass) : klass(scriptClass), classKey(scriptClass) {}
    // Frees the published command cache with the record.
    ~MonoScriptCache();
    MonoScriptCache(const MonoScriptCache&) = delete;
    MonoScriptCache& operator=(const MonoScriptCache&) = delete;

    std::atomic<int32_t> refCount{1};
    ScriptingClassPtr klass = nullptr;
    ScriptingClassPtr classKey = nullptr;
    // kScriptMethodSlotCount table slots, then one per message; null when empty.
    std::vector<ScriptingMethodPtr> methods;
    int32_t scriptType = kScriptTypeNotInitialized;
    bool isStateMachineBehaviour = false;
    bool sharedBetweenAnimators = false;
    // Built on first use and published once; the lists are never changed after.
    std::atomic<FieldCommandCache*> fieldCommands{nullptr};

    // Adds a reference, then enters the record into the registry unless the
    // class already has one there.
    void Retain();
    // Drops a reference; the registry lets go of a record nothing else holds.
    // The record is freed with its last reference.
    void Release();

    ScriptingMethodPtr GetMethod(int32_t slot) const
    {
        return static_cast<size_t>(slot) < methods.size() ? methods[static_cast<size_t>(slot)] : nullptr;
    }
};

// The registered record of the class, or a newly built one; adds no
// reference. Errors carry the context object's instance id.
MonoScriptCache* AcquireMonoScriptCache(ScriptingClassPtr klass, Object* context);
// Acquire and Retain under the registry lock, so a concurrent last Release
// cannot free the record in between.
MonoScriptCache* AcquireAndRetainMonoScriptCache(ScriptingClassPtr klass, Object* context);
MonoScriptCache* BuildMonoScriptCache(ScriptingClassPtr klass, Object* context);

// ---- Lazy method cache: arbitrary instance methods by class and name ----
// Misses are cached too; main thread only.
ScriptingMethodPtr GetLazyScriptingMethod(ScriptingClassPtr klass, const char* name);
void ClearLazyScriptingMethodCache();
size_t GetLazyScriptingMethodCacheBuckets();

extern const char* const kOnLevelWasLoadedDeprecation;
