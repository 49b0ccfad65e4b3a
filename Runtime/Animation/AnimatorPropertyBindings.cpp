/*
 * Connects an animator's clip curves to the scene and moves values both ways. At bind time the
 * hierarchy is turned into path hashes, the bindings of a clip set are matched to them, and the
 * result is a set of records plus a value set with slot numbers and defaults. At run time the
 * write functions walk those records in the order in which the slots were counted, so binder,
 * default capture and writers must count alike. Fields are found through tables that a shared
 * cache builds from type trees. Targets carry destroy callbacks that point back at the bindings,
 * so bindings must be torn down by their own destroy function. A second, smaller kind of binding
 * links skeleton nodes to transforms for human bones and optimised children.
 */
#include "Runtime/Animation/AnimatorPropertyBindings.h"

#include "Runtime/Animation/AvatarRootSearch.h"
#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectTypeTree.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using namespace kinetra;

namespace
{

// Null until the static registration below creates it and again after cleanup. BindProperties
// tests for that and then leaves float and object-reference curves unbound.
PropertyBindingCache* g_PropertyBindingCache = nullptr;

// The reload callback carries no user data, so it reaches the cache through the global. Class
// tables stay, because native layouts do not depend on the script domain; script tables are keyed
// by a managed class pointer and hold managed offsets, which end with the domain.
void DropScriptFieldTablesOfCache()
{
    if (g_PropertyBindingCache != nullptr)
        g_PropertyBindingCache->DropScriptFieldTables();
}

void CreatePropertyBindingCache(void*)
{
    // Raw memory with placement new: the matching teardown has to run the destructor by hand and
    // free under the same memory label.
    void* memory = KAVEL_MALLOC_ALIGNED(kMemAnimation, sizeof(PropertyBindingCache), 16);
    g_PropertyBindingCache = new (memory) PropertyBindingCache();
    GlobalCallbacks::Get().didReloadScriptDomain.Register(&DropScriptFieldTablesOfCache);
}

void DestroyPropertyBindingCache(void*)
{
    if (g_PropertyBindingCache == nullptr)
        return;
    // Unregistering comes before destruction, so a domain reload cannot call into a cache that is
    // being taken apart.
    GlobalCallbacks::Get().didReloadScriptDomain.Unregister(&DropScriptFieldTablesOfCache);
    g_PropertyBindingCache->~PropertyBindingCache();
    KAVEL_FREE(kMemAnimation, g_PropertyBindingCache);
    g_PropertyBindingCache = nullptr;
}

RuntimeStaticRegistration g_PropertyBindingCacheRegistration(&CreatePropertyBindingCache, &DestroyPropertyBindingCache,
                                                             0);

// Uses the same begin, update and finish steps as the table builder, so the hash of a whole dotted
// name equals the hash built up piece by piece while walking the fields.
uint32_t FieldPathHash(const char* text)
{
    return CrcFinish(CrcUpdate(CrcBegin(), text, std::strlen(text)));
}

// Returns the bound kind of a leaf a float curve can write, or 0 for a field that gets no table
// entry. The flag test comes first and outranks the type name.
int32_t FieldKindOf(const TypeTreeIterator& field)
{
    const uint32_t flags = field->m_MetaFlag;
    if ((flags & 0x800000u) != 0)
        return 0;
    const char* type = field.Type();
    if (std::strcmp(type, "float") == 0)
        return kBoundFloatField;
    if (std::strcmp(type, "bool") == 0)
        return kBoundBoolField;
    // A UInt8 counts as a bool just when its meta flag 0x100 is set; a plain byte stays unbound.
    if (std::strcmp(type, "UInt8") == 0 && (flags & 0x100u) != 0)
        return kBoundBoolField;
    return 0;
}

// Where the fields of one level of a script's layout sit in the managed
// instance: the class declaring them and the offset of their container
// (0 for the instance itself, a struct's place for the fields of a struct
// held in place). No class where the level has no fixed place.
struct ManagedLevel
{
    ScriptingClassPtr klass = nullptr;
    int32_t base = 0;
};

// Compared with ScriptingTypeGetTypeCode. A value type lies in place inside its container, so the
// walk can go on into it with a fixed offset; a class field holds a reference and ends the managed
// level.
constexpr int32_t kManagedValueTypeCode = 17;
constexpr int32_t kManagedClassTypeCode = 18;

// Searches from the given class towards its base classes, so a name declared in both resolves to
// the derived class's field. Returns null when no class in the chain has it.
ScriptingFieldPtr FindManagedField(ScriptingClassPtr klass, const char* name)
{
    for (; klass != nullptr; klass = ScriptingClassGetParent(klass))
        if (ScriptingFieldPtr field = ScriptingClassGetFieldByName(klass, name))
            return field;
    return nullptr;
}

// The engine class a script's object-reference field declares, or -1 where
// it binds nothing: not a class, no engine class, or one as general as
// Object or any script.
int32_t DeclaredReferenceClassID(ScriptingFieldPtr field)
{
    ScriptingTypePtr type = ScriptingFieldGetType(field);
    if (type == nullptr || ScriptingTypeGetTypeCode(type) != kManagedClassTypeCode)
        return -1;
    const int32_t classID = GetClassIDFromScriptingClass(ScriptingClassFromType(type));
    // Folding the two general cases into -1 leaves the caller a single value to test.
    return classID == 0 || classID == MonoBehaviour::kClassID ? -1 : classID;
}

// Walks the layout depth first and carries the running CRC of the dotted path down, so no path
// string is built. A field a with a child b adds an entry for the hash of a.b. The managed level
// runs alongside: it is the same container seen through the script class, and it has no class when
// a native object is walked.
void CollectFieldTableEntries(const TypeTreeIterator& first, uint32_t parentState, bool script,
                              const ManagedLevel& level, std::vector<FieldTableEntry>& entries)
{
    for (TypeTreeIterator field = first; field; field = field.Next())
    {
        uint32_t state = parentState;
        // The state still has its starting value at the top level, so first names get no leading
        // dot: position, then x, hashes as position.x and not as .position.x.
        if (state != CrcBegin())
            state = CrcUpdate(state, ".", 1);
        const char* name = field.Name();
        state = CrcUpdate(state, name, std::strlen(name));
        const uint32_t offset = field.GetByteOffset();
        const bool inScript =
            offset != TypeTreeNode::kNoByteOffset && (offset & TypeTreeNode::kScriptInstanceOffsetBit) != 0;
        // Offsets with the script bit count from the managed instance, the others from the native
        // object. A table holds one sort, because its binder adds them all to a single base
        // address; mixing them would point a write into the wrong object.
        if (offset != TypeTreeNode::kNoByteOffset && inScript == script)
        {
            // Containers usually have kind 0 here and add nothing themselves, but the recursion
            // below still visits their children.
            const int32_t kind = FieldKindOf(field);
            if (kind != 0)
                entries.push_back(
                    FieldTableEntry{CrcFinish(state),
                                    static_cast<int32_t>(offset & ~TypeTreeNode::kScriptInstanceOffsetBit), kind, -1});
        }
        // Starts without a class, so the children of arrays, of references and of fields with no
        // managed counterpart find no managed field and add no reference entries.
        ManagedLevel nested;
        if (ScriptingFieldPtr managed = level.klass != nullptr ? FindManagedField(level.klass, name) : nullptr)
        {
            // A script's object reference holds the wrapper, so the layout
            // gives it no offset: the managed field does.
            const int32_t fieldOffset = level.base + ScriptingFieldGetOffset(managed);
            // A cheap look at the layout first: a reference has children, and the first of them is
            // a leaf. A struct of floats has the same shape, but DeclaredReferenceClassID turns it
            // down because its type code is not that of a class.
            const TypeTreeIterator firstChild = field.Children();
            if (firstChild && !firstChild.Children())
                if (const int32_t classID = DeclaredReferenceClassID(managed); classID != -1)
                    entries.push_back(
                        FieldTableEntry{CrcFinish(state), fieldOffset, kBoundObjectReferenceField, classID});
            ScriptingTypePtr type = ScriptingFieldGetType(managed);
            // Field offsets inside a value type are counted as if it were boxed, with an object
            // header in front, while a struct held in place has none. With a 16 byte header, a
            // struct at offset 24 gives base 8; its field reported at 20 then lands at 28, four
            // bytes into the struct.
            if (type != nullptr && ScriptingTypeGetTypeCode(type) == kManagedValueTypeCode)
                nested = ManagedLevel{ScriptingClassFromType(type),
                                      fieldOffset - static_cast<int32_t>(kScriptingObjectHeaderSize)};
        }
        CollectFieldTableEntries(field.Children(), state, script, nested, entries);
    }
}

} // namespace

