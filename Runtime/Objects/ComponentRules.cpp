/*
 * Decides which components a game object may hold, and creates and destroys components and game
 * objects under those rules. An add has two phases: CollectComponentsToAdd checks the rules and
 * plans the requested component with whatever it requires, then ProduceComponent creates the
 * planned entries in order. The rules sit in tables indexed by class id, built at the first
 * lookup, while questions about script classes go through one shared set of hooks. Destruction
 * starts in DestroyObjectImmediate and either takes a single component off its owner or prepares a
 * whole hierarchy and deletes it as one batch. Callbacks can destroy objects midway, so the code
 * holds instance ids across them and looks the object up again.
 */
#include "Runtime/Objects/ComponentRules.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RectTransformAnimationBinding.h"
#include "Runtime/Objects/Transform.h"

#include <cstdarg>
#include <strings.h>

namespace
{
constexpr int32_t kCameraClassID = 20;
constexpr int32_t kAssetBundleClassID = 142;
constexpr int32_t kMainCameraTag = 5;
// The hide flag of generated prefabs, which only asset post-processing may change.
constexpr int32_t kHideFlagNotEditable = 8;

// Rules indexed by the class id of the component being added or examined: required[x] lists what x
// needs, conflicting[x] what x can't join. A conflict is stored on one side only, so a pair that
// must exclude each other in both orders needs two registrations, as with 33 and 102.
struct ComponentRequirementTables
{
    bool built = false;
    dynamic_array<int32_t> required[kClassIDBound];
    dynamic_array<int32_t> conflicting[kClassIDBound];
    // Looked up by exact class id. Unlike the two lists above, this flag isn't spread to derived
    // classes.
    bool multipleAllowed[kClassIDBound] = {};
};

RuntimeStatic<ComponentRequirementTables> g_RequirementTables(kMemBaseObject, 16, "Objects", "ComponentRequirements");
// Shared by all the script-related functions here. Each hook is tested for null before it is
// called, so one that isn't set turns off its check or lookup instead of crashing.
ComponentScriptHooks g_ComponentScriptHooks;

// Guards the indexing of the fixed-size arrays. Negative ids, such as the -1 used for "no class",
// fail as well.
bool IsValidClassIDForTables(int32_t classID)
{
    return classID >= 0 && classID < kClassIDBound;
}

// Every registered class derived from a (a included) gets b, and a gets b
// once more, so subclasses inherit the rule.
void AddRuleOverClassTree(dynamic_array<int32_t>* table, int32_t a, int32_t b)
{
    if (!IsValidClassIDForTables(a))
        return;
    dynamic_array<int32_t> derived(kMemTempAlloc);
    // For an unregistered class the derived list stays empty, and just the row of a itself is
    // written below.
    if (Object::GetClassType(a) != nullptr)
        Object::FindAllDerivedClasses(a, derived, false);
    for (int32_t classID : derived)
        if (IsValidClassIDForTables(classID))
            table[classID].push_back(b);
    // When a is registered its row therefore holds b twice. Readers cope with that:
    // CollectComponentsToAdd finds the requirement already present or pending the second time, and
    // CanRemoveComponent stops at the first match.
    table[a].push_back(b);
}

void RegisterRequiredComponent(ComponentRequirementTables& tables, int32_t a, int32_t b)
{
    AddRuleOverClassTree(tables.required, a, b);
}

void RegisterConflictingComponents(ComponentRequirementTables& tables, int32_t a, int32_t b)
{
    // AddRuleOverClassTree checks the range of a but not of b, so this test is what keeps -1 from
    // being stored as a conflicting class.
    if (a == -1 || b == -1)
        return;
    AddRuleOverClassTree(tables.conflicting, a, b);
}

void RegisterRequiredForEach(ComponentRequirementTables& tables, std::initializer_list<int32_t> classes,
                             int32_t required)
{
    for (int32_t classID : classes)
        RegisterRequiredComponent(tables, classID, required);
}

// Registers the full cross product in one direction: four classes against three others give twelve
// rules, all stored on the first group. The caller registers the reverse direction itself.
void RegisterConflictsForEach(ComponentRequirementTables& tables, std::initializer_list<int32_t> classes,
                              std::initializer_list<int32_t> others)
{
    for (int32_t classID : classes)
        for (int32_t other : others)
            RegisterConflictingComponents(tables, classID, other);
}

void RegisterMultipleAllowed(ComponentRequirementTables& tables, std::initializer_list<int32_t> classes)
{
    for (int32_t classID : classes)
        if (IsValidClassIDForTables(classID))
            tables.multipleAllowed[classID] = true;
}

// The rows in their fixed order; rows of classes this build does not
// register never take effect.
void BuildRequirementTables(ComponentRequirementTables& tables)
{
    // Requirements chain through these rows: 57 needs 54, and 54 needs 4. Adding 57 to a game
    // object that has none of them therefore plans 4, then 54, then 57.
    constexpr int32_t kTransform = 4;
    RegisterRequiredForEach(tables, {25, 33, 12, 15, 76, 198, 199, 20, 108}, kTransform);
    RegisterConflictingComponents(tables, 33, 102);
    RegisterConflictingComponents(tables, 102, 33);
    RegisterRequiredComponent(tables, 212, kTransform);
    RegisterConflictsForEach(tables, {33, 23}, {212});
    RegisterConflictsForEach(tables, {212}, {33, 23});
    RegisterRequiredComponent(tables, 54, kTransform);
    RegisterConflictsForEach(tables, {54, 56, 57, 75}, {50, 53, 230});
    RegisterRequiredForEach(tables, {50, 53, 230}, kTransform);
    RegisterMultipleAllowed(tables, {231, 232, 255, 256, 233, 254, 257, 234, 235, 247});
    RegisterRequiredForEach(tables, {230, 247}, 50);
    RegisterConflictsForEach(tables, {50, 53, 230}, {54, 56, 57, 75});
    RegisterConflictsForEach(tables, {246}, {54, 56, 57});
    // 248 is listed against itself, so a second one is refused as a conflict, before the check for
    // duplicate components is reached.
    RegisterConflictsForEach(tables, {248}, {54, 56, 248});
    RegisterRequiredForEach(tables, {133, 82, 81, 167}, kTransform);
    RegisterRequiredForEach(tables, {169, 168, 170, 164, 165, 166}, 180);
    RegisterRequiredComponent(tables, 102, kTransform);
    RegisterRequiredComponent(tables, 102, 23);
    RegisterRequiredComponent(tables, 56, kTransform);
    RegisterRequiredForEach(tables, {57, 75}, 54);
    RegisterRequiredForEach(tables, {124, 92}, kCameraClassID);
    RegisterRequiredComponent(tables, 122, kTransform);
    RegisterRequiredComponent(tables, 223, 224);
    RegisterRequiredComponent(tables, 183, kTransform);
    RegisterRequiredComponent(tables, 183, 137);
    RegisterMultipleAllowed(tables, {59, 138, 144, 153, 145, 82, 191, 45, 114, 148, 65, 135, 136, 64, 58, 61, 68, 60});
}

// Builds the tables at the first lookup. The derived classes are listed at that moment, so a class
// registered afterwards doesn't inherit rules from its bases. The result can be null, and the
// public lookups then act as if there were no rules.
ComponentRequirementTables* GetRequirementTables()
{
    ComponentRequirementTables* tables = g_RequirementTables.Get();
    if (tables != nullptr && !tables->built)
    {
        // Set before the rows are registered, so a lookup made during the build would read the
        // partly filled tables instead of starting a second build.
        tables->built = true;
        BuildRequirementTables(*tables);
    }
    return tables;
}

// The lookups return references, so the empty answer must be an object that outlives the call. One
// static list serves all of these cases.
const dynamic_array<int32_t>& EmptyClassList()
{
    static const dynamic_array<int32_t> empty(kMemBaseObject);
    return empty;
}

// Turns an unknown name into an empty string, because the result is passed to %s in the messages.
const char* ClassNameOf(int32_t classID)
{
    const char* name = Object::ClassIDToString(classID);
    return name != nullptr ? name : "";
}

const char* ScriptClassName(ScriptingClassPtr klass)
{
    const char* name = g_ComponentScriptHooks.getClassName != nullptr && klass != nullptr
                           ? g_ComponentScriptHooks.getClassName(klass)
                           : nullptr;
    return name != nullptr ? name : "";
}

// A class counts as its own subclass. A null on either side gives false, so components without a
// script-side class match nothing. Without the hook, just identical classes match.
bool IsScriptSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    if (klass == nullptr || parent == nullptr)
        return false;
    if (klass == parent)
        return true;
    return g_ComponentScriptHooks.isSubclassOf != nullptr && g_ComponentScriptHooks.isSubclassOf(klass, parent);
}

