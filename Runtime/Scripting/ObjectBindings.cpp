/*
 * Implements the engine side of the script classes Object, GameObject, Component and Behaviour,
 * and registers each function under the name scripts call it by. A call arrives with script
 * wrappers, which are resolved to engine objects; the engine does the work, and a resulting object
 * goes back as its wrapper. Which resolver a binding uses decides what a dead or null wrapper
 * does: the OrRaise forms end the call with a script exception, while the OrNull forms let the
 * binding choose a quieter answer. Component searches fill a ComponentQuery and share
 * QueryComponents, apart from the fast paths and the lookup by type name.
 */
#include "Runtime/Scripting/ObjectBindings.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectCloning.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ComponentQueries.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialization/PersistentManagerInterface.h"

#include <cstring>
#include <string>

namespace objbind
{
namespace
{
// The instance id sits right after the virtual-table pointer in every engine
// object; the script side reads ids at this offset.
constexpr int32_t kObjBindInstanceIDOffset = static_cast<int32_t>(sizeof(void*));

// The receiver as the engine class the binding belongs to.
template <class T> T& ObjBindReceiver(ScriptingObjectPtr self)
{
    // The cast depends on the call having checked the object against T::kClassID. A wrapper that
    // fails the check raises there, so callers can use the reference without a test of their own.
    return *static_cast<T*>(GetEngineObjectOfClassOrRaise(self, T::kClassID));
}

// The length comes from strlen, so the text must be non-null and zero-terminated, and it ends at
// the first zero byte.
ScriptingStringPtr ObjBindString(const char* utf8)
{
    return ScriptingStringNewUTF16(utf8, std::strlen(utf8));
}

// Tag names to ids for set_tag and CompareTag.
uint16_t ObjBindTagFromName(ScriptingStringPtr name)
{
    // Tested before the conversion so that a null name gets its own message instead of being
    // reported as an undefined tag.
    if (name == nullptr)
        RaiseNullException("Tag: tag name is null.");
    const std::string text = ScriptingStringToUTF8(name);
    const int32_t tag = GetTagManager().StringToTag(text);
    // The sign has to be tested before the narrowing below: -1 cast to uint16_t would become 65535
    // and pass for a real tag id.
    if (tag < 0)
        RaiseEngineException("Tag: %s is not defined.", text.c_str());
    return static_cast<uint16_t>(tag);
}

// The first component, which is always the transform; its cached wrapper
// needs no lookup.
ScriptingObjectPtr ObjBindTransformWrapper(GameObject& gameObject)
{
    // Index 0 exists only when there is at least one component; a game object without components
    // answers null.
    if (gameObject.GetComponentCount() == 0)
        return nullptr;
    Component* transform = gameObject.GetComponentPtrAtIndex(0);
    if (ScriptingObjectPtr cached = transform->GetManagedWrapper())
        return cached;
    return GetOrCreateScriptingWrapper(transform);
}

// A null or dead parent raises instead of being taken as a request for a clone without a parent.
Transform& ObjBindParentOrRaise(ScriptingObjectPtr parent)
{
    return ObjBindReceiver<Transform>(parent);
}

// Writes the result into the pointer-sized slot just before the address.
void ObjBindWriteFastPathResult(void* oneFurtherThanResult, ScriptingObjectPtr result)
{
    // Index -1 steps back by one pointer. With 8-byte pointers, an incoming address of 0x1008
    // stores the result at 0x1000, so callers must pass the address just past their result slot,
    // not the slot itself.
    reinterpret_cast<ScriptingObjectPtr*>(oneFurtherThanResult)[-1] = result;
}

// ---- KavelEngine.Object ----------------------------------------------------

ScriptingObjectPtr Object_Internal_CloneSingle(ScriptingObjectPtr data)
{
    Object& source = *GetEngineObjectOrRaise(data);
    return GetOrCreateScriptingWrapper(CloneObject(source));
}

ScriptingObjectPtr Object_Internal_CloneSingleWithParent(ScriptingObjectPtr data, ScriptingObjectPtr parent,
                                                         bool worldPositionStays)
{
    // The source is resolved before the parent, so when both are invalid the exception is about
    // the source. Nothing has been cloned by the time either one raises.
    Object& source = *GetEngineObjectOrRaise(data);
    Transform& father = ObjBindParentOrRaise(parent);
    return GetOrCreateScriptingWrapper(CloneObjectWithParent(source, &father, worldPositionStays));
}

ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingle(ScriptingObjectPtr data, const Vector3f* position,
                                                                   const Quaternionf* rotation)
{
    // Position and rotation arrive by address and are read here, so both pointers must refer to
    // live values for the length of the call.
    Object& source = *GetEngineObjectOrRaise(data);
    return GetOrCreateScriptingWrapper(CloneObjectAt(source, *position, *rotation));
}

ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent(ScriptingObjectPtr data,
                                                                             ScriptingObjectPtr parent,
                                                                             const Vector3f* position,
                                                                             const Quaternionf* rotation)
{
    Object& source = *GetEngineObjectOrRaise(data);
    Transform& father = ObjBindParentOrRaise(parent);
    return GetOrCreateScriptingWrapper(CloneObjectAtWithParent(source, &father, *position, *rotation));
}

// Gives 8 where pointers have 8 bytes and 4 where they have 4. Since the script side reads the id
// straight from engine memory at this offset, moving the id within the engine object means
// changing the constant too.
int32_t Object_GetOffsetOfInstanceIDInNativeObject()
{
    return kObjBindInstanceIDOffset;
}

// The receiver is ignored, because the answer depends only on the calling thread.
void Object_EnsureRunningOnMainThread(ScriptingObjectPtr)
{
    if (!IsMainThread())
        RaiseEngineException("EnsureRunningOnMainThread can only be called from the main thread");
}

// Passes on the instance id rather than a pointer. With a delay the object may be gone before the
// time is up, and an id can still be looked up then, while a pointer would dangle.
void Object_Destroy(ScriptingObjectPtr object, float delay)
{
    DestroyObjectFromScripting(GetInstanceIDFromScriptingWrapper(object), delay);
}

// The bool is not read, so both values act alike. A wrapper without an engine object is passed on
// as null and does not raise here.
void Object_DestroyImmediate(ScriptingObjectPtr object, bool)
{
    DestroyObjectFromScriptingImmediate(GetEngineObjectOrNull(object));
}

// Differs from the variant that includes assets only in the scope flag handed to the shared
// search.
ScriptingArrayPtr Object_FindObjectsOfType(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, kFindSceneObjects);
}

ScriptingArrayPtr Object_FindObjectsOfTypeIncludingAssets(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, kFindObjectsIncludingAssets);
}