// Builds the lookup table of one layout. A null script class means a native object: native offsets
// are collected and object references are not. The caller owns the result and releases it with
// FreeFieldTable.
FieldTable* BuildFieldTable(const TypeTree& tree, int32_t classID, const void* scriptClass)
{
    std::vector<FieldTableEntry> entries;
    const TypeTreeIterator root = tree.Root();
    if (root)
        CollectFieldTableEntries(root.Children(), CrcBegin(), scriptClass != nullptr,
                                 ManagedLevel{static_cast<ScriptingClassPtr>(scriptClass), 0}, entries);
    // Puts the entries in hash order instead of layout order. The sort is not stable, so entries
    // with equal hashes end up side by side in no fixed order.
    std::sort(entries.begin(), entries.end(),
              [](const FieldTableEntry& a, const FieldTableEntry& b) { return a.hash < b.hash; });
    // Header and entries share one block, with the entries starting right behind the header. One
    // free releases both, and the entries pointer must not be freed by itself.
    void* block =
        KAVEL_MALLOC_ALIGNED(kMemAnimation, sizeof(FieldTable) + sizeof(FieldTableEntry) * entries.size(), 16);
    FieldTable* table = new (block) FieldTable();
    table->scriptClass = scriptClass;
    table->classID = classID;
    table->count = entries.size();
    table->entries = reinterpret_cast<FieldTableEntry*>(table + 1);
    // An empty vector may return a null data pointer, which memcpy does not accept even for zero
    // bytes.
    if (!entries.empty())
        std::memcpy(static_cast<void*>(table->entries), entries.data(), sizeof(FieldTableEntry) * entries.size());
    return table;
}

void FreeFieldTable(FieldTable* table)
{
    if (table != nullptr)
        KAVEL_FREE(kMemAnimation, table);
}

// Null before the runtime statics are set up and after they are torn down; callers have to check.
PropertyBindingCache* PropertyBindingCache::Get()
{
    return g_PropertyBindingCache;
}

// Both native tables get their full size here, so an index that passed the range check can be used
// directly and the vectors do not grow later. The hash of the active flag's name is computed once
// for BindGenericProperty to compare with.
PropertyBindingCache::PropertyBindingCache()
    : m_CustomBindings(kCustomTypeCount, nullptr), m_ClassFieldTables(kClassTableCount, nullptr),
      m_IsActiveHash(FieldPathHash("m_IsActive"))
{
}

PropertyBindingCache::~PropertyBindingCache()
{
    DropAllFieldTables();
}

// Keeps one binding per custom type: a second registration of the type replaces the first. A type
// outside the table is ignored. The cache stores the bare pointer and does not delete the binding.
void PropertyBindingCache::RegisterCustomBinding(int32_t classID, int32_t customType, IAnimationBinding* binding)
{
    if (customType < 0 || customType >= kCustomTypeCount)
        return;
    // Packs the type into the high half and the class into the low half: type 5 with class 23
    // becomes 0x0000000500000017. The unsigned cast keeps a negative class from sign-extending
    // over the type.
    m_Registrations.push_back((static_cast<uint64_t>(customType) << 32) | static_cast<uint32_t>(classID));
    m_CustomBindings[static_cast<size_t>(customType)] = binding;
}

// Clears the slot just when it still holds this binding, so a late call for a binding that has
// been replaced does not remove its successor.
void PropertyBindingCache::UnregisterCustomBinding(int32_t customType, IAnimationBinding* binding)
{
    if (customType >= 0 && customType < kCustomTypeCount &&
        m_CustomBindings[static_cast<size_t>(customType)] == binding)
        m_CustomBindings[static_cast<size_t>(customType)] = nullptr;
}

IAnimationBinding* PropertyBindingCache::GetCustomBinding(int32_t customType) const
{
    if (customType < 0 || customType >= kCustomTypeCount)
        return nullptr;
    return m_CustomBindings[static_cast<size_t>(customType)];
}

// Tables are built on first use from whichever object asks first and then serve its whole class,
// so the layout must not differ between instances. A class ID outside the table returns null,
// which BindTableField treats as nothing to bind.
const FieldTable* PropertyBindingCache::GetClassFieldTable(Object& object)
{
    const int32_t classID = object.GetClassID();
    if (classID < 0 || classID >= kClassTableCount)
        return nullptr;
    // A reference to the cache slot, so the assignment below stores the new table in the cache.
    FieldTable*& table = m_ClassFieldTables[static_cast<size_t>(classID)];
    if (table == nullptr)
    {
        TypeTree tree(kMemTempAlloc);
        GenerateTypeTree(object, tree);
        table = BuildFieldTable(tree, classID, nullptr);
        ++m_BuiltTables;
    }
    return table;
}

// Looks the script class up linearly and builds its table on a miss. The pointer returned is good
// until DropScriptFieldTables runs, so it is for use during binding and not for keeping.
const FieldTable* PropertyBindingCache::GetScriptFieldTable(Object& behaviour, const void* scriptClass)
{
    for (FieldTable* table : m_ScriptFieldTables)
        if (table->scriptClass == scriptClass)
            return table;
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(behaviour, tree);
    m_ScriptFieldTables.push_back(BuildFieldTable(tree, behaviour.GetClassID(), scriptClass));
    ++m_BuiltTables;
    return m_ScriptFieldTables.back();
}

// Frees the tables handed out by GetScriptFieldTable. The binders copy offset and class out of an
// entry, so their records hold no pointer into a table.
void PropertyBindingCache::DropScriptFieldTables()
{
    for (FieldTable* table : m_ScriptFieldTables)
        FreeFieldTable(table);
    m_ScriptFieldTables.clear();
}

// The class slots are set back to null, so the next request rebuilds them. Custom bindings are
// left as registered.
void PropertyBindingCache::DropAllFieldTables()
{
    DropScriptFieldTables();
    for (FieldTable*& table : m_ClassFieldTables)
    {
        FreeFieldTable(table);
        table = nullptr;
    }
}

// Lists the root and its descendants, parents before children, with the hash of the path below the
// root. The root's own name takes no part, so a model can be renamed without losing its bindings.
// Siblings of the same name share a hash; both are listed, and lookups that take the first match
// get the earlier one.
void CollectHierarchyPaths(Transform& root, const Skeleton* skeleton, std::vector<HierarchyPathEntry>& entries)
{
    struct Walker
    {
        const Skeleton* skeleton;
        std::vector<HierarchyPathEntry>& entries;
        void Visit(Transform& transform, uint32_t state, bool isRoot)
        {
            // Path 0 stands for the root itself. Without a skeleton, or for a path the skeleton
            // lacks, the node below becomes -1.
            const uint32_t hash = isRoot ? 0 : CrcFinish(state);
            const int32_t node = skeleton != nullptr ? FindSkeletonNode(*skeleton, hash) : -1;
            entries.push_back(HierarchyPathEntry{hash, &transform, node});
            for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
            {
                Transform& child = transform.GetChild(i);
                // The child continues from the parent's unfinished state, so the names above it
                // are not hashed again.
                Visit(child, AppendPathHash(state, child.GetGameObject().GetName()), false);
            }
        }
    };
    Walker{skeleton, entries}.Visit(root, CrcBegin(), true);
}

namespace
{

// The behaviour of the game object running the binding's script (or a
// script derived from it), or null.
MonoBehaviour* FindBindingBehaviour(GameObject& gameObject, const GenericBinding& binding)
{
    // The cast gives null both for a missing object and for one that is not a script, so the
    // single test covers both.
    MonoScript* script = dynamic_cast<MonoScript*>(Object::IDToPointer(binding.script));
    if (script == nullptr || script->GetClass() == nullptr)
        return nullptr;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(&gameObject.GetComponentAtIndex(i));
        // A behaviour without a managed instance has no fields to write to, since BindScriptField
        // takes addresses inside that instance. The search goes on, and the first suitable
        // component in order is taken.
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        ScriptingClassPtr klass = behaviour->GetScriptClass();
        if (klass != nullptr && (klass == script->GetClass() || ScriptingClassIsSubclassOf(klass, script->GetClass())))
            return behaviour;
    }
    return nullptr;
}

// The class ID of a script component does not tell which script it runs, so those go by the script
// asset of the binding; other classes are found by class ID, derived classes included.
Object* FindCustomBindingTarget(GameObject& gameObject, const GenericBinding& binding)
{
    if (binding.classID == MonoBehaviour::kClassID)
        return FindBindingBehaviour(gameObject, binding);
    return gameObject.QueryComponentDerivedFrom(binding.classID);
}

