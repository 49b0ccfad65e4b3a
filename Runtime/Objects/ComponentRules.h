#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/ObjectTypes.h"

#include <cstdint>
#include <string>

class Component;
class GameObject;
struct MessageIdentifier;
class Object;
class Transform;
struct MessageData;

// What the component rules need of the script side, for behaviour scripts
// (class 114). The scripting bridge fills these; until then no script class
// takes part and behaviour scripts are handled as plain components.
struct ComponentScriptHooks
{
    // The script class of a behaviour script's instance, or null.
    ScriptingClassPtr (*getBehaviourScriptClass)(const Component& behaviour) = nullptr;
    // The behaviour script's own being-destroyed flag.
    bool (*isBehaviourBeingDestroyed)(const Component& behaviour) = nullptr;
    const char* (*getClassName)(ScriptingClassPtr klass) = nullptr;
    const char* (*getClassNamespace)(ScriptingClassPtr klass) = nullptr;
    // True when klass is parent or derives from it.
    bool (*isSubclassOf)(ScriptingClassPtr klass, ScriptingClassPtr parent) = nullptr;
    // The script-side class of an engine class id, or null.
    ScriptingClassPtr (*classForClassID)(int32_t classID) = nullptr;
    // False when the class has no script asset; else its script-type status,
    // whether it is an editor script, and the script's name.
    bool (*getScriptAsset)(ScriptingClassPtr klass, int32_t& status, bool& isEditorScript, std::string& name) = nullptr;
    // The class of klass's ancestry that allows one instance per game object, or null.
    ScriptingClassPtr (*getParentTypeDisallowingMultipleInclusion)(ScriptingClassPtr klass) = nullptr;
    // The script-side types the class requires (entries may be null).
    void (*getRequiredComponents)(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& result) = nullptr;
    // The class of that name that has a script asset, or null.
    ScriptingClassPtr (*findScriptClassWithAsset)(const char* name) = nullptr;
    // Gives a new behaviour its script: by the class's script asset when
    // there is one, else by the class.
    void (*setBehaviourScript)(Component& behaviour, ScriptingClassPtr klass) = nullptr;
};

// Copies the hooks; null uninstalls them.
void SetComponentScriptHooks(const ComponentScriptHooks* hooks);

// Gives a cloned behaviour script the source's script; nothing for other components.
void CopyBehaviourScriptForClone(const Component& source, Component& clone);

// --- Requirement tables ---------------------------------------------------
// Built on the first query after class registration. Unknown classes yield
// empty lists.
const dynamic_array<int32_t>& FindRequiredComponents(int32_t classID);
const dynamic_array<int32_t>& FindConflictingComponents(int32_t classID);
bool IsMultipleComponentAllowed(int32_t classID);

// --- Adding ---------------------------------------------------------------
// Refusals come back as text (appended to error when given), never logged.
// Required components are added first; the result is the component asked for.
Component* AddComponent(GameObject& gameObject, int32_t classID, ScriptingClassPtr scriptClass, std::string* error);
// By an engine class name (a leading "KavelEngine." is dropped) or a script class name.
Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error);
// Names end with null; every failure is logged as an error.
void AddComponentsByName(GameObject& gameObject, const char* name, ...);
// Creation by the engine's rules without the requirement checks: the caller
// has checked. Null, with the reason in error, when refused.
Component* ProduceComponent(GameObject& gameObject, int32_t classID, ScriptingClassPtr scriptClass, std::string* error);

// A new, active game object; component names end with null. Null only when
// memory runs out.
GameObject* CreateGameObject(const char* name, const char* componentName, ...);
GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, int32_t hideFlags, const char* componentName,
                                          ...);
// Named "New Game Object" for null, with a Transform.
GameObject* CreateGameObjectFromScript(const char* name);

// --- Removing and destroying ----------------------------------------------
bool CanRemoveComponent(Component& component, std::string* error);
// Refusals are logged. force skips the requirement check.
void DestroyObjectImmediate(Object* object, bool force = false);
// Deactivates the game object, then deletes it with its children and
// components in batches.
void DestroyGameObjectHierarchy(GameObject& gameObject);

// --- Queries and utilities ------------------------------------------------
void SendMessageToEveryone(const MessageIdentifier& message, MessageData& data);
Component* FindMainCamera();
void FindGameObjectsWithTag(uint16_t tag, dynamic_array<GameObject*>& result);
Component* FindComponentOrScript(GameObject& gameObject, int32_t classID, ScriptingClassPtr scriptClass);
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int32_t classID,
                             dynamic_array<Component*>& result);
std::string GetObjectDescription(Object* object);
std::string GetHierarchyPath(Object* object);
std::string GetHierarchyPathMessage(Object* object);
Transform* GetTransformOf(Object* object);