// Can be called on any component: one that isn't a behaviour script yields null, which callers
// treat as "no match".
ScriptingClassPtr BehaviourScriptClass(const Component& component)
{
    if (component.GetClassIDFromFlags() != kMonoBehaviourClassID ||
        g_ComponentScriptHooks.getBehaviourScriptClass == nullptr)
        return nullptr;
    return g_ComponentScriptHooks.getBehaviourScriptClass(component);
}

bool IsBehaviourScript(const Object& object)
{
    return object.GetClassIDFromFlags() == kMonoBehaviourClassID;
}

// The script-side class of a component: its script class for a behaviour
// script, else the class of its engine class.
ScriptingClassPtr ScriptSideClassOf(int32_t classID, ScriptingClassPtr scriptClass)
{
    if (classID == kMonoBehaviourClassID)
        return scriptClass;
    return g_ComponentScriptHooks.classForClassID != nullptr ? g_ComponentScriptHooks.classForClassID(classID)
                                                             : nullptr;
}

// Returns false in all cases, so a bool check can store its message and fail in one statement. A
// null error means the caller doesn't want the text, and it is dropped.
bool Refuse(std::string* error, std::string text)
{
    if (error != nullptr)
        *error = std::move(text);
    return false;
}

// One planned component. The script class is read only when classID is kMonoBehaviourClassID;
// entries planned for engine requirements carry null.
struct PendingComponent
{
    int32_t classID;
    ScriptingClassPtr scriptClass;
};
using PendingComponentList = dynamic_array<PendingComponent>;

// An entry of a derived class satisfies a requirement for its base, in the same way as a component
// already on the game object does.
bool IsPendingDerivedFrom(const PendingComponentList& pending, int32_t classID)
{
    for (const PendingComponent& entry : pending)
        if (Object::IsDerivedFromClassID(entry.classID, classID))
            return true;
    return false;
}

// An abstract requirement can't be created automatically, since nothing here says which derived
// class to pick. The add fails and the message offers the choices, joined as "'A' or 'B'".
bool RefuseAbstractRequirement(GameObject& gameObject, int32_t required, std::string* error)
{
    dynamic_array<int32_t> concrete(kMemTempAlloc);
    Object::FindAllDerivedClasses(required, concrete, true);
    std::string candidates;
    for (int32_t classID : concrete)
    {
        if (!candidates.empty())
            candidates += " or ";
        candidates += FormatString("'%s'", ClassNameOf(classID));
    }
    return Refuse(error, FormatString("Adding component failed. Add required component of type %s to the game "
                                      "object '%s' first.",
                                      candidates.c_str(), gameObject.GetName()));
}

bool IsAbstractClass(int32_t classID)
{
    // An id without a registered type counts as not abstract and is left to the other checks.
    const ClassType* type = Object::GetClassType(classID);
    return type != nullptr && type->isAbstract;
}

// Declared ahead because it and CollectScriptRequirements call each other.
bool CollectComponentsToAdd(GameObject& gameObject, int32_t classID, ScriptingClassPtr scriptClass,
                            PendingComponentList& toCreate, PendingComponentList& pending, std::string* error);