// Lets the registered binding resolve the attribute on the target and keeps the word it fills in.
// On failure it returns -1 and leaves the record as it was.
int32_t BindCustomProperty(PropertyBindingCache& cache, const GenericBinding& binding, GameObject& gameObject,
                           BoundProperty& bound)
{
    IAnimationBinding* custom = cache.GetCustomBinding(binding.customType);
    Object* target = custom != nullptr ? FindCustomBindingTarget(gameObject, binding) : nullptr;
    if (target == nullptr)
        return -1;
    BoundCurve word;
    word.targetObject = target;
    const int32_t type = custom->BindValue(*target, binding, word);
    if (type == -1)
        return -1;
    bound = BoundProperty();
    bound.targetObject = target;
    bound.boundAttribute = word.boundAttribute;
    // The custom type becomes the record's kind, which sends reads and writes to the default
    // branch of their switches and from there to the binding. That holds as long as custom types
    // stay apart from the built-in kinds those switches name.
    bound.kind = binding.customType;
    bound.binding = custom;
    return type;
}

// The field of a table entry: a float curve takes floats and bools, an
// object-reference curve the script's object references.
int32_t BindTableField(const FieldTable* table, uint32_t attribute, uint8_t* base, Object& target, bool objectReference,
                       BoundProperty& bound)
{
    const FieldTableEntry* entry = table != nullptr ? FindFieldTableEntry(*table, attribute) : nullptr;
    // Cleared before the first exit, so a failed lookup leaves an unbound record rather than an
    // old address.
    bound = BoundProperty();
    if (entry == nullptr)
        return -1;
    // For a float or bool the result is the value kind, for a reference the declared class ID. A
    // curve of the wrong sort gets -1: a reference curve aimed at a bool field binds nothing.
    int32_t type = -1;
    if (!objectReference && entry->kind == kBoundBoolField)
        type = kBoundBoolValue;
    else if (!objectReference && entry->kind == kBoundFloatField)
        type = kBoundFloatValue;
    else if (objectReference && entry->kind == kBoundObjectReferenceField)
        type = entry->referencedClassID;
    if (type == -1)
        return -1;
    // A direct address into the target, good just as long as the target lives. This is why the
    // binders register a destroy callback that clears the record.
    bound.address = base + entry->offset;
    bound.kind = entry->kind;
    bound.targetObject = &target;
    // The write checks what it stores against the field's declared class.
    if (entry->kind == kBoundObjectReferenceField)
        bound.boundAttribute = static_cast<uint32_t>(entry->referencedClassID);
    return type;
}

int32_t BindScriptField(PropertyBindingCache& cache, const GenericBinding& binding, GameObject& gameObject,
                        bool objectReference, BoundProperty& bound)
{
    MonoBehaviour* behaviour = FindBindingBehaviour(gameObject, binding);
    if (behaviour == nullptr)
        return -1;
    // The table belongs to the component's own class, which may derive from the binding's script
    // and so have its own layout. The address base is the managed instance, while the native
    // behaviour is the target, since callbacks and change notices go through it.
    const FieldTable* table = cache.GetScriptFieldTable(*behaviour, behaviour->GetScriptClass());
    return BindTableField(table, binding.attribute, reinterpret_cast<uint8_t*>(behaviour->GetInstance()), *behaviour,
                          objectReference, bound);
}

// What both binders share: stored bindings come from files, so types and
// classes beyond the tables bind nothing; custom types and scripts bind alike.
// Returns false when the binding is left to the caller's own kinds.
bool BindSharedKinds(PropertyBindingCache& cache, const GenericBinding& binding, GameObject& gameObject,
                     bool objectReference, BoundProperty& bound, int32_t& type)
{
    // A result of true with type still -1 means the binding was dealt with and binds nothing. The
    // range checks come first; after them a custom type outranks the class, so a script component
    // with a custom type goes to the registered binding and not to its fields.
    type = -1;
    if (binding.customType >= PropertyBindingCache::kCustomTypeCount ||
        binding.classID >= PropertyBindingCache::kClassTableCount)
        return true;
    if (binding.customType != 0)
        type = BindCustomProperty(cache, binding, gameObject, bound);
    else if (binding.classID == MonoBehaviour::kClassID)
        type = BindScriptField(cache, binding, gameObject, objectReference, bound);
    else
        return false;
    return true;
}

} // namespace

// Resolves a float curve on one object and returns its value kind, or -1. The caller should pass a
// fresh record, because some paths return without writing to it.
int32_t BindGenericProperty(PropertyBindingCache& cache, const GenericBinding& binding, Transform& transform,
                            BoundProperty& bound)
{
    GameObject& gameObject = transform.GetGameObject();
    int32_t type = -1;
    if (BindSharedKinds(cache, binding, gameObject, false, bound, type))
        return type;
    switch (binding.classID)
    {
    // Animator curves succeed without touching the record. It stays unbound, so the curve has a
    // value slot but no scene object is written.
    case kBindingAnimatorClassID:
        return kBoundFloatValue;
    case GameObject::kClassID:
        // Path 0 is the root of the bound hierarchy, so curves can switch the objects below it on
        // and off but not the root itself.
        if (binding.attribute != cache.GetIsActiveHash() || binding.path == 0)
            return -1;
        bound = BoundProperty();
        bound.kind = kBoundGameObjectActive;
        bound.targetObject = &gameObject;
        return kBoundBoolValue;
    default:
    {
        // The component may be of a class derived from the one in the binding. Its table is picked
        // by its own class, so the offsets fit the object they are added to.
        Component* component = gameObject.QueryComponentDerivedFrom(binding.classID);
        if (component == nullptr)
            return -1;
        return BindTableField(cache.GetClassFieldTable(*component), binding.attribute,
                              reinterpret_cast<uint8_t*>(component), *component, false, bound);
    }
    }
}

int32_t BindObjectReferenceProperty(PropertyBindingCache& cache, const GenericBinding& binding, Transform& transform,
                                    BoundProperty& bound)
{
    int32_t type = -1;
    // The result can be ignored: when the shared kinds do not apply, the type is still -1. Native
    // classes therefore bind object references just through custom types.
    BindSharedKinds(cache, binding, transform.GetGameObject(), true, bound, type);
    return type;
}

namespace
{

// Zero elements give null, which FreeBindingArray accepts. Elements are value-initialised, so
// pointers start null and bytes start 0. Freeing runs no destructors, so T must not need one.
template <class T> T* NewBindingArray(size_t count, memory::Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    T* array = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T) < 8 ? 8 : alignof(T)));
    for (size_t i = 0; i < count; ++i)
        new (&array[i]) T();
    return array;
}

void FreeBindingArray(void* array, memory::Allocator& allocator)
{
    if (array != nullptr)
        allocator.Deallocate(array);
}

// Visits transform, float and reference records, the ones that can carry a destroy callback.
// Registration and teardown both use it, so they cover the same records. The bindings are const,
// but the records can still be changed because they are reached through pointers.
template <class Visit> void ForEachBoundRecord(const AnimatorPropertyBindings& bindings, Visit visit)
{
    for (uint32_t i = 0; i < bindings.transformCount; ++i)
        visit(bindings.transformBindings[i]);
    for (uint32_t i = 0; i < bindings.floatCount; ++i)
        visit(bindings.floatBindings[i]);
    for (uint32_t i = 0; i < bindings.objectReferenceCount; ++i)
        visit(bindings.objectReferenceBindings[i]);
}

// A destroyed target leaves every record that writes it unbound.
void OnBoundTargetEvent(void* userData, Object* sender, int32_t eventKind)
{
    if (eventKind != kObjectEventWillDestroy)
        return;
    AnimatorPropertyBindings& bindings = *static_cast<AnimatorPropertyBindings*>(userData);
    // Transform records keep their attribute: it orders the slots of the rest.
    for (uint32_t i = 0; i < bindings.transformCount; ++i)
        if (bindings.transformBindings[i].targetObject == sender)
            bindings.transformBindings[i].targetObject = nullptr;
    // A float or reference record has its slot in its own index, so it can be cleared whole
    // without shifting its neighbours.
    for (uint32_t i = 0; i < bindings.floatCount; ++i)
        if (bindings.floatBindings[i].targetObject == sender)
            bindings.floatBindings[i] = BoundProperty();
    for (uint32_t i = 0; i < bindings.objectReferenceCount; ++i)
        if (bindings.objectReferenceBindings[i].targetObject == sender)
            bindings.objectReferenceBindings[i] = BoundProperty();
}

// The first three values index the slot counters and the triples of nodeValueSlots. kSlotNone lies
// past both, so it has to be filtered out before it is used as an index.
enum TransformSlotKind
{
    kSlotPosition = 0,
    kSlotRotation = 1,
    kSlotScale = 2,
    kSlotNone = 3,
};

