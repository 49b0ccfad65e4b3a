#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstdint>

class GameObject;

// Component searches by managed type and method calls by name to the scripts
// of a game object, its subtree or its ancestors, as scripts ask for them.
// Main thread only.

enum ComponentQueryDirection : int32_t
{
    kComponentQueryChildren = 0,
    kComponentQueryParents = 1,
};

// One search, filled by the caller.
struct ComponentQuery
{
    GameObject* gameObject = nullptr;
    // The reflection type asked for; null raises ArgumentException.
    ScriptingObjectPtr type = nullptr;
    // The many-result form fills this managed list instead of returning an array.
    ScriptingObjectPtr resultList = nullptr;
    bool recursive = false;
    bool single = false;
    bool includeInactive = false;
    int32_t direction = kComponentQueryChildren;
    // The returned array's element class is the requested class, else KavelEngine.Component.
    bool typedArray = false;
};

enum ComponentTypeKind : int32_t
{
    kComponentTypeEngineClass = 0,
    kComponentTypeScriptClass = 2,
    kComponentTypeInterface = 3,
};

struct ResolvedComponentType
{
    int32_t kind = kComponentTypeScriptClass;
    int32_t classID = -1;
    ScriptingClassPtr klass = nullptr;
};

ResolvedComponentType ResolveComponentType(ScriptingObjectPtr systemType);
// Single form: the first match's wrapper or null. Many form: a new array of
// wrappers in search order, or null when the list was filled instead.
ScriptingObjectPtr QueryComponents(const ComponentQuery& query);
// GetComponent with a direct lookup for engine classes.
ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr systemType);
// By engine class name, script class name or full script class name.
ScriptingObjectPtr GetComponentByTypeName(GameObject& gameObject, const char* name);

// True when at least one script received the call. A receiver that destroys
// the game object ends the delivery on it.
bool SendMessageToGameObjectScripts(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);
// The game object, then its subtree depth first; children destroyed on the way are skipped.
bool BroadcastMessageToScripts(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);
// The game object, then each ancestor up to the root.
bool SendMessageUpwardsToScripts(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);
// The same with the method name as a managed string (null is the empty name).
bool SendMessageToGameObjectScripts(GameObject& gameObject, ScriptingStringPtr methodName, ScriptingObjectPtr value);
bool BroadcastMessageToScripts(GameObject& gameObject, ScriptingStringPtr methodName, ScriptingObjectPtr value);
bool SendMessageUpwardsToScripts(GameObject& gameObject, ScriptingStringPtr methodName, ScriptingObjectPtr value);
