/*
 * Finds components on game objects for scripts, by type or by name, and delivers named messages to
 * script instances. A query resolves the script type to an engine class, a script class or an
 * interface, gathers matching native components in a temporary list, and makes managed wrappers
 * only when the result goes out as one object, an array or a filled list. Messages go to one
 * object, down its subtree or up its parents. Since a receiver may destroy objects, those walks
 * keep instance ids and look them up again between calls.
 */
#include "Runtime/Scripting/ComponentQueries.h"

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cstring>
#include <string>

namespace
{
using QueryMatchList = dynamic_array<Component*>;

// Gives the managed class to test against an interface. A script component answers with its own
// script class, which may be null; other components are looked up by class id, and an id outside
// the manager's map gives null.
ScriptingClassPtr QueryManagedClassOfComponent(const ComponentPair& entry)
{
    if (entry.classID == MonoBehaviour::kClassID)
        return static_cast<MonoBehaviour*>(entry.component)->GetScriptClass();
    const ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || entry.classID < 0 || entry.classID >= manager->ClassIDMapSize())
        return nullptr;
    return manager->ClassIDToScriptingClass(entry.classID);
}

// Each kind has its own test. Engine classes compare native class ids without touching managed
// classes, script classes can match script components only, and interfaces may match either, so
// the managed class is worked out for those.
bool QueryMatches(const ComponentPair& entry, const ResolvedComponentType& type)
{
    switch (type.kind)
    {
    case kComponentTypeEngineClass:
        return Object::IsDerivedFromClassID(entry.classID, type.classID);
    case kComponentTypeScriptClass:
    {
        if (entry.classID != MonoBehaviour::kClassID)
            return false;
        ScriptingClassPtr script = static_cast<MonoBehaviour*>(entry.component)->GetScriptClass();
        // The null test covers a script component that currently has no class; it never matches.
        return script != nullptr && ScriptingClassHasParent(script, type.klass);
    }
    default:
    {
        ScriptingClassPtr managed = QueryManagedClassOfComponent(entry);
        return managed != nullptr && ScriptingClassIsSubclassOf(managed, type.klass);
    }
    }
}

// True when the single form is satisfied.
bool QuerySearchGameObject(GameObject& gameObject, const ResolvedComponentType& type, bool checkActive, bool single,
                           QueryMatchList& matches)
{
    // This asks about the whole hierarchy, so an object that is itself active but sits under an
    // inactive parent is passed over too.
    if (checkActive && !gameObject.IsActiveInHierarchy())
        return false;
    for (const ComponentPair& entry : gameObject.GetComponentContainer())
    {
        if (!QueryMatches(entry, type))
            continue;
        // Memory is reserved at the first match, so a search that finds nothing allocates nothing,
        // and up to ten matches need no regrowth.
        if (matches.capacity() == 0)
            matches.reserve(10);
        matches.push_back(entry.component);
        // The match is already in the list, so a single query finds its answer at matches[0].
        if (single)
            return true;
    }
    return false;
}

// Null ends the upward walks: it is returned for an object without a transform, for a root, and
// for a parent transform without a game object.
GameObject* QueryParentGameObject(GameObject& gameObject)
{
    Transform* transform = gameObject.QueryTransform();
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}

// Searches depth first, each object before its children and the children in order. A true result
// passes up through all levels of the recursion, so a single query stops at its first match.
bool QuerySearchSubtree(GameObject& gameObject, const ResolvedComponentType& type, const ComponentQuery& query,
                        QueryMatchList& matches)
{
    // The active state is not checked here. The starting object is therefore searched even when
    // inactive, and children have been filtered before the recursive call.
    if (QuerySearchGameObject(gameObject, type, false, query.single, matches))
        return true;
    Transform* transform = gameObject.QueryTransform();
    if (transform == nullptr)
        return false;
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        // Skipping a child skips everything below it. If A is inactive and holds an active B,
        // neither is searched unless includeInactive is set. The child's own flag is enough,
        // because the walk comes down from above.
        if (child == nullptr || (!query.includeInactive && !child->IsSelfActive()))
            continue;
        if (QuerySearchSubtree(*child, type, query, matches))
            return true;
    }
    return false;
}

// The list's backing array, size and version, as the runtime's List<T> declares them.
struct QueryListFields
{
    ScriptingFieldPtr items = nullptr;
    ScriptingFieldPtr size = nullptr;
    ScriptingFieldPtr version = nullptr;
};