TransformSlotKind SlotKindOfAttribute(uint32_t attribute)
{
    switch (attribute)
    {
    case kBindTransformPosition:
        return kSlotPosition;
    // Euler curves share the quaternion slots. Bindings of rotation, Euler, rotation take slots 0,
    // 1 and 2 of the same array.
    case kBindTransformRotation:
    case kBindTransformEuler:
        return kSlotRotation;
    case kBindTransformScale:
        return kSlotScale;
    default:
        return kSlotNone;
    }
}

// The components of a transform binding in the units of its constant
// (Euler angles in degrees).
uint32_t TransformComponents(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale,
                             uint32_t attribute, float* out)
{
    // Returns how many floats it wrote: 3, or 4 for a quaternion, or 0 for an unknown attribute.
    // The output needs room for four.
    switch (attribute)
    {
    case kBindTransformPosition:
    case kBindTransformScale:
    {
        const Vector3f& v = attribute == kBindTransformPosition ? position : scale;
        out[0] = v.x, out[1] = v.y, out[2] = v.z;
        return 3;
    }
    case kBindTransformRotation:
        out[0] = rotation.x, out[1] = rotation.y, out[2] = rotation.z, out[3] = rotation.w;
        return 4;
    case kBindTransformEuler:
    {
        const Vector3f e = QuaternionToEuler(rotation, OrderZXY);
        // The factor is 180 divided by pi: a quarter turn of 1.5707963 radians comes out as about
        // 90, the unit of the stored Euler constants.
        out[0] = e.x * 57.295776f, out[1] = e.y * 57.295776f, out[2] = e.z * 57.295776f;
        return 3;
    }
    default:
        return 0;
    }
}

uint32_t CurrentTransformComponents(const Transform& transform, uint32_t attribute, float* out)
{
    return TransformComponents(transform.GetLocalPosition(), transform.GetLocalRotation(), transform.GetLocalScale(),
                               attribute, out);
}

// Reads a bound record back as a curve value. An unbound record must not get here, since the
// default branch goes through its binding pointer; CaptureDefaultValues checks the kind first.
// Bools read as 0 or 1, well clear of the dead zone used on writing.
float ReadBoundFloat(const BoundProperty& record)
{
    switch (record.kind)
    {
    case kBoundFloatField:
        return *static_cast<const float*>(record.address);
    case kBoundBoolField:
        return *static_cast<const uint8_t*>(record.address) != 0 ? 1.0f : 0.0f;
    case kBoundGameObjectActive:
        return static_cast<const GameObject*>(record.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
    default:
        return record.binding->GetFloatValue(record);
    }
}

int32_t ReadBoundObjectReference(const BoundProperty& record)
{
    if (record.kind == kBoundObjectReferenceField)
    {
        ScriptingObjectPtr wrapper = *static_cast<ScriptingObjectPtr*>(record.address);
        // No object reads as ID 0, which WriteObjectReferenceProperties turns back into none.
        return wrapper != nullptr ? GetInstanceIDFromScriptingWrapper(wrapper) : 0;
    }
    return record.binding->GetPPtrValue(record);
}

// Fills the defaults with what the bound objects hold now. With optimised bindings there are no
// transform records, so CaptureOptimizedDefaults supplies that part from the avatar.
void CaptureDefaultValues(const AnimatorPropertyBindings& bindings, const ClipSetBindings& set,
                          const ControllerConstant* controller, ValueArray& defaults)
{
    uint32_t next[3] = {};
    for (uint32_t i = 0; i < bindings.transformCount; ++i)
    {
        const BoundProperty& record = bindings.transformBindings[i];
        const TransformSlotKind slotKind = SlotKindOfAttribute(static_cast<uint32_t>(record.kind));
        const uint32_t kind = SlotKindOfAttribute(set.transformBindings[i].attribute);
        if (kind == kSlotNone)
            continue;
        // The slot is taken before the target is checked, so unbound records still use one up.
        // Position of A, rotation of A, position of B get slots 0, 0 and 1, whether or not A was
        // found.
        const uint32_t slot = next[kind]++;
        if (record.targetObject == nullptr || slotKind == kSlotNone)
            continue;
        const Transform& transform = *static_cast<const Transform*>(record.targetObject);
        if (kind == kSlotPosition && slot < defaults.m_PositionValues.m_Count)
        {
            const Vector3f v = transform.GetLocalPosition();
            defaults.m_PositionValues[slot] = float3{v.x, v.y, v.z, 0};
        }
        else if (kind == kSlotRotation && slot < defaults.m_QuaternionValues.m_Count)
        {
            const Quaternionf q = transform.GetLocalRotation();
            defaults.m_QuaternionValues[slot] = float4{q.x, q.y, q.z, q.w};
        }
        else if (kind == kSlotScale && slot < defaults.m_ScaleValues.m_Count)
        {
            const Vector3f v = transform.GetLocalScale();
            defaults.m_ScaleValues[slot] = float3{v.x, v.y, v.z, 0};
        }
    }
    for (uint32_t i = 0; i < bindings.floatCount && i < defaults.m_FloatValues.m_Count; ++i)
        if (bindings.floatBindings[i].kind != kBoundUnbound)
            defaults.m_FloatValues[i] = ReadBoundFloat(bindings.floatBindings[i]);
    for (uint32_t i = 0; i < bindings.objectReferenceCount && i < defaults.m_IntValues.m_Count; ++i)
        if (bindings.objectReferenceBindings[i].kind != kBoundUnbound)
            defaults.m_IntValues[i] = ReadBoundObjectReference(bindings.objectReferenceBindings[i]);

    // Float parameters that a curve drives take the controller's default instead. This runs after
    // the float loop, so it overrides a value read from the scene. With curve index 5 and
    // parameter index 1, float slot 5 receives the controller's second default float. A negative
    // curve index means that no curve drives the parameter.
    const ClipBindingSet& constant = *set.setConstant;
    const ValueArrayConstant* parameters = controller != nullptr ? controller->m_Values.Get() : nullptr;
    const ValueArray* parameterDefaults = controller != nullptr ? controller->m_DefaultValues.Get() : nullptr;
    if (parameters == nullptr || parameterDefaults == nullptr)
        return;
    for (uint32_t p = 0; p < constant.m_ParameterCount && p < parameters->m_ValueArray.m_Count; ++p)
    {
        const int32_t slot = constant.m_ParameterCurveIndex[p];
        const ValueConstant& parameter = parameters->m_ValueArray[p];
        if (slot < 0 || parameter.m_Type != kFloatType ||
            static_cast<uint32_t>(slot) >= defaults.m_FloatValues.m_Count ||
            parameter.m_Index >= parameterDefaults->m_FloatValues.m_Count)
            continue;
        defaults.m_FloatValues[static_cast<uint32_t>(slot)] = parameterDefaults->m_FloatValues[parameter.m_Index];
    }
}

// Many records can name the same object; the check registers it once, and the one callback clears
// all its records. The address of the bindings is the callback's user data, so they must stay
// where they are.
void RegisterTargetCallback(Object* target, AnimatorPropertyBindings& bindings)
{
    if (target != nullptr && !Object::HasEventCallback(*target, &OnBoundTargetEvent, &bindings))
        Object::AddEventCallback(*target, &OnBoundTargetEvent, &bindings);
}

const HierarchyPathEntry* FindHierarchyEntry(const std::vector<HierarchyPathEntry>& entries, uint32_t path)
{
    for (const HierarchyPathEntry& entry : entries)
        if (entry.pathHash == path)
            return &entry;
    return nullptr;
}

} // namespace