ScriptingStringPtr Object_get_name(ScriptingObjectPtr self)
{
    return ObjBindString(GetEngineObjectOrRaise(self)->GetName());
}

void Object_set_name(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    // The temporary string lives until the end of the whole statement, so the pointer from c_str
    // stays valid throughout SetName.
    GetEngineObjectOrRaise(self)->SetName(ScriptingStringToUTF8(value).c_str());
}

// A null or dead target is skipped without an exception, unlike in the name and hide-flag
// bindings.
void Object_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    if (Object* object = GetEngineObjectOrNull(target))
        GetRuntimeSceneManager().DontDestroyOnLoad(*object);
}

int32_t Object_get_hideFlags(ScriptingObjectPtr self)
{
    return GetEngineObjectOrRaise(self)->GetHideFlags();
}

void Object_set_hideFlags(ScriptingObjectPtr self, int32_t value)
{
    GetEngineObjectOrRaise(self)->SetHideFlags(value);
}

// Resolves without raising, so scripts can still print a wrapper whose engine object is gone;
// GetObjectDescription then receives null and supplies the text.
ScriptingStringPtr Object_ToString(ScriptingObjectPtr self)
{
    return ObjBindString(GetObjectDescription(GetEngineObjectOrNull(self)).c_str());
}

// Answers in two steps: first the objects in memory, then those the persistent manager reports as
// available. Id 0 is refused before either lookup.
bool Object_DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    if (instanceID == 0)
        return false;
    Object::LockIDMap();
    // Only whether the pointer is null is kept. The pointer itself must not be used after the
    // unlock, as the lock no longer protects the map entry it came from.
    const bool live = Object::FindInIDMap(instanceID) != nullptr;
    Object::UnlockIDMap();
    if (live)
        return true;
    // Without a persistent manager only objects already in memory count as existing.
    IPersistentManager* persistent = GetPersistentManagerInterface();
    return persistent != nullptr && persistent->IsObjectAvailable(instanceID);
}

