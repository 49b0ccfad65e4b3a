#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

// Base-library classes and enumerator methods, looked up once per load of the
// assemblies.
struct CommonScriptingClasses
{
    ScriptingImagePtr engineImage = nullptr;
    ScriptingClassPtr iEnumerator = nullptr;
    ScriptingClassPtr systemObject = nullptr;
    ScriptingClassPtr systemString = nullptr;
    ScriptingClassPtr int_32 = nullptr;
    ScriptingClassPtr floatSingle = nullptr;
    ScriptingClassPtr floatDouble = nullptr;
    ScriptingClassPtr byte = nullptr;
    ScriptingClassPtr charType = nullptr;
    ScriptingClassPtr intPtr = nullptr;
    ScriptingClassPtr uInt16 = nullptr;
    ScriptingClassPtr uInt32 = nullptr;
    ScriptingClassPtr int_16 = nullptr;
    ScriptingClassPtr int_64 = nullptr;
    ScriptingClassPtr boolean = nullptr;
    ScriptingClassPtr multicastDelegate = nullptr;
    ScriptingClassPtr hashtable = nullptr;
    ScriptingClassPtr arrayList = nullptr;
    ScriptingClassPtr iList = nullptr;
    ScriptingClassPtr iDictionary = nullptr;
    ScriptingClassPtr dateTime = nullptr;
    ScriptingMethodPtr IEnumerator_MoveNext = nullptr;
    ScriptingMethodPtr IEnumerator_Current = nullptr;
    ScriptingMethodPtr IDisposable_Dispose = nullptr;
    ScriptingClassPtr enumClass = nullptr;
    ScriptingClassPtr floatSingleArray = nullptr;
};

struct MonoScriptCache;

// Message-parameter type ids of the object model that enter the reverse map.
constexpr int32_t kScriptingInt32ParameterID = 100000;
constexpr int32_t kScriptingBooleanParameterID = 100001;
constexpr int32_t kScriptingSingleParameterID = 100002;
constexpr int32_t kScriptingCollisionParameterID = 100004;
constexpr int32_t kScriptingCollision2DParameterID = 100007;

// The base of MonoManager: common classes, the class-id maps in both
// directions and the search order of the loaded assemblies. Built on the main
// thread when the assemblies load; read-only afterwards.
class ScriptingManager : public GlobalGameManager
{
public:
    ScriptingManager(MemLabelId label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    // Runs the class-cache rebuild list, then fills the common classes.
    void SetupCommonClasses();
    virtual void RebuildClassIDMaps();

    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }
    // No range check: ids come from registered classes.
    ScriptingClassPtr ClassIDToScriptingClass(int32_t classID) const { return m_ClassIDToClass[classID]; }
    int32_t ClassIDMapSize() const { return static_cast<int32_t>(m_ClassIDToClass.size()); }
    // -1 when the class is in no map.
    int32_t ScriptingClassToClassID(ScriptingClassPtr klass) const;
    const std::vector<std::pair<ScriptingClassPtr, int32_t>>& GetReverseClassMap() const { return m_ClassToClassID; }
    // A new object of the class; null for a null class.
    ScriptingObjectPtr CreateInstance(ScriptingClassPtr klass);

    // The base class library first, then the assembly images in list order
    // (null ones skipped); the first image that has the class wins.
    ScriptingClassPtr FindClass(const char* nameSpace, const char* name) const;
    // Null for an index past the list.
    ScriptingImagePtr GetAssemblyImage(size_t index) const;
    // -1 for an image that is not in the list.
    int32_t GetAssemblyIndexFromImage(ScriptingImagePtr image) const;
    size_t GetAssemblyImageCount() const { return m_AssemblyImages.size(); }

    // The shared per-class script method caches. The loading thread reaches
    // them (and the script set) too, so both are guarded by
    // GetScriptRegistryMutex().
    MonoScriptCache* FindScriptCache(ScriptingClassPtr klass) const;
    // Enters the cache under its class unless the class has one already.
    void RegisterScriptCache(MonoScriptCache* cache);
    // Drops the registry's entry (and its reference) once the registered
    // cache of the class is held by nothing else.
    void ReleaseScriptCache(ScriptingClassPtr klass, const MonoScriptCache* releasing);
    size_t GetScriptCacheCount() const;

protected:
    std::set<InstanceID> m_Scripts;
    std::map<ScriptingClassPtr, MonoScriptCache*> m_ScriptCaches;
    CommonScriptingClasses m_CommonClasses;
    std::vector<ScriptingClassPtr> m_ClassIDToClass;
    std::vector<std::pair<ScriptingClassPtr, int32_t>> m_ClassToClassID;
    // One per assembly name of the owner; null where an assembly could not be opened.
    std::vector<ScriptingImagePtr> m_AssemblyImages;
};

ScriptingManager& GetScriptingManager();
// Guards the script set and the script-cache registry; recursive.
Mutex& GetScriptRegistryMutex();
ScriptingManager* GetScriptingManagerPtr();

// A name with '/' is a nested-class path ("Outer/Inner").
ScriptingClassPtr FindScriptingClass(const char* assemblyName, const char* nameSpace, const char* name);
// Logs "Unable to find type [%s]%s.%s" when missing.
ScriptingClassPtr FindScriptingClassOrReport(const char* assemblyName, const char* nameSpace, const char* name);
// Any argument count.
ScriptingMethodPtr FindScriptingMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                       const char* methodName);
// Logs "Unable to find method %s in [%s]%s.%s" when missing.
ScriptingMethodPtr FindScriptingMethodOrReport(const char* assemblyName, const char* nameSpace, const char* className,
                                               const char* methodName);
// The class of that name in KavelEngine, KavelEngine.Audio,
// KavelEngine.Experimental.Director or KavelEngine.VR, in this order.
ScriptingClassPtr FindEngineScriptingClassByName(const char* name);

using ScriptingClassCacheCallback = void (*)();
// Modules that keep handles of their own refresh them from the rebuild list;
// 64 places per list.
void RegisterScriptingClassCacheCallbacks(ScriptingClassCacheCallback rebuild, ScriptingClassCacheCallback clear);
void RunScriptingClassCacheRebuildCallbacks();