namespace
{

const Skeleton* AvatarSkeletonOf(const AvatarConstant* avatar)
{
    return avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
}

// Where nothing animates a node.
const SkeletonPose* AvatarDefaultPose(const AvatarConstant* avatar)
{
    // The avatar's default pose is preferred, with the skeleton pose as the fallback; the result
    // can still be null.
    if (avatar == nullptr)
        return nullptr;
    return avatar->m_DefaultPose.Get() != nullptr ? avatar->m_DefaultPose.Get() : avatar->m_AvatarSkeletonPose.Get();
}

// The avatar node of each human bone (-1 where the avatar lacks it); empty
// unless the avatar has a human whose skeleton has nodes.
std::vector<int32_t> HumanBoneNodes(const AvatarConstant* avatar)
{
    std::vector<int32_t> nodes;
    const HumanDescription* human = avatar != nullptr ? avatar->m_Human.Get() : nullptr;
    const Skeleton* humanSkeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    if (humanSkeleton == nullptr || humanSkeleton->m_NodeCount == 0)
        return nodes;
    nodes.assign(HumanDescription::kBoneCount, -1);
    for (uint32_t b = 0; b < HumanDescription::kBoneCount; ++b)
    {
        // Two steps, from bone to human skeleton node to avatar node: with bone index 1 and entry
        // 1 of the map holding 4, the bone is avatar node 4. A missing bone or an index past the
        // map leaves -1.
        const int32_t h = human->m_BoneIndex[b];
        if (h >= 0 && static_cast<uint32_t>(h) < avatar->m_HumanToAvatarCount)
            nodes[b] = avatar->m_HumanToAvatarIndex.Get()[h];
    }
    return nodes;
}

bool IsHumanBoneNode(const std::vector<int32_t>& boneNodes, int32_t node)
{
    // Absent bones are stored as -1 and transforms outside the skeleton have node -1 too. Without
    // the sign test such a transform would count as a human bone as soon as one bone is missing.
    return node >= 0 && std::find(boneNodes.begin(), boneNodes.end(), node) != boneNodes.end();
}

int32_t FindNodeOfPath(const Skeleton* skeleton, uint32_t path)
{
    return skeleton != nullptr ? FindSkeletonNode(*skeleton, path) : -1;
}

const HierarchyPathEntry* FindHierarchyEntryOfNode(const std::vector<HierarchyPathEntry>& entries, int32_t node)
{
    // Entries outside the skeleton carry -1 as well, so a search for -1 would return an unrelated
    // transform.
    if (node < 0)
        return nullptr;
    for (const HierarchyPathEntry& entry : entries)
        if (entry.skeletonIndex == node)
            return &entry;
    return nullptr;
}

// What one transform binding of the set matched: the transform it writes
// (with hierarchy, null when unbound) and the skeleton node of its path.
struct TransformMatch
{
    Transform* target = nullptr;
    int32_t node = -1;
};

// The optimised counterpart of reading transforms: the avatar's pose gives the defaults. A node's
// three slots lie together, so node 2 has position, rotation and scale at 6, 7 and 8, with -1
// where no curve exists.
void CaptureOptimizedDefaults(const AnimatorValueSet& values, const AvatarConstant* avatar, ValueArray& defaults)
{
    const SkeletonPose* pose = AvatarDefaultPose(avatar);
    if (values.nodeValueSlots == nullptr || values.avatar == nullptr || pose == nullptr)
        return;
    for (uint32_t node = 0; node < values.avatar->m_NodeCount && node < pose->m_Count; ++node)
    {
        const xform& x = pose->m_X.Get()[node];
        const int32_t* slots = values.nodeValueSlots + 3 * node;
        if (slots[0] >= 0 && static_cast<uint32_t>(slots[0]) < defaults.m_PositionValues.m_Count)
            defaults.m_PositionValues[static_cast<uint32_t>(slots[0])] = x.t;
        if (slots[1] >= 0 && static_cast<uint32_t>(slots[1]) < defaults.m_QuaternionValues.m_Count)
            defaults.m_QuaternionValues[static_cast<uint32_t>(slots[1])] = x.q;
        if (slots[2] >= 0 && static_cast<uint32_t>(slots[2]) < defaults.m_ScaleValues.m_Count)
            defaults.m_ScaleValues[static_cast<uint32_t>(slots[2])] = x.s;
    }
}

// Both binders: with hierarchy the transform curves bind to transforms,
// optimised they only give their nodes value slots.
AnimatorPropertyBindings* BindProperties(const ClipSetBindings& set, Transform& root, const AvatarConstant* avatar,
                                         const ControllerConstant* controller, const OptimizedChildTransform* children,
                                         uint32_t childCount, bool optimized, bool constantOptimization,
                                         memory::Allocator& allocator)
{
    // May be null; the generic curves then stay unbound while the transform curves still bind.
    PropertyBindingCache* cache = PropertyBindingCache::Get();
    const Skeleton* skeleton = AvatarSkeletonOf(avatar);
    const std::vector<int32_t> humanBones = HumanBoneNodes(avatar);
    std::vector<HierarchyPathEntry> hierarchy;
    CollectHierarchyPaths(root, skeleton, hierarchy);

    // Runs parallel to the set's transform bindings: the same index is used for the constant
    // check, the records and the node slots.
    std::vector<TransformMatch> matched(set.transformCount);
    for (uint32_t i = 0; i < set.transformCount; ++i)
    {
        const uint32_t path = set.transformBindings[i].path;
        if (optimized)
        {
            matched[i].node = FindNodeOfPath(skeleton, path);
            continue;
        }
        if (const HierarchyPathEntry* entry = FindHierarchyEntry(hierarchy, path))
        {
            // The node is kept even for a human bone, which gets no target. The curve's slot can
            // then still be found through nodeValueSlots, while the transform itself is left to
            // the humanoid pose.
            matched[i].node = entry->skeletonIndex;
            // The humanoid pose drives the human bones.
            if (!IsHumanBoneNode(humanBones, entry->skeletonIndex))
                matched[i].target = entry->transform;
        }
    }

    // Constant bindings equal to the scene need neither slots nor writes.
    const SkeletonPose* defaultPose = AvatarDefaultPose(avatar);
    // Animated bindings come first and constants fill the tail. Slots follow from position in this
    // order, so just a tail can be dropped; removing a binding in the middle would renumber those
    // behind it.
    const uint32_t animated = static_cast<uint32_t>(set.animatedTransformCount);
    uint32_t kept = set.transformCount;
    if (constantOptimization)
    {
        kept = animated;
        uint32_t component = 0;
        for (uint32_t i = animated; i < set.transformCount; ++i)
        {
            const uint32_t attribute = set.transformBindings[i].attribute;
            const uint32_t count =
                BindingComponentCount(GenericBinding{0, attribute, 0, kBindingTransformClassID, 0, 0});
            // A binding that matched nothing has no current components. It then shows no
            // difference and does not keep the tail alive.
            float current[4] = {};
            uint32_t have = 0;
            if (!optimized && matched[i].target != nullptr)
                have = CurrentTransformComponents(*matched[i].target, attribute, current);
            else if (optimized && matched[i].node >= 0 && defaultPose != nullptr &&
                     static_cast<uint32_t>(matched[i].node) < defaultPose->m_Count)
            {
                const xform& x = defaultPose->m_X.Get()[matched[i].node];
                have = TransformComponents(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w),
                                           Vector3f(x.s.x, x.s.y, x.s.z), attribute, current);
            }
            if (component + count <= set.constantValueCount)
                for (uint32_t c = 0; c < have && c < count; ++c)
                    if (std::fabs(current[c] - set.constantValues[component + c]) > 0.00001f)
                    {
                        // The last differing constant sets the cut, and equal ones before it stay.
                        // With 4 animated bindings and constants at 4, 5 and 6 of which just 5
                        // differs, kept becomes 6: index 4 survives and 6 is dropped. The break
                        // leaves just the component loop.
                        kept = i + 1;
                        break;
                    }
            // Advances for unmatched bindings too, because the constants are packed without gaps:
            // after a position and a rotation the next binding's values start at 7.
            component += count;
        }
    }

    AnimatorPropertyBindings* bindings =
        new (allocator.Allocate(sizeof(AnimatorPropertyBindings), 8)) AnimatorPropertyBindings();
    // Also 1 when the set had no constants to begin with, but 0 whenever the optimisation is off.
    bindings->allConstantsDropped = constantOptimization && kept == animated ? 1 : 0;
    if (!optimized)
    {
        bindings->transformCount = kept;
        bindings->transformBindings = NewBindingArray<BoundProperty>(kept, allocator);
        int32_t next[3] = {};
        // In the order of the slot kinds, so that the kind can index it.
        int32_t* rootSlots[3] = {&bindings->rootPositionSlot, &bindings->rootRotationSlot, &bindings->rootScaleSlot};
        for (uint32_t i = 0; i < kept; ++i)
        {
            const uint32_t attribute = set.transformBindings[i].attribute;
            const TransformSlotKind kind = SlotKindOfAttribute(attribute);
            // Counted before the match is tested, in step with CaptureDefaultValues and
            // WriteTransformProperties.
            const int32_t slot = kind != kSlotNone ? next[kind]++ : -1;
            // Unbound records keep the attribute (with no target) so that the
            // write loop still counts their slots.
            BoundProperty& record = bindings->transformBindings[i];
            record.kind = static_cast<int32_t>(attribute);
            if (matched[i].target == nullptr || kind == kSlotNone)
                continue;
            record.targetObject = matched[i].target;
            // The root's slots are remembered apart, because its transform can be left out of the
            // general write and handled by WriteRootTransformProperties. If several curves reach
            // the root with the same kind, the last slot stands.
            if (matched[i].target == &root)
                *rootSlots[kind] = slot;
            bindings->boundKinds |= kind == kSlotScale ? 11 : 3;
        }
    }