// ---- KavelEngine.GameObject ------------------------------------------------

// The single-result searches of a game object; the result is typed by the search type.
ScriptingObjectPtr ObjBindFindOne(ScriptingObjectPtr self, ScriptingObjectPtr type, bool recursive,
                                  bool includeInactive, int32_t direction)
{
    // Setting single is what makes the query return one component instead of an array, which is
    // why the callers can pass the result straight back to the script.
    ComponentQuery query;
    query.gameObject = &ObjBindReceiver<GameObject>(self);
    query.type = type;
    query.single = true;
    query.recursive = recursive;
    query.includeInactive = includeInactive;
    query.direction = direction;
    query.typedArray = true;
    return QueryComponents(query);
}

// Looks at the receiver alone, and includes inactive objects so that a component can still be
// found while its game object is deactivated.
ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return ObjBindFindOne(self, type, false, true, kComponentQueryChildren);
}

ScriptingObjectPtr GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                     bool includeInactive)
{
    return ObjBindFindOne(self, type, true, includeInactive, kComponentQueryChildren);
}

// Walks towards the root with inactive objects left out. Scripts have no switch for that here,
// whereas the search through children lets the caller decide.
ScriptingObjectPtr GameObject_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return ObjBindFindOne(self, type, true, false, kComponentQueryParents);
}

ScriptingArrayPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                   bool useSearchTypeAsArrayReturnType, bool recursive,
                                                   bool includeInactive, bool reverse, ScriptingObjectPtr resultList)
{
    ComponentQuery query;
    query.gameObject = &ObjBindReceiver<GameObject>(self);
    query.type = type;
    query.typedArray = useSearchTypeAsArrayReturnType;
    query.recursive = recursive;
    query.includeInactive = includeInactive;
    // The script's reverse flag selects the direction: true searches the parents, false the
    // children. With recursive and reverse both true, the search covers the chain of ancestors.
    query.direction = reverse ? kComponentQueryParents : kComponentQueryChildren;
    query.resultList = resultList;
    return QueryComponents(query);
}

// Resolves the receiver by hand instead of through ObjBindReceiver, because the result slot has to
// be written before an exception can leave the function.
void GameObject_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, void* oneFurtherThanResult)
{
    Object* object = GetEngineObjectOrNull(self);
    if (object == nullptr || !object->IsDerivedFrom(GameObject::kClassID))
    {
        // Null goes in before the raise, so the caller's slot holds no leftover value when the
        // exception arrives. The raise must not return, since the code below uses the object.
        ObjBindWriteFastPathResult(oneFurtherThanResult, nullptr);
        RaiseNullExceptionForObject(self);
    }
    ObjBindWriteFastPathResult(oneFurtherThanResult, GetComponentFastPath(*static_cast<GameObject*>(object), type));
}

ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self)
{
    return ObjBindTransformWrapper(ObjBindReceiver<GameObject>(self));
}

int32_t GameObject_get_layer(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(ObjBindReceiver<GameObject>(self).GetLayer());
}

void GameObject_set_layer(ScriptingObjectPtr self, int32_t value)
{
    ObjBindReceiver<GameObject>(self).SetLayer(value);
}