// Returns a reference into the managed object itself, so assigning to it changes the list. T must
// have the size and type of the declared field: an array pointer for the items, a 32-bit integer
// for size and version.
template <class T> T& QueryListField(ScriptingObjectPtr list, ScriptingFieldPtr field)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(list) + ScriptingFieldGetOffset(field));
}

// Replaces the contents of a script's list by writing its private fields directly, without calling
// a managed method.
void QueryFillList(ScriptingObjectPtr list, const QueryMatchList& matches, ScriptingClassPtr fallbackElementClass)
{
    ScriptingClassPtr listClass = ScriptingObjectGetClass(list);
    QueryListFields fields;
    fields.items = ScriptingClassGetFieldByName(listClass, "_items");
    fields.size = ScriptingClassGetFieldByName(listClass, "_size");
    fields.version = ScriptingClassGetFieldByName(listClass, "_version");
    // All three fields are needed; if one is missing, the list is left untouched.
    if (fields.items == nullptr || fields.size == nullptr || fields.version == nullptr)
        return;

    const intptr_t count = static_cast<intptr_t>(matches.size());
    ScriptingArrayPtr items = QueryListField<ScriptingArrayPtr>(list, fields.items);
    // An existing array is kept when it is long enough. A new one is exactly as long as the match
    // count, with no spare room.
    if (items == nullptr || static_cast<intptr_t>(ScriptingArrayLength(items)) < count)
    {
        // The old array shows the list's real element type, so its replacement is made with the
        // same one; the fallback serves only a list that has no array yet.
        ScriptingClassPtr elementClass =
            items != nullptr ? ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(ScriptingObjectGetClass(items)))
                             : fallbackElementClass;
        items = ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), count);
        QueryListField<ScriptingArrayPtr>(list, fields.items) = items;
    }
    const uintptr_t length = ScriptingArrayLength(items);
    // Runs over the whole array, not only the matches, so that old references past the end do not
    // keep objects alive. With an array of 4 and 2 matches, slots 0 and 1 get wrappers, slots 2
    // and 3 become null, and the size is set to 2.
    for (uintptr_t i = 0; i < length; ++i)
        ScriptingArraySetElement(items, i,
                                 i < matches.size() ? GetOrCreateScriptingWrapper(matches[i]) : nullptr);
    QueryListField<int32_t>(list, fields.size) = static_cast<int32_t>(count);
    // List<T> enumerators compare this number, so raising it makes a loop already running over the
    // list notice the change.
    ++QueryListField<int32_t>(list, fields.version);
}

ScriptingObjectPtr QueryWrapperOfFirst(const QueryMatchList& matches)
{
    return matches.empty() ? nullptr : GetOrCreateScriptingWrapper(matches[0]);
}

ScriptingClassPtr QueryComponentClass()
{
    return GetScriptingClassTable().klass_Component;
}

ScriptingObjectPtr QueryComponentsOfType(const ComponentQuery& query, const ResolvedComponentType& type)
{
    QueryMatchList matches(kMemTempAlloc);
    // Without an object or a class nothing is searched, and the empty match list goes through the
    // same result code below.
    if (query.gameObject != nullptr && type.klass != nullptr)
    {
        // A query that is not recursive looks at the one object, whether or not it is active.
        if (!query.recursive)
            QuerySearchGameObject(*query.gameObject, type, false, query.single, matches);
        else if (query.direction == kComponentQueryParents)
        {
            // The walk starts with the object itself. An inactive level is passed over when
            // inactive objects are excluded, but the walk goes on to its parent.
            for (GameObject* level = query.gameObject; level != nullptr; level = QueryParentGameObject(*level))
                if (QuerySearchGameObject(*level, type, !query.includeInactive, query.single, matches))
                    break;
        }
        else
            QuerySearchSubtree(*query.gameObject, type, query, matches);
    }

    // Tested before the list, so a single query leaves any resultList unchanged.
    if (query.single)
        return QueryWrapperOfFirst(matches);
    // A typed result uses the requested class as its element class; otherwise elements are
    // declared as Component, or as the requested class if Component is not in the class table.
    ScriptingClassPtr elementClass = query.typedArray || QueryComponentClass() == nullptr ? type.klass
                                                                                         : QueryComponentClass();
    if (query.resultList != nullptr)
    {
        // The result is in the list, so the null returned next does not mean that nothing was
        // found.
        QueryFillList(query.resultList, matches, elementClass);
        return nullptr;
    }
    // The array comes first and each wrapper goes straight into it, so no
    // wrapper waits in memory the collector does not scan.
    ScriptingArrayPtr array =
        ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), static_cast<intptr_t>(matches.size()));
    for (size_t i = 0; i < matches.size(); ++i)
        ScriptingArraySetElement(array, i, GetOrCreateScriptingWrapper(matches[i]));
    return array;
}

