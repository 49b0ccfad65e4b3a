/*
 * Builds, shares and frees the per-class record of which engine callbacks a script class
 * implements. A build classifies the class, collects its methods into a name map, and checks each
 * candidate's signature before putting it into a slot, first from the fixed method table and then
 * from the registered messages. Callers go through the acquire functions, which ask the scripting
 * manager for an existing cache before building one; reference counting decides when it is
 * deleted. A separate lazy table at the end remembers lookups of arbitrary methods by class and
 * name.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Serialization/ScriptFieldSerialization.h"

#include <sparsehash/dense_hash_map>

#include <cstring>
#include <map>

const char* const kOnLevelWasLoadedDeprecation =
    "This message has been deprecated and will be removed in a later version of Kavel.\nAdd a delegate to "
    "SceneManager.sceneLoaded instead to get notifications after scene loading has completed";

namespace
{
const char kScriptCacheSource[] = "Runtime/Mono/MonoScriptCache";
constexpr int32_t kScriptCacheErrorMode = 0x804;
constexpr int32_t kScriptCacheWarningMode = 0x200;

// A null name leaves the slot unused. A null checker selects the default rule: no parameters, and
// no enumerator result outside the Start and Main slots.
struct ScriptMethodTableEntry
{
    const char* name;
    ScriptMethodChecker checker;
};

ScriptingMethodPtr CheckRenderImageFilter(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);
ScriptingMethodPtr CheckSerializeNetView(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);
ScriptingMethodPtr CheckNetworkInstantiate(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);
ScriptingMethodPtr CheckAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);

// The index is the slot number, so the order must match the slot constants. Start and Main appear
// twice, once as plain methods and once as coroutines. The unnamed entries stay inactive until
// RegisterScriptMethod gives them a name.
ScriptMethodTableEntry g_ScriptMethodTable[kScriptMethodSlotCount] = {
    {"Update", nullptr},
    {"LateUpdate", nullptr},
    {"FixedUpdate", nullptr},
    {"Awake", nullptr},
    {"__internalAwake", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderObject", nullptr},
    {"OnEnable", nullptr},
    {"OnDisable", nullptr},
    {"OnDisableINTERNAL", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderImage", &CheckRenderImageFilter},
    {"OnDrawGizmos", nullptr},
    {"OnGUI", nullptr},
    {"OnValidate", nullptr},
    {"OnSerializeNetworkView", &CheckSerializeNetView},
    {"OnNetworkInstantiate", &CheckNetworkInstantiate},
    {"OnDestroy", nullptr},
    {"OnAudioFilterRead", &CheckAudioFilterRead},
    {"OnDidApplyAnimationProperties", nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
};

RPCMethodRegistrationCallback g_RPCCallback = nullptr;

InstanceID ContextID(Object* context)
{
    return context != nullptr ? context->GetInstanceID() : 0;
}

void LogScriptCacheError(const std::string& message, Object* context)
{
    LogMessage(message.c_str(), 0, kScriptCacheSource, 0, kScriptCacheErrorMode, ContextID(context));
}

ScriptingClassPtr ParamClass(ScriptingMethodPtr method, int32_t index)
{
    ScriptingTypePtr type = ScriptingMethodGetParamType(method, index);
    return type != nullptr ? ScriptingClassFromType(type) : nullptr;
}

// A parameter accepts a type when it is System.Object, the type itself or a base of it.
bool ParamAccepts(ScriptingClassPtr paramClass, ScriptingClassPtr type)
{
    if (paramClass == nullptr)
        return false;
    if (paramClass == GetScriptingManager().GetCommonClasses().systemObject)
        return true;
    // The direction matters: a parameter declared as a base of the passed type works, one declared
    // as a derived class does not. If the expected class is null, just a System.Object parameter
    // is accepted.
    return type != nullptr && ScriptingClassIsSubclassOf(type, paramClass);
}

ScriptingMethodPtr CheckRenderImageFilter(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const ScriptingClassTable& table = GetScriptingClassTable();
    const ScriptingClassPtr expected[] = {table.klass_RenderTexture, table.klass_RenderTexture};
    return CheckScriptMethodParameters(method, klass, expected, 2, context);
}
ScriptingMethodPtr CheckSerializeNetView(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const ScriptingClassTable& table = GetScriptingClassTable();
    const ScriptingClassPtr expected[] = {table.klass_BitStream, table.klass_NetworkMessageInfo};
    // The second parameter is optional. With 0 or 3 parameters the count stays 2, so the check
    // fails and the error names 2 as the required number.
    const int32_t count = ScriptingMethodGetParamCount(method) == 1 ? 1 : 2;
    return CheckScriptMethodParameters(method, klass, expected, count, context);
}
ScriptingMethodPtr CheckNetworkInstantiate(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const ScriptingClassPtr expected[] = {GetScriptingClassTable().klass_NetworkMessageInfo};
    return CheckScriptMethodParameters(method, klass, expected, 1, context);
}
ScriptingMethodPtr CheckAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const CommonScriptingClasses& common = GetScriptingManager().GetCommonClasses();
    const ScriptingClassPtr expected[] = {common.floatSingleArray, common.int_32};
    return CheckScriptMethodParameters(method, klass, expected, 2, context);
}

// The class and its bases up to and including KavelEngine.Object, most derived first.
void CollectHierarchyMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& out)
{
    ScriptingClassPtr stop = GetScriptingClassTable().klass_Object;
    // Methods declared above KavelEngine.Object are left out. A class that does not reach it is
    // walked up to its root.
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
    {
        ScriptingClassGetMethods(k, out);
        if (k == stop)
            break;
    }
}

// Orders by text; the default order for const char* would compare addresses, and a lookup with a
// table name would miss.
struct ScriptMethodNameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
using ScriptMethodMap = std::map<const char*, ScriptingMethodPtr, ScriptMethodNameLess>;

ScriptingMethodPtr LookupMethod(const ScriptMethodMap& map, const char* name)
{
    auto found = map.find(name);
    return found != map.end() ? found->second : nullptr;
}

bool ReturnsEnumerator(ScriptingMethodPtr method)
{
    ScriptingTypePtr type = ScriptingMethodGetReturnType(method);
    ScriptingClassPtr iEnumerator = GetScriptingManager().GetCommonClasses().iEnumerator;
    // Exact comparison: a method declared to return a class that implements IEnumerator does not
    // count as a coroutine.
    return type != nullptr && iEnumerator != nullptr && ScriptingClassFromType(type) == iEnumerator;
}

// The order decides which reason is reported: an abstract generic class counts as abstract, and
// either property rules out a class even if it derives from MonoBehaviour.
int32_t ComputeScriptType(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return kScriptTypeNothing;
    if (ScriptingClassIsAbstract(klass))
        return kScriptTypeClassIsAbstract;
    if (ScriptingClassIsGeneric(klass) || ScriptingClassIsInflated(klass))
        return kScriptTypeClassIsGeneric;
    const ScriptingClassTable& table = GetScriptingClassTable();
    if (table.klass_MonoBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, table.klass_MonoBehaviour))
        return kScriptTypeMonoBehaviourDerived;
    if (table.klass_ScriptableObject != nullptr && ScriptingClassIsSubclassOf(klass, table.klass_ScriptableObject))
        return kScriptTypeScriptableObjectDerived;
    return kScriptTypeClassNotDerived;
}

// A method that fails its check leaves its slot null, so the callback is treated as not
// implemented, while the other slots are still filled.
void FillTableSlots(MonoScriptCache& cache, const ScriptMethodMap& map, Object* context)
{
    const char* className = ScriptingClassGetName(cache.klass);
    for (int32_t slot = 0; slot < kScriptMethodSlotCount; ++slot)
    {
        const ScriptMethodTableEntry& entry = g_ScriptMethodTable[slot];
        if (entry.name == nullptr)
            continue;
        ScriptingMethodPtr method = LookupMethod(map, entry.name);
        if (method == nullptr)
            continue;
        ScriptingMethodPtr stored = method;
        // A checker replaces the default rules entirely, including the enumerator test below.
        if (entry.checker != nullptr)
            stored = entry.checker(method, cache.klass, context);
        else if (ScriptingMethodGetParamCount(method) != 0)
        {
            LogScriptCacheError(std::string("Script error (") + className + "): " + entry.name +
                                    "() can not take parameters.",
                                context);
            stored = nullptr;
        }
        else if (ReturnsEnumerator(method))
        {
            // Start and Main may be coroutines. The plain slot stays empty without an error, and
            // the same method is found again under the coroutine slot, which keeps it.
            if (slot == kScriptMethodStart || slot == kScriptMethodMain)
                stored = nullptr;
            else if (slot != kScriptMethodCoroutineStart && slot != kScriptMethodCoroutineMain)
            {
                LogScriptCacheError(std::string("Script error (") + className + "): " + entry.name +
                                        "() can not be a coroutine.",
                                    context);
                stored = nullptr;
            }
        }
        cache.methods[static_cast<size_t>(slot)] = stored;
    }
}

// Empty when the handler fits the message, else the middle of the error text.
std::string CheckMessageHandler(const MessageIdentifier& message, ScriptingMethodPtr method)
{
    const int32_t count = ScriptingMethodGetParamCount(method);
    // A handler may ignore the argument, so one without parameters fits a message of any type.
    if (count == 0)
        return std::string();
    if (count >= 2)
        return "The message must have 0 or 1 parameters.\n";
    if (message.parameterType == kMessageParamNone)
        return "The message may not have any parameters.\n";

    ScriptingClassPtr paramClass = ParamClass(method, 0);
    ScriptingManager& manager = GetScriptingManager();
    if (paramClass != nullptr)
    {
        // System.Object can take whatever the message carries.
        if (paramClass == manager.GetCommonClasses().systemObject)
            return std::string();
        if (message.scriptParameterName != nullptr &&
            paramClass == FindScriptingClass("KavelEngine.dll", "KavelEngine", message.scriptParameterName))
            return std::string();
        // Values below kMessageParamInt are class ids, so inheritance counts: a handler may name
        // the message's class or a base of it. Other types have to match exactly.
        if (message.parameterType < kMessageParamInt)
        {
            const int32_t paramClassID = GetClassIDFromScriptingClass(paramClass);
            if (paramClassID >= 0 && Object::IsDerivedFromClassID(message.parameterType, paramClassID))
                return std::string();
        }
        else if (message.parameterType == manager.ScriptingClassToClassID(paramClass))
            return std::string();
    }
    // Script object messages accept a single parameter of any class, even one whose class could
    // not be determined.
    if (message.parameterType == kMessageParamScriptObject)
        return std::string();

    std::string typeName;
    // The class name is looked up just for ids in the class range that are known; otherwise the
    // script parameter name is used, and the text stays empty without one.
    if (message.parameterType > 0 && message.parameterType < kMessageParamInt &&
        Object::GetClassType(message.parameterType) != nullptr)
        typeName = Object::ClassIDToString(message.parameterType);
    else if (message.scriptParameterName != nullptr)
        typeName = message.scriptParameterName;
    return "This message parameter has to be of type: " + typeName + "\n";
}

void FillMessageSlots(MonoScriptCache& cache, const ScriptMethodMap& map, Object* context)
{
    MessageHandler* handlers = GetMessageHandlerPtr();
    if (handlers == nullptr)
        return;
    const char* className = ScriptingClassGetName(cache.klass);
    for (int32_t j = 0; j < handlers->GetMessageCount(); ++j)
    {
        // The loop index is also the slot offset, so skipped messages still take up a slot and
        // later ones keep their positions.
        const MessageIdentifier message = handlers->GetMessage(j);
        if ((message.options & MessageIdentifier::kSendToScripts) == 0 || message.messageName == nullptr)
            continue;
        ScriptingMethodPtr method = LookupMethod(map, message.messageName);
        if (method == nullptr)
            continue;
        // This is a warning alone: the handler is still checked and stored below.
        if (std::strcmp(message.messageName, "OnLevelWasLoaded") == 0)
        {
            const std::string warning = FormatString("%s was found on %s\n%s", message.messageName, className,
                                                     kOnLevelWasLoadedDeprecation);
            LogMessage(warning.c_str(), 0, kScriptCacheSource, 0, kScriptCacheWarningMode, ContextID(context));
        }
        const std::string problem = CheckMessageHandler(message, method);
        if (!problem.empty())
        {
            LogScriptCacheError(std::string("Script error: ") + message.messageName + "\n" + problem +
                                    "The message will be ignored.",
                                context);
            continue;
        }
        // Message 3, for example, lands in slot kScriptMethodMessageBase + 3.
        cache.methods[static_cast<size_t>(kScriptMethodMessageBase + j)] = method;
    }
}

void ReportRPCMethods(ScriptingClassPtr klass)
{
    ScriptingClassPtr rpc = GetScriptingClassTable().klass_RPC;
    if (g_RPCCallback == nullptr || rpc == nullptr)
        return;
    // Works on the full method list instead of the name map, so a method and its override are both
    // reported if both carry the attribute.
    std::vector<ScriptingMethodPtr> methods;
    CollectHierarchyMethods(klass, methods);
    for (ScriptingMethodPtr method : methods)
        if (ScriptingMethodIsInstance(method) && ScriptingMethodHasAttribute(method, rpc))
            g_RPCCallback(ScriptingMethodGetName(method));
}
} // namespace

bool IsValidScriptType(int32_t type)
{
    // Relies on the valid types forming one unbroken range in the enumeration.
    return type >= kScriptTypeMonoBehaviourDerived && type <= kScriptTypeEditorScriptableObjectDerived;
}

std::string GetScriptTypeErrorMessage(int32_t type, const char* className)
{
    // A null and an empty name are both shown as "Unknown".
    const char* name = className != nullptr && className[0] != '\0' ? className : "Unknown";
    switch (type)
    {
    case kScriptTypeNotInitialized:
        return FormatString("The class named '%s' is not yet initialized!", name);
    case kScriptTypeClassNotDerived:
        return FormatString("The class named '%s' is not derived from MonoBehaviour or ScriptableObject!", name);
    case kScriptTypeClassDoesNotExist:
        return FormatString("The class named '%s' does not exist!", name);
    case kScriptTypeClassIsAbstract:
        return FormatString("The class named '%s' is abstract. The script class can't be abstract!", name);
    case kScriptTypeClassIsInterface:
        return FormatString("The class named '%s' is an interface. The script can't be an interface!", name);
    case kScriptTypeClassIsGeneric:
        return FormatString("The class named '%s' is generic. Generic MonoBehaviours are not supported!", name);
    case kScriptTypeNothing:
        return "The referenced script on this Behaviour is missing!";
    default:
        // Types without an error, such as a class derived from MonoBehaviour, give an empty text.
        return std::string();
    }
}

void RegisterScriptMethod(int32_t slot, ScriptMethodChecker checker, const char* name)
{
    if (slot < 0 || slot >= kScriptMethodSlotCount)
        return;
    // Keeps the name pointer without copying, so the string must live as long as the table. Caches
    // that are already built do not pick up the change.
    g_ScriptMethodTable[slot] = {name, checker};
}

const char* GetScriptMethodName(int32_t slot)
{
    return slot >= 0 && slot < kScriptMethodSlotCount ? g_ScriptMethodTable[slot].name : nullptr;
}

void SetRPCMethodRegistrationCallback(RPCMethodRegistrationCallback callback)
{
    // A null callback turns the reporting off.
    g_RPCCallback = callback;
}

// Returns the method itself when it fits and null when it does not, so a checker can pass the
// result straight on as the slot's value.
ScriptingMethodPtr CheckScriptMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                               const ScriptingClassPtr* expected, int32_t count, Object* context)
{
    const char* className = ScriptingClassGetName(klass);
    const char* methodName = ScriptingMethodGetName(method);
    if (ScriptingMethodGetParamCount(method) != count)
    {
        const std::string head = FormatString("Script error (%s): %s.\n", className, methodName);
        LogScriptCacheError(FormatString("%sThe function must have exactly %i parameters.\n%s", head.c_str(), count,
                                         "The function will be ignored."),
                            context);
        return nullptr;
    }
    // Stops at the first parameter that does not fit, but the message lists the whole expected
    // signature, joined with " and ".
    for (int32_t i = 0; i < count; ++i)
    {
        if (ParamAccepts(ParamClass(method, i), expected[i]))
            continue;
        std::string message = FormatString("Script error(%s): %s.\n", className, methodName);
        message += "The function parameters have to be of type: ";
        for (int32_t k = 0; k < count; ++k)
        {
            if (k != 0)
                message += " and ";
            // An expected class can be null when the class table has no entry for it; its name is
            // then left blank.
            message += expected[k] != nullptr ? ScriptingClassGetName(expected[k]) : "";
        }
        message += ".\nThe function will be ignored.";
        LogScriptCacheError(message, context);
        return nullptr;
    }
    return method;
}

// The result is not retained or registered yet. AcquireAndRetainMonoScriptCache does both through
// Retain.
MonoScriptCache* BuildMonoScriptCache(ScriptingClassPtr klass, Object* context)
{
    auto* cache = new MonoScriptCache(klass);
    cache->scriptType = ComputeScriptType(klass);
    // Other types return without slots, so the method array may be indexed only after the script
    // type has been checked.
    if (cache->scriptType != kScriptTypeMonoBehaviourDerived && cache->scriptType != kScriptTypeScriptableObjectDerived)
        return cache;

    MessageHandler* handlers = GetMessageHandlerPtr();
    const int32_t messageCount = handlers != nullptr ? handlers->GetMessageCount() : 0;
    // One slot per registered message follows from the count taken here, so messages registered
    // after this have no slot in the cache.
    cache->methods.assign(static_cast<size_t>(kScriptMethodSlotCount + messageCount), nullptr);

    std::vector<ScriptingMethodPtr> methods;
    CollectHierarchyMethods(klass, methods);
    ScriptMethodMap map;
    // The list runs from derived to base, so walking it backwards lets the derived method
    // overwrite the base one: with Update in both classes, the derived Update stays. Static
    // methods are left out.
    for (auto it = methods.rbegin(); it != methods.rend(); ++it)
        if (ScriptingMethodIsInstance(*it))
            map[ScriptingMethodGetName(*it)] = *it;

    FillTableSlots(*cache, map, context);
    FillMessageSlots(*cache, map, context);
    ReportRPCMethods(klass);

    const ScriptingClassTable& table = GetScriptingClassTable();
    // The null test covers a class table without this class, in which case the flag is false.
    cache->isStateMachineBehaviour =
        table.klass_StateMachineBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, table.klass_StateMachineBehaviour);
    cache->sharedBetweenAnimators = table.klass_SharedBetweenAnimatorsAttribute != nullptr &&
                                    ScriptingClassHasAttribute(klass, table.klass_SharedBetweenAnimatorsAttribute);
    return cache;
}

MonoScriptCache::~MonoScriptCache()
{
    // The field commands belong to the cache and are freed with it; the exchange takes the pointer
    // out before it is freed.
    FreeFieldCommandCache(fieldCommands.exchange(nullptr));
}

void MonoScriptCache::Retain()
{
    refCount.fetch_add(1, std::memory_order_seq_cst);
    // Registering on each retain, not when building, means that a cache nobody holds is not
    // offered to the manager.
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->RegisterScriptCache(this);
}

void MonoScriptCache::Release()
{
    // fetch_sub returns the count before the subtraction: 2 gives 1 left and the cache lives on, 1
    // gives 0 and it deletes itself.
    const int32_t left = refCount.fetch_sub(1, std::memory_order_seq_cst) - 1;
    if (left != 0)
    {
        // References remain, so the manager is told of the release and can decide about its own
        // entry for the class.
        if (ScriptingManager* manager = GetScriptingManagerPtr())
            manager->ReleaseScriptCache(classKey, this);
        return;
    }
    delete this;
}

// Adds no reference. On a miss, or without a manager, the caller gets a new cache that later
// lookups cannot find until it is retained.
MonoScriptCache* AcquireMonoScriptCache(ScriptingClassPtr klass, Object* context)
{
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        if (MonoScriptCache* cache = manager->FindScriptCache(klass))
            return cache;
    return BuildMonoScriptCache(klass, context);
}

MonoScriptCache* AcquireAndRetainMonoScriptCache(ScriptingClassPtr klass, Object* context)
{
    // The lock spans lookup, build and retain. Otherwise two threads could both miss and build
    // separate caches for one class, or a found cache could be released before it is retained.
    Mutex::AutoLock lock(GetScriptRegistryMutex());
    MonoScriptCache* cache = AcquireMonoScriptCache(klass, context);
    cache->Retain();
    return cache;
}

// ---- Lazy method cache ----------------------------------------------------
namespace
{
struct LazyMethodKey
{
    ScriptingClassPtr klass;
    uint32_t nameHash;
    bool operator==(const LazyMethodKey& other) const { return klass == other.klass && nameHash == other.nameHash; }
};

struct LazyMethodKeyHash
{
    size_t operator()(const LazyMethodKey& key) const
    {
        // The key as a 16-byte record: class pointer, name hash, four zero bytes.
        unsigned char record[16] = {};
        // Copying the fields into a zeroed record keeps undefined padding bytes of the struct out
        // of the hash, so equal keys hash alike.
        std::memcpy(record, &key.klass, sizeof(key.klass));
        std::memcpy(record + 8, &key.nameHash, sizeof(key.nameHash));
        return MurmurHash2A(record, sizeof(record), 0x1A21CAC4u);
    }
};

// A default-made table starts with 32 buckets.
using LazyMethodMap = google::dense_hash_map<LazyMethodKey, ScriptingMethodPtr, LazyMethodKeyHash>;

// dense_hash_map needs its empty key before the first insertion. Both reserved keys have a null
// class, which GetLazyScriptingMethod refuses, so no real entry can equal them. The table grows
// once it is more than half full: 32 buckets hold 16 entries.
void ConfigureLazyMap(LazyMethodMap& map)
{
    map.set_empty_key(LazyMethodKey{nullptr, 0});
    map.set_deleted_key(LazyMethodKey{nullptr, 1});
    map.set_resizing_parameters(0.2f, 0.5f);
}

LazyMethodMap& LazyMethods()
{
    // Created on first use, and the clear callback is registered in the same step, so it is
    // registered once. Being a heap object, the map has no destructor run at exit.
    static LazyMethodMap* map = []
    {
        auto* created = new LazyMethodMap();
        ConfigureLazyMap(*created);
        RegisterScriptingClassCacheCallbacks(nullptr, &ClearLazyScriptingMethodCache);
        return created;
    }();
    return *map;
}
} // namespace

ScriptingMethodPtr GetLazyScriptingMethod(ScriptingClassPtr klass, const char* name)
{
    // A null class would collide with the table's reserved keys.
    if (klass == nullptr || name == nullptr)
        return nullptr;
    const LazyMethodKey key{klass, MurmurHash2A(name, std::strlen(name), 0xd00dd00du)};
    LazyMethodMap& map = LazyMethods();
    auto found = map.find(key);
    // Tests whether the entry exists, not its value: a stored null means that the method was
    // searched for and not found.
    if (found != map.end())
        return found->second;
    ScriptingMethodPtr method = FindScriptingMethodInHierarchy(klass, name, kScriptingMethodInstanceOnly);
    // Stores misses too, which spares the walk through the hierarchy next time. A null therefore
    // stays until ClearLazyScriptingMethodCache runs.
    map[key] = method;
    return method;
}

void ClearLazyScriptingMethodCache()
{
    // Swapping in a fresh table brings the bucket count back to the default as well; the old
    // entries go when the local leaves scope. The fresh table needs its reserved keys first, as it
    // becomes the live one.
    LazyMethodMap fresh;
    ConfigureLazyMap(fresh);
    LazyMethods().swap(fresh);
}

size_t GetLazyScriptingMethodCacheBuckets()
{
    return LazyMethods().bucket_count();
}