void GameObject_SetActive(ScriptingObjectPtr self, bool value)
{
    ObjBindReceiver<GameObject>(self).SetActive(value);
}

bool GameObject_get_activeSelf(ScriptingObjectPtr self)
{
    return ObjBindReceiver<GameObject>(self).IsSelfActive();
}

bool GameObject_get_activeInHierarchy(ScriptingObjectPtr self)
{
    return ObjBindReceiver<GameObject>(self).IsActiveInHierarchy();
}

ScriptingStringPtr GameObject_get_tag(ScriptingObjectPtr self)
{
    const std::string& name = GetTagManager().TagToString(ObjBindReceiver<GameObject>(self).GetTag());
    // An empty name means the stored tag id has no entry in the tag manager, which is raised as an
    // error instead of being returned as an empty string.
    if (name.empty())
        RaiseEngineException("GameObject has undefined tag!");
    return ScriptingStringNewUTF16(name.data(), name.size());
}

void GameObject_set_tag(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    GameObject& gameObject = ObjBindReceiver<GameObject>(self);
    // An unknown or null name raises before SetTag is reached, so the game object keeps its former
    // tag.
    gameObject.SetTag(ObjBindTagFromName(value));
}

// The trailing integer is accepted but has no effect on the delivery.
void GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t)
{
    SendMessageToGameObjectScripts(ObjBindReceiver<GameObject>(self), methodName, value);
}

// Only an invalid receiver raises. An unsuitable type, or a component that could not be added, is
// logged in most cases and answered with null, so scripts have to test the result.
ScriptingObjectPtr GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    GameObject& gameObject = ObjBindReceiver<GameObject>(self);
    // Taken up front because adding a component can run code that destroys things, after which the
    // gameObject reference could no longer be asked for its id.
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    const ScriptingClassTable& table = GetScriptingClassTable();
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    // A class table without its Component entry cannot vouch for the type, so the request is
    // refused in the same way as one for an unrelated class.
    if (klass == nullptr || table.klass_Component == nullptr || !ScriptingClassHasParent(klass, table.klass_Component))
    {
        LogMessage("AddComponent asking for invalid type", 0, __FILE__, __LINE__, kLogModeWarningWithLocation,
                   gameObjectID);
        return nullptr;
    }
    // Matches the base class exactly; classes derived from it pass on to the script branch below.
    if (klass == table.klass_MonoBehaviour)
    {
        LogMessage("AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour "
                   "and add it instead.",
                   0, __FILE__, __LINE__, kLogModeError, gameObjectID);
        return nullptr;
    }

    std::string error;
    Component* component = nullptr;
    // Every script class shares the engine class id of MonoBehaviour and is told apart by klass. A
    // script class Door is added as MonoBehaviour's id plus Door, while the engine's own Transform
    // would take the other branch, with the id found for "Transform" and a null klass.
    if (table.klass_MonoBehaviour != nullptr && ScriptingClassHasParent(klass, table.klass_MonoBehaviour))
        component = AddComponent(gameObject, MonoBehaviour::kClassID, klass, &error);
    else
    {
        const char* name = ScriptingClassGetName(klass);
        // The lookup uses the bare class name without its namespace. A negative id means that the
        // engine has no class of that name, although the script type derives from Component.
        const int32_t classID = Object::StringToClassID(name);
        if (classID < 0)
        {
            LogMessage(FormatString("AddComponent asking for \"%s\" which is not a Kavel engine type.", name).c_str(),
                       0, __FILE__, __LINE__, kLogModeWarningWithLocation, gameObjectID);
            return nullptr;
        }
        component = AddComponent(gameObject, classID, nullptr, &error);
    }
    // The game object may have been destroyed along the way as well. Its id is attached to the log
    // message only while it still resolves to an object; otherwise 0 is passed.
    if (component == nullptr)
    {
        // A receiver that destroyed the new component leaves no reason.
        if (!error.empty())
            LogMessage(error.c_str(), 0, __FILE__, __LINE__, kLogModeLog,
                       Object::IDToPointer(gameObjectID) != nullptr ? gameObjectID : 0);
        return nullptr;
    }
    return GetOrCreateScriptingWrapper(component);
}

