/*
 * Resolves script classes and methods by name and keeps the results in a global class table, a set
 * of common base-library handles and the maps between engine class ids and script classes.
 * SetupCommonClasses runs the rebuild list and refills the common classes; RebuildClassIDMaps
 * reads them and the class table, so it has to run second. The free lookup functions share one
 * path through FindScriptingClass, and the reporting variants add an error log. The manager also
 * holds the registry of per-class script caches, guarded by a mutex.
 */
#include "Runtime/Scripting/ScriptingManager.h"

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace
{
const char kBaseLibrary[] = "mscorlib.dll";
const char kEngineAssembly[] = "KavelEngine.dll";

// Constructed on first use, so a module can register from its own static initializer whatever the
// order in which files are initialized.
CallbackArray<>& RebuildCallbacks()
{
    static CallbackArray<> callbacks;
    return callbacks;
}
CallbackArray<>& ClearCallbacks()
{
    static CallbackArray<> callbacks;
    return callbacks;
}

// The format must take three strings when d is null and four otherwise. Text past 1023 characters
// is cut off to leave room for the terminator.
std::string Format(const char* format, const char* a, const char* b, const char* c, const char* d = nullptr)
{
    char buffer[1024];
    if (d == nullptr)
        std::snprintf(buffer, sizeof(buffer), format, a, b, c);
    else
        std::snprintf(buffer, sizeof(buffer), format, a, b, c, d);
    return buffer;
}

std::atomic<ScriptingClassTable*> g_ClassTable{nullptr};

// Fills a new table completely before swapping it in, so readers see a finished one. The old table
// is deleted, so a reference from GetScriptingClassTable must not be kept across a rebuild.
void BuildScriptingClassTable()
{
    auto* table = new ScriptingClassTable();
// The included entries expand through these macros into one lookup per field. A missing optional
// class leaves null silently; a missing required class or method leaves null and logs an error.
#define KAVEL_TABLE_OPTIONAL_CLASS(field, nameSpace, name)                                                             \
    table->field = FindScriptingClass(kEngineAssembly, nameSpace, name);
#define KAVEL_TABLE_CLASS(field, nameSpace, name)                                                                      \
    table->field = FindScriptingClassOrReport(kEngineAssembly, nameSpace, name);
#define KAVEL_TABLE_METHOD(field, nameSpace, name, method)                                                             \
    table->field = FindScriptingMethodOrReport(kEngineAssembly, nameSpace, name, method);
#include "Runtime/Scripting/ScriptingClassTableEntries.h"
#undef KAVEL_TABLE_OPTIONAL_CLASS
#undef KAVEL_TABLE_CLASS
#undef KAVEL_TABLE_METHOD
    delete g_ClassTable.exchange(table, std::memory_order_acq_rel);
}

void ClearScriptingClassTable()
{
    delete g_ClassTable.exchange(nullptr, std::memory_order_acq_rel);
}
} // namespace

// Builds the table on first use and then joins the callback lists, so later rebuild runs refresh
// it.
const ScriptingClassTable& GetScriptingClassTable()
{
    if (ScriptingClassTable* table = g_ClassTable.load(std::memory_order_acquire))
        return *table;
    BuildScriptingClassTable();
    RegisterScriptingClassCacheCallbacks(&BuildScriptingClassTable, &ClearScriptingClassTable);
    return *g_ClassTable.load(std::memory_order_acquire);
}

void RegisterScriptingClassCacheCallbacks(ScriptingClassCacheCallback rebuild, ScriptingClassCacheCallback clear)
{
    if (rebuild != nullptr)
        RebuildCallbacks().Register(rebuild);
    if (clear != nullptr)
        ClearCallbacks().Register(clear);
}

void RunScriptingClassCacheRebuildCallbacks()
{
    RebuildCallbacks().Invoke();
}

ScriptingClassPtr FindScriptingClass(const char* assemblyName, const char* nameSpace, const char* name)
{
    const char* slash = std::strchr(name, '/');
    if (slash == nullptr)
        return FindScriptingClassInLoadedAssemblies(assemblyName, nameSpace, name);

    // For "Outer/Inner", end is 5 and the first lookup takes "Outer" with the namespace. The loop
    // then sets start to 6, finds no further slash and searches "Inner" among the nested types. A
    // segment without a match sets current to null and ends the lookup.
    const std::string path(name);
    size_t start = 0;
    size_t end = path.find('/');
    ScriptingClassPtr current =
        FindScriptingClassInLoadedAssemblies(assemblyName, nameSpace, path.substr(0, end).c_str());
    std::vector<ScriptingClassPtr> nested;
    while (current != nullptr && end != std::string::npos)
    {
        start = end + 1;
        end = path.find('/', start);
        const std::string segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        nested.clear();
        ScriptingClassGetNestedTypes(current, nested);
        ScriptingClassPtr found = nullptr;
        for (ScriptingClassPtr candidate : nested)
        {
            if (segment == ScriptingClassGetName(candidate))
            {
                found = candidate;
                break;
            }
        }
        current = found;
    }
    return current;
}