// Returns true when the script is refused, the opposite of Refuse, so callers can chain it with
// ||.
bool RefuseScriptStatus(ScriptingClassPtr scriptClass, std::string* error)
{
    int32_t status = 0;
    bool isEditorScript = false;
    std::string name;
    // A missing hook, a class without a script asset and status 0 all mean there is no objection.
    if (g_ComponentScriptHooks.getScriptAsset == nullptr ||
        !g_ComponentScriptHooks.getScriptAsset(scriptClass, status, isEditorScript, name) || status == 0)
        return false;
    const char* format;
    // The order decides which message wins. An editor script with status -3 is reported for its
    // file name, while one with status -4 is reported as an editor script, not as abstract. Any
    // status not named here gets the last message.
    if (status == -3)
        format = "Can't add script behaviour %s. The scripts file name does not match the name of the class defined "
                 "in the script!";
    else if (isEditorScript)
        format = "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be "
                 "outside the 'Editor' folder.";
    else if (status == -5)
        format = "Can't add script behaviour %s. The script can't be an interface!";
    else if (status == -4)
        format = "Can't add script behaviour %s. The script class can't be abstract!";
    else if (status == -1)
        format = "Script %s has not finished compilation yet. Please wait until compilation of the script has "
                 "finished and try again.";
    else if (status == -6)
        format = "Can't add script behaviour %s. Generic MonoBehaviours are not supported!";
    else
        format = "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!";
    Refuse(error, FormatString(format, name.c_str()));
    return true;
}

// Also returns true on refusal. The hook names the class in the script's ancestry that permits one
// instance; null means there is no such limit.
bool RefuseSecondScriptOfKind(GameObject& gameObject, ScriptingClassPtr scriptClass, std::string* error)
{
    if (g_ComponentScriptHooks.getParentTypeDisallowingMultipleInclusion == nullptr)
        return false;
    ScriptingClassPtr single = g_ComponentScriptHooks.getParentTypeDisallowingMultipleInclusion(scriptClass);
    if (single == nullptr)
        return false;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        ScriptingClassPtr existing = component != nullptr ? BehaviourScriptClass(*component) : nullptr;
        // For engine components and empty slots existing is null, which is a subclass of nothing,
        // so they are passed over here.
        if (!IsScriptSubclassOf(existing, single))
            continue;
        const std::string text =
            FormatString("Can't add '%s' to %s because a '%s' is already added to the game "
                         "object!",
                         ScriptClassName(scriptClass), gameObject.GetName(), ScriptClassName(existing));
        // When the existing script is a different class from the limiting one, the message must
        // name that class too. If B and C derive from A, A is limited and B is present, adding C
        // reports the existing 'B' and then that only one 'A' component is allowed.
        if (existing == single)
            Refuse(error, text);
        else
            Refuse(error,
                   text + FormatString("\nA GameObject can only contain one '%s' component.", ScriptClassName(single)));
        return true;
    }
    return false;
}

// Looks at the planned entries as well as the components present. Counting planned ones is what
// ends the recursion when two scripts require each other.
bool IsScriptRequirementPresent(GameObject& gameObject, const PendingComponentList& pending, ScriptingClassPtr required)
{
    for (const PendingComponent& entry : pending)
        if (IsScriptSubclassOf(ScriptSideClassOf(entry.classID, entry.scriptClass), required))
            return true;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        const int32_t classID = gameObject.GetComponentClassIDAtIndex(i);
        // Engine components are compared through their script-side class, so a script can require
        // an engine class or one of its bases by its script type.
        if (IsScriptSubclassOf(ScriptSideClassOf(classID, BehaviourScriptClass(*component)), required))
            return true;
    }
    return false;
}

// The engine class id of a script-side type in the engine's namespace that
// names a component class, else -1.
int32_t EngineComponentClassOf(ScriptingClassPtr klass)
{
    const char* nameSpace =
        g_ComponentScriptHooks.getClassNamespace != nullptr ? g_ComponentScriptHooks.getClassNamespace(klass) : nullptr;
    // The namespace is compared without regard to case. A type outside it is treated as a script,
    // even if its name equals that of an engine class.
    if (nameSpace == nullptr || strcasecmp(nameSpace, "KavelEngine") != 0)
        return -1;
    const int32_t classID = Object::StringToClassID(ScriptClassName(klass));
    if (classID < 0 || !Object::IsDerivedFromClassID(classID, Component::kClassID))
        return -1;
    return classID;
}

// Plans what a script class declares as required. Returning true means "nothing stands in the
// way", which includes having no hook to ask.
bool CollectScriptRequirements(GameObject& gameObject, ScriptingClassPtr scriptClass, PendingComponentList& toCreate,
                               PendingComponentList& pending, std::string* error)
{
    if (g_ComponentScriptHooks.getRequiredComponents == nullptr)
        return true;
    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    g_ComponentScriptHooks.getRequiredComponents(scriptClass, required);
    for (ScriptingClassPtr type : required)
    {
        if (type == nullptr || IsScriptRequirementPresent(gameObject, pending, type))
            continue;
        const int32_t engineClass = EngineComponentClassOf(type);
        if (engineClass >= 0)
        {
            // Tested here first so that the message lists the concrete classes to choose from. The
            // recursive call would refuse an abstract class too, but without that list.
            if (IsAbstractClass(engineClass))
                return RefuseAbstractRequirement(gameObject, engineClass, error);
            if (!CollectComponentsToAdd(gameObject, engineClass, nullptr, toCreate, pending, error))
                return false;
            continue;
        }
        int32_t status = 0;
        bool isEditorScript = false;
        std::string name;
        // A required type without a script asset is skipped and doesn't block the add. One that
        // has an asset with a nonzero status does block it, because the recursive call refuses it
        // through RefuseScriptStatus.
        if (g_ComponentScriptHooks.getScriptAsset == nullptr ||
            !g_ComponentScriptHooks.getScriptAsset(type, status, isEditorScript, name))
            continue;
        if (!CollectComponentsToAdd(gameObject, kMonoBehaviourClassID, type, toCreate, pending, error))
            return false;
    }
    return true;
}