    // Floats and references keep their full counts; the constant check above shortens just the
    // transform bindings.
    bindings->floatCount = set.floatCount;
    bindings->floatBindings = NewBindingArray<BoundProperty>(set.floatCount, allocator);
    bindings->objectReferenceCount = set.objectReferenceCount;
    bindings->objectReferenceBindings = NewBindingArray<BoundProperty>(set.objectReferenceCount, allocator);
    // Optimised, a generic curve reaches its object through its path's node.
    const auto entryOf = [&](uint32_t path)
    {
        return optimized ? FindHierarchyEntryOfNode(hierarchy, FindNodeOfPath(skeleton, path))
                         : FindHierarchyEntry(hierarchy, path);
    };
    if (cache != nullptr)
    {
        // A failed bind is reset to an unbound record, so nothing a binder left behind is read or
        // written later. The record keeps its place, because its index is its slot.
        for (uint32_t i = 0; i < set.floatCount; ++i)
            if (const HierarchyPathEntry* entry = entryOf(set.floatBindings[i].path))
                if (BindGenericProperty(*cache, set.floatBindings[i], *entry->transform, bindings->floatBindings[i]) ==
                    -1)
                    bindings->floatBindings[i] = BoundProperty();
        for (uint32_t i = 0; i < set.objectReferenceCount; ++i)
            if (const HierarchyPathEntry* entry = entryOf(set.objectReferenceBindings[i].path))
                if (BindObjectReferenceProperty(*cache, set.objectReferenceBindings[i], *entry->transform,
                                                bindings->objectReferenceBindings[i]) == -1)
                    bindings->objectReferenceBindings[i] = BoundProperty();
    }

    if (optimized && childCount > 0)
    {
        // A child scales when a scale curve animates its node or an ancestor
        // that is not a human bone.
        const uint32_t nodeCount = skeleton != nullptr ? skeleton->m_NodeCount : 0;
        std::vector<uint8_t> marked(nodeCount, 0);
        // Just the kept bindings count: a constant scale that was dropped does not make a child
        // scale.
        for (uint32_t i = 0; i < kept; ++i)
            if (set.transformBindings[i].attribute == kBindTransformScale && matched[i].node >= 0)
                marked[static_cast<uint32_t>(matched[i].node)] = 1;
        // One forward pass is enough if parents come before their children in the node array. A
        // human bone ends the inheritance: in a chain 0, 1, 2, 3 with scale on 1 and node 2 a
        // human bone, 1 stays marked while 2 and 3 end at 0.
        for (uint32_t n = 1; n < nodeCount; ++n)
        {
            const int32_t parent = skeleton->m_Node.Get()[n].m_ParentId;
            if (IsHumanBoneNode(humanBones, static_cast<int32_t>(n)))
                marked[n] = 0;
            else if (parent >= 0 && static_cast<uint32_t>(parent) < nodeCount && marked[parent] != 0)
                marked[n] = 1;
        }
        bindings->childScaleAnimated = NewBindingArray<uint8_t>(childCount, allocator);
        for (uint32_t c = 0; c < childCount; ++c)
        {
            // Uses the child's own node, not its pose node. A child whose own path is not in the
            // skeleton gets 0.
            const int32_t node = children[c].skeletonIndex;
            bindings->childScaleAnimated[c] =
                node >= 0 && static_cast<uint32_t>(node) < nodeCount ? marked[static_cast<uint32_t>(node)] : 0;
        }
    }

    AnimatorValueSet* values = new (allocator.Allocate(sizeof(AnimatorValueSet), 8)) AnimatorValueSet();
    bindings->valueSet = values;
    // Dropped transform bindings give up one value each: of 50 values with 20 transform bindings,
    // 15 of them kept, 45 remain. The default array is made from this shortened copy, so its slot
    // counts match the records.
    const ValueArrayConstant& full = *set.setConstant->m_BoundValues;
    values->valueArrayConstant =
        CloneValueArrayConstant(full, full.m_ValueArray.m_Count - (set.transformCount - kept), allocator);
    values->defaultValues = NewValueArray(values->valueArrayConstant, allocator);
    values->avatar = skeleton;
    values->controller = controller;
    values->setConstant = set.setConstant;
    if (skeleton != nullptr && skeleton->m_NodeCount > 0)
    {
        // Three slots per node, filled with -1 first because 0 is a real slot. The counters repeat
        // the numbering used for the records, and a later binding of the same node and kind
        // replaces an earlier one.
        values->nodeValueSlots =
            static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * 3 * skeleton->m_NodeCount, 4));
        for (uint32_t i = 0; i < 3 * skeleton->m_NodeCount; ++i)
            values->nodeValueSlots[i] = -1;
        int32_t slots[3] = {};
        for (uint32_t i = 0; i < kept; ++i)
        {
            const TransformSlotKind kind = SlotKindOfAttribute(set.transformBindings[i].attribute);
            if (kind == kSlotNone)
                continue;
            const int32_t slot = slots[kind]++;
            if (matched[i].node >= 0)
                values->nodeValueSlots[3 * matched[i].node + kind] = slot;
        }
    }
    const uint32_t layerCount = controller != nullptr ? controller->m_LayerArray.m_Count : 0;
    if (layerCount > 0)
    {
        // The root-motion node's path hash; 0 without one.
        uint32_t rootMotionPath = 0;
        if (avatar != nullptr && skeleton != nullptr && avatar->m_RootMotionNode >= 0 &&
            static_cast<uint32_t>(avatar->m_RootMotionNode) < skeleton->m_NodeCount)
            rootMotionPath = skeleton->m_ID.Get()[avatar->m_RootMotionNode];
        values->layerAffectsRootMotion = static_cast<uint8_t*>(allocator.Allocate(layerCount, 1));
        for (uint32_t l = 0; l < layerCount; ++l)
        {
            const LayerConstant* layer = controller->m_LayerArray[l].Get();
            const SkeletonMask* mask = layer != nullptr ? layer->m_SkeletonMask.Get() : nullptr;
            // A layer without a mask, or with an empty one, affects root motion. Otherwise some
            // element for the root-motion path must have a weight above zero; a mask that does not
            // mention the path gives 0.
            bool affects = mask == nullptr || mask->m_Data.m_Count == 0;
            if (!affects)
                for (const SkeletonMaskElement& element : mask->m_Data)
                    affects = affects || (element.m_PathHash == rootMotionPath && element.m_Weight > 0.0f);
            values->layerAffectsRootMotion[l] = affects ? 1 : 0;
        }
    }

    // Done once the records are final, so that destroying a target later clears what was actually
    // stored. Unbound records have no target and are skipped.
    ForEachBoundRecord(*bindings,
                       [&](BoundProperty& record) { RegisterTargetCallback(record.targetObject, *bindings); });
    // The value arrays must exist by now, and the optimised pass also needs the node slots filled
    // above.
    CaptureDefaultValues(*bindings, set, controller, *values->defaultValues);
    if (optimized)
        CaptureOptimizedDefaults(*values, avatar, *values->defaultValues);
    return bindings;
}

} // namespace

// Binds transform curves directly to the transforms below the root. The caller owns the result and
// returns it through DestroyAnimatorPropertyBindings with the same allocator.
AnimatorPropertyBindings* BindAnimatorProperties(const ClipSetBindings& set, Transform& root,
                                                 const AvatarConstant* avatar, const ControllerConstant* controller,
                                                 bool constantOptimization, memory::Allocator& allocator)
{
    return BindProperties(set, root, avatar, controller, nullptr, 0, false, constantOptimization, allocator);
}

// For a hierarchy whose bones are not separate objects: transform curves end in node slots and no
// transform is written from here. The scale flags follow the order of the children passed in, so
// the two arrays are read with the same index.
AnimatorPropertyBindings* BindAnimatorPropertiesOptimized(const ClipSetBindings& set, Transform& root,
                                                          const AvatarConstant* avatar,
                                                          const ControllerConstant* controller,
                                                          const OptimizedChildTransform* children, uint32_t childCount,
                                                          bool constantOptimization, memory::Allocator& allocator)
{
    return BindProperties(set, root, avatar, controller, children, childCount, true, constantOptimization, allocator);
}

void DestroyAnimatorPropertyBindings(AnimatorPropertyBindings* bindings, memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // Callbacks go first, since they hold the address of the memory freed below. Where several
    // records share a target, the first one removes the callback and the check lets the others
    // pass.
    ForEachBoundRecord(*bindings,
                       [&](BoundProperty& record)
                       {
                           if (record.targetObject != nullptr &&
                               Object::HasEventCallback(*record.targetObject, &OnBoundTargetEvent, bindings))
                               Object::RemoveEventCallback(*record.targetObject, &OnBoundTargetEvent, bindings);
                       });
    // The value set belongs to the bindings. The avatar, controller and set constant it points to
    // are borrowed and stay untouched.
    if (AnimatorValueSet* values = bindings->valueSet)
    {
        DeleteValueArray(values->defaultValues, allocator);
        DeleteValueArrayConstant(values->valueArrayConstant, allocator);
        FreeBindingArray(values->nodeValueSlots, allocator);
        FreeBindingArray(values->layerAffectsRootMotion, allocator);
        allocator.Deallocate(values);
    }
    FreeBindingArray(bindings->transformBindings, allocator);
    FreeBindingArray(bindings->floatBindings, allocator);
    FreeBindingArray(bindings->objectReferenceBindings, allocator);
    FreeBindingArray(bindings->childScaleAnimated, allocator);
    allocator.Deallocate(bindings);
}