ScriptingClassPtr FindScriptingClassOrReport(const char* assemblyName, const char* nameSpace, const char* name)
{
    ScriptingClassPtr klass = FindScriptingClass(assemblyName, nameSpace, name);
    if (klass == nullptr)
        LogMessage(Format("Unable to find type [%s]%s.%s", assemblyName, nameSpace, name).c_str(), 0, "", 0,
                   kLogModeError);
    return klass;
}

ScriptingMethodPtr FindScriptingMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                       const char* methodName)
{
    ScriptingClassPtr klass = FindScriptingClass(assemblyName, nameSpace, className);
    if (klass == nullptr)
        return nullptr;
    // -1 accepts any parameter count, and flags of 0 leave the search through the parent classes
    // on, so an inherited method is found too.
    return ScriptingClassGetMethodByName(klass, methodName, -1, 0);
}

ScriptingMethodPtr FindScriptingMethodOrReport(const char* assemblyName, const char* nameSpace, const char* className,
                                               const char* methodName)
{
    ScriptingMethodPtr method = FindScriptingMethod(assemblyName, nameSpace, className, methodName);
    if (method == nullptr)
        LogMessage(
            Format("Unable to find method %s in [%s]%s.%s", methodName, assemblyName, nameSpace, className).c_str(), 0,
            "", 0, kLogModeError);
    return method;
}

// The first namespace with a match wins. Misses are not logged, because RebuildClassIDMaps also
// probes names of engine classes that may have no script class.
ScriptingClassPtr FindEngineScriptingClassByName(const char* name)
{
    static const char* const kNamespaces[] = {"KavelEngine", "KavelEngine.Audio", "KavelEngine.Experimental.Director",
                                              "KavelEngine.VR"};
    for (const char* nameSpace : kNamespaces)
        if (ScriptingClassPtr klass = FindScriptingClass(kEngineAssembly, nameSpace, name))
            return klass;
    return nullptr;
}

ScriptingManager::ScriptingManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    SetManagerInContext(ManagerContext::kMonoManager, this);
}

ScriptingManager::~ScriptingManager()
{
    // The registry's own references; users that outlive the manager keep theirs.
    std::map<ScriptingClassPtr, MonoScriptCache*> caches;
    {
        // The map is emptied under the lock and the references are dropped afterwards, which keeps
        // the Release calls outside the locked region.
        Mutex::AutoLock lock(GetScriptRegistryMutex());
        caches.swap(m_ScriptCaches);
    }
    for (auto& entry : caches)
        entry.second->Release();
    // If another manager has taken the slot in the meantime, its registration must stay.
    if (GetManagerPtrFromContext(ManagerContext::kMonoManager) == this)
        SetManagerInContext(ManagerContext::kMonoManager, nullptr);
}

void ScriptingManager::SetupCommonClasses()
{
    // Comes first so that the class table read below belongs to the current assemblies. On the
    // first run the table may not have joined the list yet; GetScriptingClassTable then builds it
    // on the spot.
    RunScriptingClassCacheRebuildCallbacks();

    CommonScriptingClasses& c = m_CommonClasses;
    ScriptingClassPtr engineObject = GetScriptingClassTable().klass_Object;
    c.engineImage = engineObject != nullptr ? ScriptingClassGetImage(engineObject) : nullptr;
    auto find = [](const char* nameSpace, const char* name)
    { return FindScriptingClassOrReport(kBaseLibrary, nameSpace, name); };
    c.iEnumerator = find("System.Collections", "IEnumerator");
    c.systemObject = find("System", "Object");
    c.systemString = find("System", "String");
    c.int_32 = find("System", "Int32");
    c.floatSingle = find("System", "Single");
    c.floatDouble = find("System", "Double");
    c.byte = find("System", "Byte");
    c.charType = find("System", "Char");
    c.intPtr = find("System", "IntPtr");
    c.uInt16 = find("System", "UInt16");
    c.uInt32 = find("System", "UInt32");
    c.int_16 = find("System", "Int16");
    c.int_64 = find("System", "Int64");
    c.boolean = find("System", "Boolean");
    c.multicastDelegate = find("System", "MulticastDelegate");
    c.hashtable = find("System.Collections", "Hashtable");
    c.arrayList = find("System.Collections", "ArrayList");
    c.iList = find("System.Collections", "IList");
    c.iDictionary = find("System.Collections", "IDictionary");
    c.dateTime = find("System", "DateTime");
    c.IEnumerator_MoveNext = FindScriptingMethodOrReport(kBaseLibrary, "System.Collections", "IEnumerator", "MoveNext");
    c.IEnumerator_Current =
        FindScriptingMethodOrReport(kBaseLibrary, "System.Collections", "IEnumerator", "get_Current");
    c.IDisposable_Dispose = FindScriptingMethodOrReport(kBaseLibrary, "System", "IDisposable", "Dispose");
    c.enumClass = find("System", "Enum");
    c.floatSingleArray = c.floatSingle != nullptr ? ScriptingArrayClassGet(c.floatSingle, 1) : nullptr;
}