void QueryRaiseIfNoType(ScriptingObjectPtr systemType)
{
    if (systemType == nullptr)
        RaiseArgumentException("Type cannot be null.");
}
} // namespace

ResolvedComponentType ResolveComponentType(ScriptingObjectPtr systemType)
{
    ResolvedComponentType resolved;
    resolved.klass = ScriptingClassFromSystemType(systemType);
    const ScriptingManager* manager = GetScriptingManagerPtr();
    // Without a manager the id is -1, which fails the range test below before the manager pointer
    // is used.
    const int32_t classID = manager != nullptr ? manager->ScriptingClassToClassID(resolved.klass) : -1;
    if (classID >= 0 && classID < manager->ClassIDMapSize())
    {
        resolved.kind = kComponentTypeEngineClass;
        resolved.classID = classID;
    }
    else
        resolved.kind = resolved.klass != nullptr && ScriptingClassIsInterface(resolved.klass)
                            ? kComponentTypeInterface
                            : kComponentTypeScriptClass;
    return resolved;
}

ScriptingObjectPtr QueryComponents(const ComponentQuery& query)
{
    // Checked first, because resolving reads the type object.
    QueryRaiseIfNoType(query.type);
    return QueryComponentsOfType(query, ResolveComponentType(query.type));
}

// The type is resolved once, for the direct lookup and the search alike.
ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    QueryRaiseIfNoType(systemType);
    const ResolvedComponentType type = ResolveComponentType(systemType);
    // An engine class the native side knows can be found by class id, without a match list.
    // Everything else goes through a general query for a single result.
    if (type.kind == kComponentTypeEngineClass && Object::GetClassType(type.classID) != nullptr)
        return GetOrCreateScriptingWrapper(gameObject.QueryComponentDerivedFrom(type.classID));

    ComponentQuery query;
    query.gameObject = &gameObject;
    query.type = systemType;
    query.single = true;
    query.includeInactive = true;
    query.typedArray = true;
    return QueryComponentsOfType(query, type);
}

// Tries the name as an engine component class, then as a known script class, and last as the full
// class name of a script already on the object. A null name is treated as an empty one.
ScriptingObjectPtr GetComponentByTypeName(GameObject& gameObject, const char* name)
{
    if (name == nullptr)
        name = "";
    const int32_t classID = Object::StringToClassID(name);
    // A name that belongs to an engine class other than a component falls through to the script
    // lookup.
    if (classID >= 0 && Object::IsDerivedFromClassID(classID, Component::kClassID))
        return GetOrCreateScriptingWrapper(gameObject.QueryComponentDerivedFrom(classID));

    ScriptingClassPtr target = nullptr;
    if (MonoScript* script = FindScriptByClassName(name))
        target = script->GetClass();
    else if (*name != '\0')
    {
        // Reached only when no script asset has the name. There is no early exit, so if several
        // components match, the last one's class becomes the target.
        for (const ComponentPair& entry : gameObject.GetComponentContainer())
        {
            if (entry.classID != MonoBehaviour::kClassID)
                continue;
            auto* behaviour = static_cast<MonoBehaviour*>(entry.component);
            if (behaviour->GetScriptFullClassName() == name)
                target = behaviour->GetScriptClass();
        }
    }
    // An empty name ends here, whatever the script lookup returned for it.
    if (*name == '\0' || target == nullptr)
        return nullptr;

    // The target class is known by now; the first script instance that passes the subclass test is
    // returned. The instance is itself the managed object, so no wrapper is made, and components
    // without an instance are skipped.
    for (const ComponentPair& entry : gameObject.GetComponentContainer())
    {
        if (entry.classID != MonoBehaviour::kClassID)
            continue;
        ScriptingObjectPtr instance = static_cast<MonoBehaviour*>(entry.component)->GetInstance();
        if (instance != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(instance), target))
            return instance;
    }
    return nullptr;
}