// Plans one component and, recursively, its requirements, without changing the game object. A
// refusal at any depth is passed up as false, so AddComponent then creates nothing. Both lists
// span the whole recursion: pending is filled on the way in and toCreate on the way out.
bool CollectComponentsToAdd(GameObject& gameObject, int32_t classID, ScriptingClassPtr scriptClass,
                            PendingComponentList& toCreate, PendingComponentList& pending, std::string* error)
{
    const char* className = ClassNameOf(classID);
    const char* gameObjectName = gameObject.GetName();
    if (gameObject.IsDestroying())
        return Refuse(error, "Can't add component to object that is being destroyed.");
    if (!Object::IsDerivedFromClassID(classID, Component::kClassID))
        return Refuse(error,
                      FormatString("Can't add component because '%s' is not derived from Component.", className));

    const dynamic_array<int32_t>& conflicts = FindConflictingComponents(classID);
    // Components already present are checked first, then the planned ones, so a component can't
    // slip in beside a conflicting one that the same add is about to create.
    if (Component* existing = gameObject.FindConflictingComponent(conflicts))
        return Refuse(error, FormatString("Can't add component '%s' to %s because it conflicts with the existing '%s' "
                                          "derived component!",
                                          className, gameObjectName, ClassNameOf(existing->GetClassIDFromFlags())));
    for (int32_t conflicting : conflicts)
        for (const PendingComponent& entry : pending)
            if (Object::IsDerivedFromClassID(entry.classID, conflicting))
                return Refuse(error, FormatString("Can't add component '%s' to %s because it conflicts with the '%s' "
                                                  "derived component!",
                                                  className, gameObjectName, ClassNameOf(entry.classID)));
    // The count includes derived classes, so a component of a subclass is enough to block its base
    // class. The permission is asked for the exact class being added.
    if (gameObject.CountComponentsDerivedFrom(classID) != 0 && !IsMultipleComponentAllowed(classID))
        return Refuse(error, FormatString("Can't add component '%s' to %s because such a component is already added "
                                          "to the game object!",
                                          className, gameObjectName));
    if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & kHideFlagNotEditable) != 0)
        return Refuse(error, FormatString("Can't add component '%s' to %s because the game object is a generated "
                                          "prefab and can only be modified through an AssetPostprocessor.",
                                          className, gameObjectName));
    if (IsAbstractClass(classID))
        return Refuse(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of "
                                          "type that is derived from '%s' instead.",
                                          className, className));

    // Entered before the requirements are followed, so that cycles end. If script A requires B and
    // B requires A, adding A makes both pending; B finds A there and is planned, and then A is.
    pending.push_back(PendingComponent{classID, scriptClass});

    // The list is a reference into tables that stay unchanged once built, so the recursive calls
    // inside the loop don't disturb it.
    for (int32_t required : FindRequiredComponents(classID))
    {
        if (gameObject.QueryComponentDerivedFrom(required) != nullptr || IsPendingDerivedFrom(pending, required))
            continue;
        if (IsAbstractClass(required))
            return RefuseAbstractRequirement(gameObject, required, error);
        if (!CollectComponentsToAdd(gameObject, required, nullptr, toCreate, pending, error))
            return false;
    }

    // Script checks follow the engine rules. A behaviour without a script class skips them and is
    // planned as it is.
    if (classID == kMonoBehaviourClassID && scriptClass != nullptr)
    {
        if (RefuseScriptStatus(scriptClass, error) || RefuseSecondScriptOfKind(gameObject, scriptClass, error) ||
            !CollectScriptRequirements(gameObject, scriptClass, toCreate, pending, error))
            return false;
    }

    // Added after its requirements, so creation in list order gives each component what it needs
    // beforehand. The component first asked for ends up last, and AddComponent relies on that for
    // its return value.
    toCreate.push_back(PendingComponent{classID, scriptClass});
    return true;
}

// Passes the context on as an instance id, with 0 for none. The line number logged is the one in
// this function, not the caller's.
void LogErrorWithContext(const std::string& text, const Object* context)
{
    LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError, context != nullptr ? context->GetInstanceID() : 0);
}

// Adds components until a null name ends the list; a null first name adds none and reads no
// argument. A failed name is logged and the following ones are still tried.
void AddComponentsByNameV(GameObject& gameObject, const char* name, va_list names)
{
    for (; name != nullptr; name = va_arg(names, const char*))
    {
        std::string error;
        if (AddComponentByName(gameObject, name, &error) == nullptr)
            LogErrorWithContext(error, nullptr);
    }
}

GameObject* CreateGameObjectV(const char* name, bool activate, int32_t hideFlags, const char* componentName,
                              va_list names)
{
    GameObject* gameObject = KavelNew<GameObject>(kMemBaseObject, kMemBaseObject, kCreateObjectDefault);
    if (gameObject == nullptr)
        return nullptr;
    Object::AssignNewInstanceID(gameObject);
    gameObject->ResetToDefaults();
    gameObject->SetHideFlags(hideFlags);
    gameObject->SetName(name);
    gameObject->AwakeAfterLoad(4);
    // Activation comes before the components are added, so with activate set they join a game
    // object that is already active.
    if (activate)
        gameObject->Activate();
    AddComponentsByNameV(*gameObject, componentName, names);
    // The game object is returned even if some components failed; those failures show up only in
    // the log. Null means the allocation failed.
    return gameObject;
}

std::string ComponentDisplayName(const Component& component)
{
    if (IsBehaviourScript(component))
        return std::string(ScriptClassName(BehaviourScriptClass(component))) + " (Script)";
    return ClassNameOf(component.GetClassIDFromFlags());
}

// The same kind for the one-of-a-kind count of a removal: the same script
// class for behaviour scripts, else the same class id.
bool IsSameComponentKind(const Component& a, int32_t classID, const Component& b)
{
    if (classID != b.GetClassIDFromFlags())
        return false;
    // Two behaviours count as the same kind only when their script classes are equal, so different
    // scripts don't stand in for each other. Here classID must be the class id of a.
    return classID != kMonoBehaviourClassID || BehaviourScriptClass(a) == BehaviourScriptClass(b);
}

bool IsPreparingHierarchy(GameObject& gameObject)
{
    return gameObject.IsActivating();
}