// The two maps follow different rules. The forward map gives an id the script class of its nearest
// ancestor, counting itself, that has one. The reverse map lists a class under the id whose name
// it carries. Unused ids below the highest stay null.
void ScriptingManager::RebuildClassIDMaps()
{
    dynamic_array<int32_t> classIDs;
    Object::FindAllDerivedClasses(Object::kClassID, classIDs, false);
    int32_t highest = -1;
    for (int32_t id : classIDs)
        highest = std::max(highest, id);
    m_ClassIDToClass.assign(static_cast<size_t>(highest + 1), nullptr);
    m_ClassToClassID.clear();

    // Each class id's own engine scripting class, looked up once.
    ScriptingClassPtr engineObject = GetScriptingClassTable().klass_Object;
    std::vector<ScriptingClassPtr> own(m_ClassIDToClass.size(), nullptr);
    std::vector<bool> looked(m_ClassIDToClass.size(), false);
    // Gives the script class named like the id if it derives from the engine object class. The
    // looked flags remember failed searches too, so a base shared by many ids is searched once.
    auto ownClass = [&](int32_t id) -> ScriptingClassPtr
    {
        if (id < 0 || static_cast<size_t>(id) >= own.size())
            return nullptr;
        if (!looked[id])
        {
            looked[id] = true;
            const char* name = Object::ClassIDToString(id);
            ScriptingClassPtr klass = name != nullptr && *name != '\0' ? FindEngineScriptingClassByName(name) : nullptr;
            if (klass != nullptr && engineObject != nullptr && ScriptingClassIsSubclassOf(klass, engineObject))
                own[id] = klass;
        }
        return own[id];
    };

    for (int32_t id : classIDs)
    {
        ScriptingClassPtr mapped = nullptr;
        // Climbs from the id through its bases until one has a class. Object is tried last; walk
        // then becomes -1 and the loop ends.
        for (int32_t walk = id; walk >= 0 && mapped == nullptr;
             walk = walk == Object::kClassID ? -1 : Object::GetBaseClassID(walk))
            mapped = ownClass(walk);
        m_ClassIDToClass[id] = mapped;
        // Inherited matches are left out, since a class would otherwise be listed under the ids of
        // derived types as well.
        if (ScriptingClassPtr self = ownClass(id))
            m_ClassToClassID.emplace_back(self, id);
    }

    // The parameter types enter the reverse map alone. Their ids must not be passed to
    // ClassIDToScriptingClass, which indexes the forward map without a range check.
    if (ScriptingClassPtr collision = FindEngineScriptingClassByName("Collision"))
        m_ClassToClassID.emplace_back(collision, kScriptingCollisionParameterID);
    if (ScriptingClassPtr collision2D = FindEngineScriptingClassByName("Collision2D"))
        m_ClassToClassID.emplace_back(collision2D, kScriptingCollision2DParameterID);
    if (m_CommonClasses.boolean != nullptr)
        m_ClassToClassID.emplace_back(m_CommonClasses.boolean, kScriptingBooleanParameterID);
    if (m_CommonClasses.int_32 != nullptr)
        m_ClassToClassID.emplace_back(m_CommonClasses.int_32, kScriptingInt32ParameterID);
    if (m_CommonClasses.floatSingle != nullptr)
        m_ClassToClassID.emplace_back(m_CommonClasses.floatSingle, kScriptingSingleParameterID);

    // Sorted by handle for the binary search in ScriptingClassToClassID. The stable sort keeps
    // equal handles in insertion order, so unique retains the entry added first. std::less orders
    // even unrelated pointers consistently.
    std::stable_sort(m_ClassToClassID.begin(), m_ClassToClassID.end(),
                     [](const auto& a, const auto& b) { return std::less<ScriptingClassPtr>()(a.first, b.first); });
    m_ClassToClassID.erase(std::unique(m_ClassToClassID.begin(), m_ClassToClassID.end(),
                                       [](const auto& a, const auto& b) { return a.first == b.first; }),
                           m_ClassToClassID.end());
}