namespace
{

// Notifies a changed target once each time the changes move to another
// target, and the last one at the end.
class ChangedTargetNotifier
{
public:
    void Changed(Object* target)
    {
        // Changes to A, A, B, A send notices to A, B and A. The notice for a target waits until
        // its run of fields has been stored, so it sees the new values together.
        if (m_Pending != nullptr && m_Pending != target)
            m_Pending->AwakeAfterLoad(16);
        m_Pending = target;
    }
    // Sends the last pending notice when the write function returns, after its loop has ended.
    ~ChangedTargetNotifier()
    {
        if (m_Pending != nullptr)
            m_Pending->AwakeAfterLoad(16);
    }

private:
    Object* m_Pending = nullptr;
};

// Turns a curve value into a bool: 0.0005 is false, and 0.5 and -1 are true. A NaN fails both
// comparisons and is false.
bool OutsideDeadZone(float value)
{
    return value < -0.001f || value > 0.001f;
}

} // namespace

void WriteFloatProperties(const AnimatorPropertyBindings& bindings, const ValueArray& values)
{
    ChangedTargetNotifier notifier;
    // The values may come from an array of another size, so the shorter count limits the loop.
    const uint32_t count = std::min(bindings.floatCount, values.m_FloatValues.m_Count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const BoundProperty& record = bindings.floatBindings[i];
        const float value = values.m_FloatValues[i];
        switch (record.kind)
        {
        case kBoundUnbound:
            break;
        case kBoundFloatField:
        {
            float& field = *static_cast<float*>(record.address);
            // Compares bits rather than numbers. A field that already holds the same NaN is not
            // written and announced again on each call, while a change from 0 to -0 is stored.
            if (std::memcmp(&field, &value, sizeof(float)) != 0)
            {
                field = value;
                notifier.Changed(record.targetObject);
            }
            break;
        }
        case kBoundBoolField:
        {
            uint8_t& field = *static_cast<uint8_t*>(record.address);
            const uint8_t stored = OutsideDeadZone(value) ? 1 : 0;
            if (field != stored)
            {
                field = stored;
                notifier.Changed(record.targetObject);
            }
            break;
        }
        case kBoundGameObjectActive:
        {
            GameObject& gameObject = *static_cast<GameObject*>(record.targetObject);
            // The state is checked before the call, so an object is switched just when its state
            // changes. Activation does its own work and does not go through the notifier.
            if (OutsideDeadZone(value))
            {
                if (!gameObject.IsSelfActive())
                    gameObject.Activate();
            }
            else if (gameObject.IsSelfActive())
                gameObject.Deactivate(0);
            break;
        }
        default:
            // Custom bindings get the value on each call, changed or not; leaving out equal values
            // is up to the binding.
            record.binding->SetFloatValue(record, value);
            break;
        }
    }
}

// The integer slots hold instance IDs, with 0 for none. Script fields store the managed wrapper of
// the object, while custom bindings receive the ID as it is.
void WriteObjectReferenceProperties(const AnimatorPropertyBindings& bindings, const ValueArray& values)
{
    ChangedTargetNotifier notifier;
    const uint32_t count = std::min(bindings.objectReferenceCount, values.m_IntValues.m_Count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const BoundProperty& record = bindings.objectReferenceBindings[i];
        const int32_t id = values.m_IntValues[i];
        if (record.kind == kBoundUnbound)
            continue;
        if (record.kind == kBoundObjectReferenceField)
        {
            // An object the field's declared class does not admit (clip data
            // is read from files) is stored as none, as a missing one is.
            Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
            if (object != nullptr && !object->IsDerivedFrom(static_cast<int32_t>(record.boundAttribute)))
                object = nullptr;
            ScriptingObjectPtr wrapper = object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
            ScriptingObjectPtr& field = *static_cast<ScriptingObjectPtr*>(record.address);
            // Comparing wrappers keeps an unchanged reference from sending a notice to its target.
            if (field != wrapper)
            {
                field = wrapper;
                notifier.Changed(record.targetObject);
            }
        }
        else
            record.binding->SetPPtrValue(record, id);
    }
}

// The setters normalize rotations themselves (a near-zero one becomes the
// identity), so the values pass as they are.
void WriteTransformProperties(const AnimatorPropertyBindings& bindings, const ValueArray& values, Transform* root)
{
    // Writes local position, rotation and scale to the bound transforms. A transform passed as
    // root is left out; with null, a bound root is written like the others.
    const float3* positions = values.m_PositionValues.data();
    const float4* rotations = values.m_QuaternionValues.data();
    const float3* scales = values.m_ScaleValues.data();
    const uint32_t positionCount = values.m_PositionValues.m_Count;
    const uint32_t rotationCount = values.m_QuaternionValues.m_Count;
    const uint32_t scaleCount = values.m_ScaleValues.m_Count;
    uint32_t position = 0, rotation = 0, scale = 0;
    for (uint32_t i = 0; i < bindings.transformCount; ++i)
    {
        const BoundProperty& record = bindings.transformBindings[i];
        Transform* target = static_cast<Transform*>(record.targetObject);
        const bool write = target != nullptr && target != root;
        switch (record.kind)
        {
        case kBindTransformPosition:
        {
            // The slot advances even if nothing is written. With positions for the root and then
            // for B, the root uses up slot 0 and B correctly reads slot 1.
            const uint32_t slot = position++;
            if (write && slot < positionCount)
                target->SetLocalPositionWithoutNotification(
                    Vector3f(positions[slot].x, positions[slot].y, positions[slot].z));
            break;
        }
        // The value array holds quaternions for Euler curves as well, so both kinds are written
        // alike.
        case kBindTransformRotation:
        case kBindTransformEuler:
        {
            const uint32_t slot = rotation++;
            if (write && slot < rotationCount)
                target->SetLocalRotationWithoutNotification(
                    Quaternionf(rotations[slot].x, rotations[slot].y, rotations[slot].z, rotations[slot].w));
            break;
        }
        case kBindTransformScale:
        {
            const uint32_t slot = scale++;
            if (write && slot < scaleCount)
                target->SetLocalScaleWithoutNotification(Vector3f(scales[slot].x, scales[slot].y, scales[slot].z));
            break;
        }
        default:
            break;
        }
    }
}

// Tells whether WriteRootTransformProperties would have a curve to write. Root motion takes over
// position and rotation but not scale, so a scale curve counts in either case.
bool HasRootTransformWrites(const AnimatorPropertyBindings& bindings, bool rootMotionApplied)
{
    return bindings.rootScaleSlot != -1 ||
           (!rootMotionApplied && (bindings.rootPositionSlot != -1 || bindings.rootRotationSlot != -1));
}

void WriteRootTransformProperties(const AnimatorPropertyBindings& bindings, const ValueArray& values, Transform& root,
                                  bool rootMotionApplied)
{
    // The sign is tested first, because the unset slot -1 would turn into a huge unsigned number.
    // The count check covers value arrays shorter than the bound set.
    const auto inRange = [](int32_t slot, uint32_t count) { return slot >= 0 && static_cast<uint32_t>(slot) < count; };
    if (!rootMotionApplied)
    {
        if (inRange(bindings.rootPositionSlot, values.m_PositionValues.m_Count))
        {
            const float3& v = values.m_PositionValues[static_cast<uint32_t>(bindings.rootPositionSlot)];
            root.SetLocalPositionWithoutNotification(Vector3f(v.x, v.y, v.z));
        }
        if (inRange(bindings.rootRotationSlot, values.m_QuaternionValues.m_Count))
        {
            const float4& q = values.m_QuaternionValues[static_cast<uint32_t>(bindings.rootRotationSlot)];
            root.SetLocalRotationWithoutNotification(Quaternionf(q.x, q.y, q.z, q.w));
        }
    }
    if (inRange(bindings.rootScaleSlot, values.m_ScaleValues.m_Count))
    {
        const float3& v = values.m_ScaleValues[static_cast<uint32_t>(bindings.rootScaleSlot)];
        root.SetLocalScaleWithoutNotification(Vector3f(v.x, v.y, v.z));
    }
    // The setters above send no notification, so pending changes are flushed once here, even when
    // no slot was written.
    root.FlushPendingChanges();
}