// The game object a transform stands for in a hierarchy walk: null where
// damaged data left the transform without one, or with one whose transform
// is another (walking it would reach that game object twice).
GameObject* HierarchyGameObject(Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->QueryTransform() == &transform ? gameObject : nullptr;
}

// Depth first, parent before children, skipping subtrees being activated and
// transforms without a game object of their own (nothing of theirs can be
// destroyed with the hierarchy; they are cut loose like the others).
int32_t PrepareHierarchyForDestroy(Transform& transform, dynamic_array<Transform*>& skipped)
{
    if (HierarchyGameObject(transform) == nullptr)
    {
        // A link to a game object that does not list the transform is a
        // leftover of the damage; it would keep the transform from being cut
        // loose while that game object is destroyed.
        GameObject* named = transform.GetGameObjectPtr();
        if (named != nullptr && named->GetComponentIndex(&transform) == -1)
            transform.SetGameObjectInternal(nullptr);
        // Skipped transforms are recorded and not detached here, so this function doesn't alter
        // the child lists that its callers are still walking. DestroyGameObjectHierarchy cuts them
        // loose afterwards.
        skipped.push_back(&transform);
        // Zero covers the entire subtree: its children are neither prepared nor counted.
        return 0;
    }
    GameObject& gameObject = transform.GetGameObject();
    if (IsPreparingHierarchy(gameObject))
    {
        LogErrorWithContext("Cannot destroy GameObject while it is being activated or deactivated.", &gameObject);
        skipped.push_back(&transform);
        return 0;
    }
    gameObject.WillDestroyGameObject();
    // The extra one is the game object itself. A root with two components and a child with three
    // give 3 + 4 = 7; if the child is being activated, the result is 3 and the child goes to
    // skipped.
    int32_t count = gameObject.GetComponentCount() + 1;
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        count += PrepareHierarchyForDestroy(transform.GetChild(i), skipped);
    return count;
}

// Children first, then each game object's components and the game object.
void AddHierarchyToBatch(Transform& transform, BatchDelete& batch)
{
    // These two tests must mirror those in PrepareHierarchyForDestroy. Otherwise objects would
    // enter the batch that were neither prepared nor counted.
    if (HierarchyGameObject(transform) == nullptr)
        return;
    GameObject& gameObject = transform.GetGameObject();
    if (IsPreparingHierarchy(gameObject))
        return;
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        AddHierarchyToBatch(transform.GetChild(i), batch);
    // Empty slots are passed over here although the preparation counted them, so the announced
    // count can be larger than the number of objects added.
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Component* component = gameObject.GetComponentPtrAtIndex(i))
            AddToBatchDelete(component, batch);
    AddToBatchDelete(&gameObject, batch);
}

// Appends to result without clearing it. The active test applies to the game object as a whole;
// whether a single component is enabled isn't considered.
void AppendComponentsDerivedFrom(GameObject& gameObject, bool includeInactive, int32_t classID,
                                 dynamic_array<Component*>& result)
{
    if (includeInactive || gameObject.IsActiveInHierarchy())
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
            if (Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), classID))
                result.push_back(gameObject.GetComponentPtrAtIndex(i));
}

void CollectComponentsInChildren(Transform& transform, bool includeInactive, int32_t classID,
                                 dynamic_array<Component*>& result)
{
    // A transform without a game object of its own contributes nothing, but its children are still
    // visited. The destroy walk, in contrast, stops at such a transform.
    if (GameObject* gameObject = HierarchyGameObject(transform))
        AppendComponentsDerivedFrom(*gameObject, includeInactive, classID, result);
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectComponentsInChildren(transform.GetChild(i), includeInactive, classID, result);
}

// Tests the reasons for refusal first, logging and returning at the first that applies, then
// deactivates, prepares, unlinks and deletes. Force lifts just the CanRemoveComponent check.
void DestroyComponentImmediate(Component& component, bool force)
{
    static const char* const kDestroyedTwice =
        "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
    if (IsBehaviourScript(component) && g_ComponentScriptHooks.isBehaviourBeingDestroyed != nullptr &&
        g_ComponentScriptHooks.isBehaviourBeingDestroyed(component))
    {
        LogErrorWithContext(kDestroyedTwice, nullptr);
        return;
    }
    // A component without an owner has no list to leave and no siblings that could depend on it,
    // so the remaining checks are passed over.
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        component.PrepareForDestroy();
        DestroySingleObject(&component);
        return;
    }
    if (GetDisableImmediateDestruction())
    {
        LogErrorWithContext("Destroying components immediately is not permitted during physics trigger/contact, "
                            "animation event callbacks or OnValidate. You must use Destroy instead.",
                            &component);
        return;
    }
    if (gameObject->IsDestroying())
    {
        LogErrorWithContext(kDestroyedTwice, nullptr);
        return;
    }
    if (gameObject->IsActivating())
    {
        LogErrorWithContext("Cannot destroy Component while GameObject is being activated or deactivated.", gameObject);
        return;
    }
    std::string error;
    if (!force && !CanRemoveComponent(component, &error))
    {
        LogErrorWithContext(error, &component);
        return;
    }
    const int32_t classID = component.GetClassIDFromFlags();
    // Needed in addition to CanRemoveComponent, which is skipped under force and which itself
    // refuses only Transform::kClassID, not kRectTransformClassID.
    if (classID == Transform::kClassID || classID == kRectTransformClassID)
    {
        const char* className = ClassNameOf(classID);
        LogErrorWithContext(FormatString("Can't destroy %s component of '%s'. If you want to destroy the game object, "
                                         "please call 'Destroy' on the game object instead. Destroying the %s "
                                         "component is not allowed.",
                                         className, gameObject->GetName(), className),
                            &component);
        return;
    }
    // Callbacks on the way may destroy the component themselves.
    const InstanceID id = component.GetInstanceID();
    if (gameObject->IsActiveInHierarchy())
    {
        // Only a component on an active game object needs this. The lookup by id afterwards must
        // come before any further use of component, as the reference may be dead.
        component.Deactivate(kWillDestroySingleComponentDeactivate);
        if (Object::IDToPointer(id) == nullptr)
            return;
    }
    component.PrepareForDestroy();
    if (Object::IDToPointer(id) == nullptr)
        return;
    // The owner and the index are read afresh, because the callbacks above may have changed the
    // component list. Unlinking comes before deletion so that the owner doesn't keep a pointer to
    // a deleted component.
    GameObject* owner = component.GetGameObjectPtr();
    const int32_t index = owner != nullptr ? owner->GetComponentIndex(&component) : -1;
    if (index < 0)
        LogErrorWithContext("Component Removing internal failure", nullptr);
    else
        owner->RemoveComponentAtIndex(index);
    DestroySingleObject(&component);
}