// The wrapper already exists here and is only tied to the new engine object, unlike elsewhere,
// where a wrapper is fetched or made for an object. If no game object was created, the wrapper
// stays unbound.
void GameObject_Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    const std::string text = ScriptingStringToUTF8(name);
    // A null name is passed on as null and not as empty text, so the callee can tell a missing
    // name from "".
    GameObject* gameObject = CreateGameObjectFromScript(name != nullptr ? text.c_str() : nullptr);
    if (gameObject != nullptr)
        BindScriptingWrapper(self, gameObject);
}

ScriptingObjectPtr GameObject_Find(ScriptingStringPtr name)
{
    const std::string path = ScriptingStringToUTF8(name);
    // Empty text ends the search before any path lookup. Otherwise the path leads to a transform,
    // and the script receives the wrapper of the game object that owns it.
    if (path.empty())
        return nullptr;
    Transform* transform = FindTransformByAbsolutePath(path.c_str());
    return transform != nullptr ? GetOrCreateScriptingWrapper(transform->GetGameObjectPtr()) : nullptr;
}

// ---- KavelEngine.Component -------------------------------------------------

ScriptingObjectPtr Component_get_transform(ScriptingObjectPtr self)
{
    GameObject* gameObject = ObjBindReceiver<Component>(self).GetGameObjectPtr();
    // A live component can still lack a game object. That case raises here, while the type-name
    // lookup below answers null for it.
    if (gameObject == nullptr)
        RaiseEngineException("The component is not attached to any game object!");
    return ObjBindTransformWrapper(*gameObject);
}

ScriptingObjectPtr Component_get_gameObject(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(ObjBindReceiver<Component>(self).GetGameObjectPtr());
}

void Component_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, void* oneFurtherThanResult)
{
    Object* object = GetEngineObjectOrNull(self);
    // Folds three cases into null: no engine object behind the wrapper, an object that is not a
    // component, and a component without a game object. The class test comes before the cast
    // because the wrapper may stand for something else.
    GameObject* gameObject = object != nullptr && object->IsDerivedFrom(Component::kClassID)
                                 ? static_cast<Component*>(object)->GetGameObjectPtr()
                                 : nullptr;
    if (gameObject == nullptr)
    {
        // As in the game object's version, the slot is cleared before the raise.
        ObjBindWriteFastPathResult(oneFurtherThanResult, nullptr);
        RaiseNullExceptionForObject(self);
    }
    ObjBindWriteFastPathResult(oneFurtherThanResult, GetComponentFastPath(*gameObject, type));
}

ScriptingObjectPtr Component_GetComponent(ScriptingObjectPtr self, ScriptingStringPtr typeName)
{
    GameObject* gameObject = ObjBindReceiver<Component>(self).GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return GetComponentByTypeName(*gameObject, ScriptingStringToUTF8(typeName).c_str());
}

// The findings are delivered through resultList, so the query's return value is dropped. Inactive
// objects are included, as in the single lookup on a game object.
void Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                            ScriptingObjectPtr resultList)
{
    ComponentQuery query;
    query.gameObject = ObjBindReceiver<Component>(self).GetGameObjectPtr();
    query.type = type;
    query.includeInactive = true;
    query.resultList = resultList;
    QueryComponents(query);
}

bool Component_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    GameObject* gameObject = ObjBindReceiver<Component>(self).GetGameObjectPtr();
    // The name is resolved before the game object is tested, so an undefined tag raises even for a
    // detached component. With a valid tag, a detached component simply compares as false.
    const uint16_t id = ObjBindTagFromName(tag);
    return gameObject != nullptr && gameObject->GetTag() == id;
}