// Calls the named method on each script of one object that has it, and reports whether any did.
// Scripts without the method are skipped silently; reacting to a false result is up to the caller.
bool SendMessageToGameObjectScripts(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value)
{
    if (!gameObject.IsActiveInHierarchy() || gameObject.GetComponentCount() == 0)
        return false;
    // Taken before the first call, because afterwards the reference may point to a destroyed
    // object and could not be asked for its id.
    const InstanceID id = gameObject.GetInstanceID();
    bool received = false;
    // The count is read again after each call: receivers may add or remove components.
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != MonoBehaviour::kClassID)
            continue;
        auto* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        ScriptingObjectPtr instance = behaviour->GetInstance();
        if (instance == nullptr)
            continue;
        ScriptingMethodPtr method = GetLazyScriptingMethod(ScriptingObjectGetClass(instance), methodName);
        if (method == nullptr)
            continue;
        behaviour->CallMethodStartingCoroutine(method, value);
        received = true;
        // The receiver may have destroyed the object. The loop must then end before its condition
        // touches gameObject again, and the message still counts as received.
        if (Object::IDToPointer(id) == nullptr)
            return true;
    }
    return received;
}

// Sends to the object first and then to each child's subtree in turn, returning true if any script
// received the message.
bool BroadcastMessageToScripts(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value)
{
    const InstanceID id = gameObject.GetInstanceID();
    bool received = SendMessageToGameObjectScripts(gameObject, methodName, value);
    // The object's own scripts have just run, so it must be known to exist still before its
    // transform is read.
    if (Object::IDToPointer(id) == nullptr)
        return received;
    Transform* transform = gameObject.QueryTransform();
    if (transform == nullptr)
        return received;
    // Ids, not pointers: an earlier receiver may destroy a later child.
    dynamic_array<InstanceID> children(kMemTempAlloc);
    children.reserve(static_cast<size_t>(transform->GetChildrenCount()));
    // The direct children are fixed here: one added later gets no message from this loop, and one
    // moved elsewhere still does. Deeper levels are listed only when their parent's turn comes.
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            children.push_back(child->GetInstanceID());
    for (InstanceID childID : children)
    {
        Object* child = Object::IDToPointer(childID);
        // |= always evaluates the call, so later children get the message even after an earlier
        // one has received it; || would stop there.
        if (child != nullptr && child->IsDerivedFrom(GameObject::kClassID))
            received |= BroadcastMessageToScripts(*static_cast<GameObject*>(child), methodName, value);
    }
    return received;
}

bool SendMessageUpwardsToScripts(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value)
{
    // The whole chain up to the root is recorded before any message goes out, so a receiver that
    // changes its parent does not alter who is asked. For C inside B inside A the order is C, B,
    // A, and a level destroyed on the way is skipped.
    dynamic_array<InstanceID> chain(kMemTempAlloc);
    for (GameObject* level = &gameObject; level != nullptr; level = QueryParentGameObject(*level))
        chain.push_back(level->GetInstanceID());
    bool received = false;
    for (InstanceID levelID : chain)
    {
        Object* level = Object::IDToPointer(levelID);
        if (level != nullptr && level->IsDerivedFrom(GameObject::kClassID))
            received |= SendMessageToGameObjectScripts(*static_cast<GameObject*>(level), methodName, value);
    }
    return received;
}

// The overloads taking a script string convert the name once and pass it to the char pointer
// versions. The temporary string lives until the full expression ends, so the pointer stays valid
// through the entire send, including nested calls.
bool SendMessageToGameObjectScripts(GameObject& gameObject, ScriptingStringPtr methodName, ScriptingObjectPtr value)
{
    return SendMessageToGameObjectScripts(gameObject, ScriptingStringToUTF8(methodName).c_str(), value);
}

bool BroadcastMessageToScripts(GameObject& gameObject, ScriptingStringPtr methodName, ScriptingObjectPtr value)
{
    return BroadcastMessageToScripts(gameObject, ScriptingStringToUTF8(methodName).c_str(), value);
}

bool SendMessageUpwardsToScripts(GameObject& gameObject, ScriptingStringPtr methodName, ScriptingObjectPtr value)
{
    return SendMessageUpwardsToScripts(gameObject, ScriptingStringToUTF8(methodName).c_str(), value);
}