void DestroyGameObjectImmediate(GameObject& gameObject)
{
    if (GetDisableImmediateDestruction())
    {
        LogErrorWithContext("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                            "animation event callbacks or OnValidate. You must use Destroy instead.",
                            &gameObject);
        return;
    }
    if (gameObject.IsDestroying())
    {
        LogErrorWithContext("Destroying object multiple times. Don't use DestroyImmediate on the same object in "
                            "OnDisable or OnDestroy.",
                            nullptr);
        return;
    }
    const Transform* transform = gameObject.QueryTransform();
    const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    // Damaged data may leave the parent without a game object.
    const GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    // The parent is asked as well, because destroying this game object takes its transform out of
    // the parent's child list.
    if (gameObject.IsActivating() || (parentObject != nullptr && parentObject->IsActivating()))
    {
        LogErrorWithContext("Cannot destroy GameObject while it is being activated or deactivated.", &gameObject);
        return;
    }
    DestroyGameObjectHierarchy(gameObject);
}
} // namespace

// Copies the hooks, so the caller's structure needn't outlive the call. Null restores the
// default-constructed set.
void SetComponentScriptHooks(const ComponentScriptHooks* hooks)
{
    g_ComponentScriptHooks = hooks != nullptr ? *hooks : ComponentScriptHooks();
}

// Hands over the script class and no field values. Nothing happens if the source isn't a behaviour
// script or has no script class.
void CopyBehaviourScriptForClone(const Component& source, Component& clone)
{
    ScriptingClassPtr scriptClass = BehaviourScriptClass(source);
    if (scriptClass != nullptr && g_ComponentScriptHooks.setBehaviourScript != nullptr)
        g_ComponentScriptHooks.setBehaviourScript(clone, scriptClass);
}

// The reference points to a shared list, either the class's row or the common empty one for ids
// out of range, so it remains valid after the call.
const dynamic_array<int32_t>& FindRequiredComponents(int32_t classID)
{
    ComponentRequirementTables* tables = GetRequirementTables();
    return tables != nullptr && IsValidClassIDForTables(classID) ? tables->required[classID] : EmptyClassList();
}

const dynamic_array<int32_t>& FindConflictingComponents(int32_t classID)
{
    ComponentRequirementTables* tables = GetRequirementTables();
    return tables != nullptr && IsValidClassIDForTables(classID) ? tables->conflicting[classID] : EmptyClassList();
}

bool IsMultipleComponentAllowed(int32_t classID)
{
    ComponentRequirementTables* tables = GetRequirementTables();
    return tables != nullptr && IsValidClassIDForTables(classID) && tables->multipleAllowed[classID];
}

// Creates the component together with its missing requirements and returns the requested one. If
// planning is refused, nothing has been created and error holds the reason.
Component* AddComponent(GameObject& gameObject, int32_t classID, ScriptingClassPtr scriptClass, std::string* error)
{
    PendingComponentList toCreate(kMemTempAlloc);
    PendingComponentList pending(kMemTempAlloc);
    if (!CollectComponentsToAdd(gameObject, classID, scriptClass, toCreate, pending, error))
        return nullptr;
    Component* created = nullptr;
    for (const PendingComponent& entry : toCreate)
    {
        std::string produceError;
        // Overwritten on each pass, so the value left is that of the last entry, the requested
        // component. A requirement that can't be produced doesn't stop the loop.
        created = ProduceComponent(gameObject, entry.classID, entry.scriptClass, &produceError);
        // Messages are appended, so a non-null result can still come with error text about a
        // requirement. The caller should therefore pass in an empty string.
        if (error != nullptr && !produceError.empty())
            *error += produceError;
    }
    return created;
}

// Creates and attaches one component without consulting the rule tables; callers that need the
// rules go through AddComponent. The result can be null even after a successful start, if a
// callback destroyed the component.
Component* ProduceComponent(GameObject& gameObject, int32_t classID, ScriptingClassPtr scriptClass, std::string* error)
{
    if (classID == Transform::kClassID && gameObject.QueryTransform() != nullptr)
    {
        Refuse(error, FormatString("Can't add a %s component because one is already added.", "Transform"));
        return nullptr;
    }
    Component* component = static_cast<Component*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    if (component == nullptr)
    {
        Refuse(error,
               FormatString("Can't add component because the component '%s' can't be produced.", ClassNameOf(classID)));
        return nullptr;
    }
    // Taken while the component is known to be alive. After each step that can destroy it, the id
    // is looked up instead of touching the pointer.
    const InstanceID id = component->GetInstanceID();
    component->ResetToDefaults();
    gameObject.AddComponentInternal(component);
    if (classID == kMonoBehaviourClassID && scriptClass != nullptr && g_ComponentScriptHooks.setBehaviourScript)
    {
        g_ComponentScriptHooks.setBehaviourScript(*component, scriptClass);
        // A script callback may have destroyed it.
        if (Object::IDToPointer(id) == nullptr)
            return nullptr;
    }
    // Reset a second time because the component now has its owner and possibly its script, which
    // the first reset came too early for.
    component->ResetToDefaults();
    component->ResetFromContext();
    if (classID == Transform::kClassID || classID == kRectTransformClassID)
    {
        gameObject.EnsureUniqueTransform(classID == Transform::kClassID, false);
        // Merging keeps one transform; it may not be the new one.
        if (Object::IDToPointer(id) == nullptr)
            return gameObject.QueryTransform();
    }
    MessageData data;
    data.SetPointer(component, Component::kClassID);
    // Sent before the component awakes. A receiver may destroy the component, hence the lookup
    // before AwakeAfterLoad.
    gameObject.SendMessage(kOnDidAddComponent, data);
    if (Object::IDToPointer(id) == nullptr)
        return nullptr;
    component->AwakeAfterLoad(4);
    return component;
}

Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error)
{
    static const char kEnginePrefix[] = "KavelEngine.";
    // The array size includes the terminating zero, so 13 - 1 = 12 characters are compared and
    // skipped: "KavelEngine.Camera" becomes "Camera". The comparison is case-sensitive, and name
    // must not be null.
    if (strncmp(name, kEnginePrefix, sizeof(kEnginePrefix) - 1) == 0)
        name += sizeof(kEnginePrefix) - 1;
    const int32_t classID = Object::StringToClassID(name);
    // Engine component classes take precedence over scripts of the same name. A name of an engine
    // class that isn't a component still gets a chance as a script below.
    if (classID >= 0 && Object::IsDerivedFromClassID(classID, Component::kClassID))
        return AddComponent(gameObject, classID, nullptr, error);
    ScriptingClassPtr scriptClass = g_ComponentScriptHooks.findScriptClassWithAsset != nullptr
                                        ? g_ComponentScriptHooks.findScriptClassWithAsset(name)
                                        : nullptr;
    if (scriptClass != nullptr)
        return AddComponent(gameObject, kMonoBehaviourClassID, scriptClass, error);
    // Separates an unknown name from a known class of the wrong kind.
    if (classID < 0)
        Refuse(error, FormatString("Can't add component because class '%s' doesn't exist!", name));
    else
        Refuse(error, FormatString("Can't add component because '%s' is not derived from Component.", name));
    return nullptr;
}