void Component_SendMessageUpwards(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                                  int32_t)
{
    // The component itself must be valid or the call raises, but one without a game object drops
    // the message silently. The two bindings below follow the same rule.
    if (GameObject* gameObject = ObjBindReceiver<Component>(self).GetGameObjectPtr())
        SendMessageUpwardsToScripts(*gameObject, methodName, value);
}

void Component_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t)
{
    if (GameObject* gameObject = ObjBindReceiver<Component>(self).GetGameObjectPtr())
        SendMessageToGameObjectScripts(*gameObject, methodName, value);
}

void Component_BroadcastMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                                int32_t)
{
    if (GameObject* gameObject = ObjBindReceiver<Component>(self).GetGameObjectPtr())
        BroadcastMessageToScripts(*gameObject, methodName, value);
}

// ---- KavelEngine.Behaviour -------------------------------------------------

bool Behaviour_get_enabled(ScriptingObjectPtr self)
{
    return ObjBindReceiver<Behaviour>(self).GetEnabled();
}

void Behaviour_set_enabled(ScriptingObjectPtr self, bool value)
{
    ObjBindReceiver<Behaviour>(self).SetEnabled(value);
}

bool Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self)
{
    return ObjBindReceiver<Behaviour>(self).IsActiveAndEnabled();
}
} // namespace
} // namespace objbind

// Each string is the full script class name, two colons and the method name. It carries no
// parameter list, so nothing here ties a C++ signature to its script declaration, and the two must
// be changed together.
void RegisterBehaviourBindings()
{
    RegisterInternalCall("KavelEngine.Behaviour::get_enabled", &objbind::Behaviour_get_enabled);
    RegisterInternalCall("KavelEngine.Behaviour::set_enabled", &objbind::Behaviour_set_enabled);
    RegisterInternalCall("KavelEngine.Behaviour::get_isActiveAndEnabled", &objbind::Behaviour_get_isActiveAndEnabled);
}

void RegisterComponentBindings()
{
    RegisterInternalCall("KavelEngine.Component::get_transform", &objbind::Component_get_transform);
    RegisterInternalCall("KavelEngine.Component::get_gameObject", &objbind::Component_get_gameObject);
    // The fast path is registered separately for components and game objects, because each version
    // resolves a different kind of receiver before running the same lookup.
    RegisterInternalCall("KavelEngine.Component::GetComponentFastPath", &objbind::Component_GetComponentFastPath);
    RegisterInternalCall("KavelEngine.Component::GetComponent", &objbind::Component_GetComponent);
    RegisterInternalCall("KavelEngine.Component::GetComponentsForListInternal",
                         &objbind::Component_GetComponentsForListInternal);
    RegisterInternalCall("KavelEngine.Component::CompareTag", &objbind::Component_CompareTag);
    RegisterInternalCall("KavelEngine.Component::SendMessageUpwards", &objbind::Component_SendMessageUpwards);
    RegisterInternalCall("KavelEngine.Component::SendMessage", &objbind::Component_SendMessage);
    RegisterInternalCall("KavelEngine.Component::BroadcastMessage", &objbind::Component_BroadcastMessage);
}