int32_t ScriptingManager::ScriptingClassToClassID(ScriptingClassPtr klass) const
{
    // Has to use the same ordering as the sort in RebuildClassIDMaps. The search stops at the
    // first entry not below klass, which may be another class, hence the equality test.
    auto it = std::lower_bound(m_ClassToClassID.begin(), m_ClassToClassID.end(), klass,
                               [](const auto& entry, ScriptingClassPtr key)
                               { return std::less<ScriptingClassPtr>()(entry.first, key); });
    return it != m_ClassToClassID.end() && it->first == klass ? it->second : -1;
}

ScriptingObjectPtr ScriptingManager::CreateInstance(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
}

ScriptingClassPtr ScriptingManager::FindClass(const char* nameSpace, const char* name) const
{
    if (ScriptingClassPtr klass = ScriptingClassFromName(ScriptingGetCorlib(), nameSpace, name))
        return klass;
    for (ScriptingImagePtr image : m_AssemblyImages)
        if (image != nullptr)
            if (ScriptingClassPtr klass = ScriptingClassFromName(image, nameSpace, name))
                return klass;
    return nullptr;
}

ScriptingImagePtr ScriptingManager::GetAssemblyImage(size_t index) const
{
    return index < m_AssemblyImages.size() ? m_AssemblyImages[index] : nullptr;
}

int32_t ScriptingManager::GetAssemblyIndexFromImage(ScriptingImagePtr image) const
{
    // The list can hold null entries, so a null image is ruled out explicitly instead of matching
    // one of them.
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
        if (m_AssemblyImages[i] == image && image != nullptr)
            return static_cast<int32_t>(i);
    return -1;
}

ScriptingManager& GetScriptingManager()
{
    return static_cast<ScriptingManager&>(GetManagerFromContext(ManagerContext::kMonoManager));
}

ScriptingManager* GetScriptingManagerPtr()
{
    return static_cast<ScriptingManager*>(GetManagerPtrFromContext(ManagerContext::kMonoManager));
}

Mutex& GetScriptRegistryMutex()
{
    static Mutex mutex;
    return mutex;
}

// Adds no reference for the caller. To keep the cache, hold the recursive registry mutex around
// both this call and the taking of a reference.
MonoScriptCache* ScriptingManager::FindScriptCache(ScriptingClassPtr klass) const
{
    Mutex::AutoLock lock(GetScriptRegistryMutex());
    auto found = m_ScriptCaches.find(klass);
    return found != m_ScriptCaches.end() ? found->second : nullptr;
}

// Adds no reference either: the registry takes over one from the caller and gives it back in
// ReleaseScriptCache or the destructor. If the class already has an entry, emplace changes nothing
// and the reference stays with the caller.
void ScriptingManager::RegisterScriptCache(MonoScriptCache* cache)
{
    Mutex::AutoLock lock(GetScriptRegistryMutex());
    m_ScriptCaches.emplace(cache->classKey, cache);
}

void ScriptingManager::ReleaseScriptCache(ScriptingClassPtr klass, const MonoScriptCache* releasing)
{
    MonoScriptCache* cache = nullptr;
    {
        Mutex::AutoLock lock(GetScriptRegistryMutex());
        auto found = m_ScriptCaches.find(klass);
        // The releasing pointer is compared but not dereferenced, and a different cache registered
        // for the class is left alone. A count of 2 means someone besides the registry still holds
        // the cache, so it stays; at 1 the registry's reference is the last.
        if (found == m_ScriptCaches.end() || found->second != releasing ||
            found->second->refCount.load(std::memory_order_seq_cst) > 1)
            return;
        cache = found->second;
        // Erased while still locked, so that a later FindScriptCache cannot hand out a cache that
        // is about to lose its last reference.
        m_ScriptCaches.erase(found);
    }
    cache->Release();
}

size_t ScriptingManager::GetScriptCacheCount() const
{
    Mutex::AutoLock lock(GetScriptRegistryMutex());
    return m_ScriptCaches.size();
}