// The names must end with a null const char*, since that is the only thing that stops the reading
// of arguments.
void AddComponentsByName(GameObject& gameObject, const char* name, ...)
{
    va_list names;
    va_start(names, name);
    AddComponentsByNameV(gameObject, name, names);
    va_end(names);
}

// The game object is active and has no hide flags. The component names follow the same rule as in
// AddComponentsByName: a null ends them, and a null componentName means none.
GameObject* CreateGameObject(const char* name, const char* componentName, ...)
{
    va_list names;
    va_start(names, componentName);
    GameObject* gameObject = CreateGameObjectV(name, true, 0, componentName, names);
    va_end(names);
    return gameObject;
}

GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, int32_t hideFlags, const char* componentName,
                                          ...)
{
    va_list names;
    va_start(names, componentName);
    GameObject* gameObject = CreateGameObjectV(name, activate, hideFlags, componentName, names);
    va_end(names);
    return gameObject;
}

GameObject* CreateGameObjectFromScript(const char* name)
{
    // Only a null name is replaced; an empty one is kept. The final nullptr ends the component
    // list.
    return CreateGameObject(name != nullptr ? name : "New Game Object", "Transform", nullptr);
}

// Tells whether a component can go without leaving a sibling short of a requirement. Changes
// nothing on the game object.
bool CanRemoveComponent(Component& component, std::string* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    // A component without an owner, or one its owner doesn't list, gives false and leaves error as
    // it was.
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    const int32_t classID = component.GetClassIDFromFlags();
    if (classID == Transform::kClassID)
        return Refuse(error, FormatString("Can't destroy Transform component of '%s'. If you want to destroy the game "
                                          "object, please call 'Destroy' on the game object instead. Destroying the "
                                          "transform component is not allowed.",
                                          gameObject->GetName()));
    std::string dependents;
    int32_t sameKind = 0;
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const Component* other = gameObject->GetComponentPtrAtIndex(i);
        if (other == nullptr)
            continue;
        const int32_t otherClass = gameObject->GetComponentClassIDAtIndex(i);
        for (int32_t required : FindRequiredComponents(otherClass))
        {
            if (required != classID)
                continue;
            if (!dependents.empty())
                dependents += ", ";
            dependents += ComponentDisplayName(*other);
            // One match is enough, and a row can hold the same requirement twice; without the
            // break such a component would be named twice in the message.
            break;
        }
        // The component itself is counted too, so 2 means another of its kind remains after the
        // removal.
        if (IsSameComponentKind(component, classID, *other))
            ++sameKind;
    }
    // Dependents block the removal only of the last one of a kind. With two of the kind present,
    // sameKind is 2 and either can go.
    if (sameKind < 2 && !dependents.empty())
        return Refuse(error, FormatString("Can't remove %s because %s depends on it",
                                          ComponentDisplayName(component).c_str(), dependents.c_str()));
    // Success clears the string, so text from an earlier call isn't mistaken for a refusal.
    if (error != nullptr)
        error->clear();
    return true;
}

// Sends each object down the path for its kind; null is ignored. Force matters for components
// alone. Asset bundles are refused here, and whatever is left is deleted directly.
void DestroyObjectImmediate(Object* object, bool force)
{
    if (object == nullptr)
        return;
    if (object->IsDerivedFrom(Component::kClassID))
        DestroyComponentImmediate(*static_cast<Component*>(object), force);
    else if (object->IsDerivedFrom(GameObject::kClassID))
        DestroyGameObjectImmediate(*static_cast<GameObject*>(object));
    else if (object->IsDerivedFrom(kAssetBundleClassID))
        LogErrorWithContext("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to "
                            "destroy an AssetBundle.",
                            object);
    else
        DestroySingleObject(object);
}