namespace
{

// A destroyed transform leaves its node or child place empty.
void OnSkeletonTargetEvent(void* userData, Object* sender, int32_t eventKind)
{
    if (eventKind != kObjectEventWillDestroy)
        return;
    SkeletonTransformBindings& bindings = *static_cast<SkeletonTransformBindings*>(userData);
    // Places are emptied and the counts left alone, so node i still matches entry i of the pose,
    // and the children keep the order that arrays parallel to them rely on.
    for (uint32_t i = 0; i < bindings.nodeCount; ++i)
        if (bindings.nodeTransforms[i] == sender)
            bindings.nodeTransforms[i] = nullptr;
    for (uint32_t i = 0; i < bindings.childCount; ++i)
        if (bindings.children[i].transform == sender)
            bindings.children[i] = OptimizedChildTransform();
}

// Registers a transform once, however many places refer to it; the handler searches both arrays.
void RegisterSkeletonCallback(Transform* target, SkeletonTransformBindings& bindings)
{
    if (target != nullptr && !Object::HasEventCallback(*target, &OnSkeletonTargetEvent, &bindings))
        Object::AddEventCallback(*target, &OnSkeletonTargetEvent, &bindings);
}

// Returns usable but empty bindings. Both binders hand them back as they are when the avatar has
// no skeleton, so their callers get an object rather than null.
SkeletonTransformBindings* NewSkeletonTransformBindings(Transform& root, memory::Allocator& allocator)
{
    SkeletonTransformBindings* bindings =
        new (allocator.Allocate(sizeof(SkeletonTransformBindings), 8)) SkeletonTransformBindings();
    bindings->rootInstanceID = root.GetGameObject().GetInstanceID();
    return bindings;
}

// The skeleton node of the root bone of a skinned mesh on the child, or -1.
int32_t SkinnedRootBoneNode(Transform& child, const Skeleton& skeleton)
{
    const auto* renderer = static_cast<const SkinnedMeshRenderer*>(
        child.GetGameObject().QueryComponentDerivedFrom(SkinnedMeshRenderer::kClassID));
    const Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    // A name hash of 0 means the mesh names no root bone. Searching for it could match the
    // skeleton's root, whose path hash is 0.
    if (mesh == nullptr || mesh->GetRootBoneNameHash() == 0)
        return -1;
    return FindSkeletonNode(skeleton, mesh->GetRootBoneNameHash());
}

} // namespace

// Marks the human bones' nodes, finds their transforms below the root and copies their present
// local pose. The caller owns the result and releases it with DestroySkeletonTransformBindings.
SkeletonTransformBindings* BindSkeletonTransforms(Transform& root, const AvatarConstant& avatar,
                                                  memory::Allocator& allocator)
{
    SkeletonTransformBindings* bindings = NewSkeletonTransformBindings(root, allocator);
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    if (skeleton == nullptr || skeleton->m_NodeCount == 0)
        return bindings;
    const uint32_t nodeCount = skeleton->m_NodeCount;
    // The hips with their ancestors and every human bone; nothing when generic.
    std::vector<uint8_t> marked(nodeCount, 0);
    const std::vector<int32_t> bones = HumanBoneNodes(&avatar);
    for (size_t b = 0; b < bones.size(); ++b)
    {
        int32_t node = bones[b];
        if (node < 0 || static_cast<uint32_t>(node) >= nodeCount)
            continue;
        marked[static_cast<uint32_t>(node)] = 1;
        // Just the hips, bone 0, go on to mark their ancestors.
        if (b != 0)
            continue;
        // Climbs until the parent is -1: hips at node 3 below 1 and 0 mark 3, 1 and 0. The step
        // limit ends the loop even if the parent links form a ring.
        for (uint32_t steps = 0; node >= 0 && static_cast<uint32_t>(node) < nodeCount && steps < nodeCount; ++steps)
        {
            marked[static_cast<uint32_t>(node)] = 1;
            node = skeleton->m_Node.Get()[node].m_ParentId;
        }
    }
    std::vector<HierarchyPathEntry> hierarchy;
    CollectHierarchyPaths(root, skeleton, hierarchy);
    bindings->nodeCount = nodeCount;
    bindings->nodeTransforms = NewBindingArray<Transform*>(nodeCount, allocator);
    for (const HierarchyPathEntry& entry : hierarchy)
    {
        const int32_t node = entry.skeletonIndex;
        // The first transform found for a node keeps it, so a later duplicate name does not take
        // over. The flags are set once at least one node has a transform.
        if (node >= 0 && marked[static_cast<uint32_t>(node)] != 0 && bindings->nodeTransforms[node] == nullptr)
        {
            bindings->nodeTransforms[node] = entry.transform;
            bindings->flags = 3;
        }
    }
    bindings->pose = NewSkeletonPose(*skeleton, allocator);
    for (uint32_t i = 0; i < nodeCount; ++i)
        if (Transform* transform = bindings->nodeTransforms[i])
        {
            // Position and rotation start from the scene, the same two parts that
            // WriteSkeletonPoseToTransforms writes back. Scale, and nodes without a transform,
            // keep what NewSkeletonPose put there.
            const Vector3f p = transform->GetLocalPosition();
            const Quaternionf q = transform->GetLocalRotation();
            bindings->pose->m_X.Get()[i].t = float3{p.x, p.y, p.z, 0};
            bindings->pose->m_X.Get()[i].q = float4{q.x, q.y, q.z, q.w};
            RegisterSkeletonCallback(transform, *bindings);
        }
    return bindings;
}

// Collects the direct children of the root that follow a skeleton node. Deeper transforms are
// passed over, since they move with their parent.
SkeletonTransformBindings* BindOptimizedChildren(Transform& root, const AvatarConstant& avatar,
                                                 memory::Allocator& allocator)
{
    SkeletonTransformBindings* bindings = NewSkeletonTransformBindings(root, allocator);
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    if (skeleton == nullptr)
        return bindings;
    std::vector<HierarchyPathEntry> hierarchy;
    CollectHierarchyPaths(root, skeleton, hierarchy);
    std::vector<OptimizedChildTransform> kept;
    for (const HierarchyPathEntry& entry : hierarchy)
    {
        if (entry.transform->GetParent() != &root)
            continue;
        // Starts with the child's own node in both places. A skinned mesh then moves just the pose
        // index: a child outside the skeleton whose mesh has its root bone at node 5 ends with
        // skeleton index -1 and pose index 5, and is kept.
        OptimizedChildTransform child{entry.transform, entry.skeletonIndex, entry.skeletonIndex};
        const int32_t rootBone = SkinnedRootBoneNode(*entry.transform, *skeleton);
        if (rootBone >= 0)
            child.poseIndex = rootBone;
        if (child.poseIndex >= 0)
            kept.push_back(child);
    }
    bindings->childCount = static_cast<uint32_t>(kept.size());
    bindings->children = NewBindingArray<OptimizedChildTransform>(kept.size(), allocator);
    for (size_t i = 0; i < kept.size(); ++i)
    {
        bindings->children[i] = kept[i];
        RegisterSkeletonCallback(kept[i].transform, *bindings);
    }
    return bindings;
}

void DestroySkeletonTransformBindings(SkeletonTransformBindings* bindings, memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // Takes the callback off before the memory it points to is freed. Places emptied by a
    // destroyed transform are null and are skipped.
    const auto forget = [&](Transform* transform)
    {
        if (transform != nullptr && Object::HasEventCallback(*transform, &OnSkeletonTargetEvent, bindings))
            Object::RemoveEventCallback(*transform, &OnSkeletonTargetEvent, bindings);
    };
    for (uint32_t i = 0; i < bindings->nodeCount; ++i)
        forget(bindings->nodeTransforms[i]);
    for (uint32_t i = 0; i < bindings->childCount; ++i)
        forget(bindings->children[i].transform);
    FreeBindingArray(bindings->nodeTransforms, allocator);
    FreeBindingArray(bindings->children, allocator);
    DeleteSkeletonPose(bindings->pose, allocator);
    allocator.Deallocate(bindings);
}

// Writes nodes from firstNode on, so passing 1 leaves node 0 alone. Nodes without a transform are
// skipped, scale is not written, and a start past the shorter of the two counts writes nothing.
void WriteSkeletonPoseToTransforms(const SkeletonTransformBindings& bindings, const SkeletonPose& pose,
                                   uint32_t firstNode)
{
    const uint32_t count = std::min(bindings.nodeCount, pose.m_Count);
    for (uint32_t i = firstNode; i < count; ++i)
        if (Transform* transform = bindings.nodeTransforms[i])
        {
            const xform& x = pose.m_X.Get()[i];
            transform->SetLocalPositionWithoutNotification(Vector3f(x.t.x, x.t.y, x.t.z));
            transform->SetLocalRotationWithoutNotification(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w));
        }
}