void RegisterGameObjectBindings()
{
    RegisterInternalCall("KavelEngine.GameObject::GetComponent", &objbind::GameObject_GetComponent);
    RegisterInternalCall("KavelEngine.GameObject::GetComponentFastPath", &objbind::GameObject_GetComponentFastPath);
    RegisterInternalCall("KavelEngine.GameObject::GetComponentInChildren", &objbind::GameObject_GetComponentInChildren);
    RegisterInternalCall("KavelEngine.GameObject::GetComponentInParent", &objbind::GameObject_GetComponentInParent);
    RegisterInternalCall("KavelEngine.GameObject::GetComponentsInternal", &objbind::GameObject_GetComponentsInternal);
    RegisterInternalCall("KavelEngine.GameObject::get_transform", &objbind::GameObject_get_transform);
    RegisterInternalCall("KavelEngine.GameObject::get_layer", &objbind::GameObject_get_layer);
    RegisterInternalCall("KavelEngine.GameObject::set_layer", &objbind::GameObject_set_layer);
    RegisterInternalCall("KavelEngine.GameObject::SetActive", &objbind::GameObject_SetActive);
    RegisterInternalCall("KavelEngine.GameObject::get_activeSelf", &objbind::GameObject_get_activeSelf);
    RegisterInternalCall("KavelEngine.GameObject::get_activeInHierarchy", &objbind::GameObject_get_activeInHierarchy);
    RegisterInternalCall("KavelEngine.GameObject::get_tag", &objbind::GameObject_get_tag);
    RegisterInternalCall("KavelEngine.GameObject::set_tag", &objbind::GameObject_set_tag);
    RegisterInternalCall("KavelEngine.GameObject::SendMessage", &objbind::GameObject_SendMessage);
    // A misspelt name would still compile, since the link to the script method is this text alone.
    RegisterInternalCall("KavelEngine.GameObject::Internal_AddComponentWithType",
                         &objbind::GameObject_Internal_AddComponentWithType);
    RegisterInternalCall("KavelEngine.GameObject::Internal_CreateGameObject", &objbind::GameObject_Internal_CreateGameObject);
    RegisterInternalCall("KavelEngine.GameObject::Find", &objbind::GameObject_Find);
}

void RegisterObjectBindings()
{
    RegisterInternalCall("KavelEngine.Object::Internal_CloneSingle", &objbind::Object_Internal_CloneSingle);
    RegisterInternalCall("KavelEngine.Object::Internal_CloneSingleWithParent", &objbind::Object_Internal_CloneSingleWithParent);
    RegisterInternalCall("KavelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
                         &objbind::Object_INTERNAL_CALL_Internal_InstantiateSingle);
    RegisterInternalCall("KavelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent",
                         &objbind::Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent);
    RegisterInternalCall("KavelEngine.Object::GetOffsetOfInstanceIDInNativeObject",
                         &objbind::Object_GetOffsetOfInstanceIDInNativeObject);
    RegisterInternalCall("KavelEngine.Object::EnsureRunningOnMainThread", &objbind::Object_EnsureRunningOnMainThread);
    RegisterInternalCall("KavelEngine.Object::Destroy", &objbind::Object_Destroy);
    RegisterInternalCall("KavelEngine.Object::DestroyImmediate", &objbind::Object_DestroyImmediate);
    RegisterInternalCall("KavelEngine.Object::FindObjectsOfType", &objbind::Object_FindObjectsOfType);
    RegisterInternalCall("KavelEngine.Object::get_name", &objbind::Object_get_name);
    RegisterInternalCall("KavelEngine.Object::set_name", &objbind::Object_set_name);
    RegisterInternalCall("KavelEngine.Object::DontDestroyOnLoad", &objbind::Object_DontDestroyOnLoad);
    RegisterInternalCall("KavelEngine.Object::get_hideFlags", &objbind::Object_get_hideFlags);
    RegisterInternalCall("KavelEngine.Object::set_hideFlags", &objbind::Object_set_hideFlags);
    // A second script name for Object_Destroy, so a change to that function alters both calls.
    RegisterInternalCall("KavelEngine.Object::DestroyObject", &objbind::Object_Destroy);
    // Likewise shares its function with FindObjectsOfType, and so returns the same results.
    RegisterInternalCall("KavelEngine.Object::FindSceneObjectsOfType", &objbind::Object_FindObjectsOfType);
    RegisterInternalCall("KavelEngine.Object::FindObjectsOfTypeIncludingAssets",
                         &objbind::Object_FindObjectsOfTypeIncludingAssets);
    RegisterInternalCall("KavelEngine.Object::ToString", &objbind::Object_ToString);
    RegisterInternalCall("KavelEngine.Object::DoesObjectWithInstanceIDExist", &objbind::Object_DoesObjectWithInstanceIDExist);
}