// Deletes a game object with its descendants, in fixed steps: deactivate, prepare and count,
// detach what must survive, leave the parent, then delete as a batch. It doesn't repeat the
// permission checks of DestroyGameObjectImmediate.
void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    // Done before the walk, while the hierarchy and its components are still complete.
    gameObject.Deactivate(kWillDestroyGameObjectDeactivate);
    Transform* transform = gameObject.QueryTransform();
    if (transform == nullptr)
    {
        // Nothing to walk: the game object and its components alone.
        gameObject.WillDestroyGameObject();
        BatchDelete batch;
        BeginBatchDelete(batch, static_cast<uint32_t>(gameObject.GetComponentCount() + 1));
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
            if (Component* component = gameObject.GetComponentPtrAtIndex(i))
                AddToBatchDelete(component, batch);
        AddToBatchDelete(&gameObject, batch);
        CommitBatchDelete(batch);
        return;
    }
    dynamic_array<Transform*> skipped(kMemTempAlloc);
    const int32_t count = PrepareHierarchyForDestroy(*transform, skipped);
    // A skipped subtree outlives its deleted parent: it becomes a root of its
    // own so that it keeps no link to a deleted transform. It goes first,
    // while the block it is copied out of is still whole.
    for (Transform* root : skipped)
        if (root != transform)
            root->SetParent(nullptr, KeepWorldPose);
    // Each prepared game object counts at least itself, so zero means the root itself was skipped.
    // Nothing is deleted then; the root is only separated from its parent.
    if (count == 0)
    {
        transform->SetParent(nullptr, KeepWorldPose);
        return;
    }
    // The deleted subtree leaves a parent that stays. A game object being
    // destroyed refuses a new parent, so this is not a reparenting.
    transform->RemoveFromParent();
    BatchDelete batch;
    // The count from the preparation is announced before the objects are added, and the deletion
    // is left to the commit.
    BeginBatchDelete(batch, static_cast<uint32_t>(count));
    AddHierarchyToBatch(*transform, batch);
    CommitBatchDelete(batch);
}

// Works from a snapshot of ids, because a receiver may create or destroy game objects. Those
// destroyed meanwhile are no longer found and are skipped; those created meanwhile don't get the
// message.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData& data)
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(GameObject::kClassID, ids);
    for (InstanceID id : ids)
    {
        Object* object = Object::FindInIDMap(id);
        if (object == nullptr)
            continue;
        GameObject* gameObject = static_cast<GameObject*>(object);
        // Tested right before sending, so a game object that an earlier receiver deactivated is
        // left out.
        if (gameObject->IsActiveInHierarchy())
            gameObject->SendMessage(message, data);
    }
}

Component* FindMainCamera()
{
    const GameObjectListNode* head = GameObject::GetActiveGameObjectListHead(kTaggedActiveGameObjects);
    if (head == nullptr)
        return nullptr;
    // The list is a ring whose head is a marker without an entry of its own, so the walk starts
    // after it and ends on returning to it. An empty ring ends at once.
    for (const GameObjectListNode* node = head->next; node != head; node = node->next)
    {
        if (node->owner->GetTag() != kMainCameraTag)
            continue;
        Component* camera = node->owner->QueryComponentExactClassID(kCameraClassID);
        // A tagged game object whose camera is missing or disabled doesn't end the search. The
        // first enabled camera in list order is returned.
        if (camera != nullptr && camera->IsDerivedFrom(Behaviour::kClassID) &&
            static_cast<Behaviour*>(camera)->GetEnabled())
            return camera;
    }
    return nullptr;
}

// Appends in list order and keeps what result already holds.
void FindGameObjectsWithTag(uint16_t tag, dynamic_array<GameObject*>& result)
{
    const GameObjectListNode* head = GameObject::GetActiveGameObjectListHead(kTaggedActiveGameObjects);
    if (head == nullptr)
        return;
    for (const GameObjectListNode* node = head->next; node != head; node = node->next)
        if (node->owner->GetTag() == tag)
            result.push_back(node->owner);
}

// Finds engine components by class, derived ones included, and behaviours by script class. A
// behaviour lookup without a script class gives null, not just any script.
Component* FindComponentOrScript(GameObject& gameObject, int32_t classID, ScriptingClassPtr scriptClass)
{
    if (classID != kMonoBehaviourClassID)
        return gameObject.QueryComponentDerivedFrom(classID);
    if (scriptClass == nullptr)
        return nullptr;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && IsScriptSubclassOf(BehaviourScriptClass(*component), scriptClass))
            return component;
    }
    return nullptr;
}

// The game object's own components are included, ahead of those of its children. Without a
// transform there are no children to walk, so its own are all there is.
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int32_t classID,
                             dynamic_array<Component*>& result)
{
    Transform* transform = gameObject.QueryTransform();
    if (transform != nullptr)
        CollectComponentsInChildren(*transform, includeInactive, classID, result);
    else
        AppendComponentsDerivedFrom(gameObject, includeInactive, classID, result);
}

std::string GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string type;
    // The class id test comes first because it is what makes the cast to Component valid. A
    // behaviour without a script class falls through to the engine class name.
    if (IsBehaviourScript(*object) && BehaviourScriptClass(*static_cast<Component*>(object)) != nullptr)
        type = ScriptClassName(BehaviourScriptClass(*static_cast<Component*>(object)));
    else
        type = FormatString("KavelEngine.%s", ClassNameOf(object->GetClassIDFromFlags()));
    // A script class Mover on an object named Cart gives "Cart (Mover)", while an engine class is
    // written with the "KavelEngine." prefix.
    return FormatString("%s (%s)", object->GetName(), type.c_str());
}

// Accepts any object. Null comes back for kinds other than components and game objects, and for a
// component that has no game object.
Transform* GetTransformOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->IsDerivedFrom(Component::kClassID))
    {
        GameObject* gameObject = static_cast<Component*>(object)->GetGameObjectPtr();
        return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    }
    if (object->IsDerivedFrom(GameObject::kClassID))
        return static_cast<GameObject*>(object)->QueryTransform();
    return nullptr;
}

std::string GetHierarchyPath(Object* object)
{
    std::string path;
    // Climbs from the object to the root and inserts each name in front. For C under B under A the
    // path grows from "C" to "B/C" to "A/B/C". It stays empty if there is no transform.
    for (const Transform* transform = GetTransformOf(object); transform != nullptr; transform = transform->GetParent())
    {
        if (!path.empty())
            path.insert(0, "/");
        path.insert(0, transform->GetName());
    }
    return path;
}

std::string GetHierarchyPathMessage(Object* object)
{
    const std::string path = GetHierarchyPath(object);
    // An empty path gives an empty message, so callers can append the result without a check.
    return path.empty() ? std::string() : "Scene hierarchy path \"" + path + "\"";
}
