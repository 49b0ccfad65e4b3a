#pragma once

// The process-wide table of custom bindings and field tables, and the bound
// write targets of one Animator: which transform, field, game object or
// custom property each curve of a clip set writes, the captured defaults,
// and the per-frame write-back.

#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Animation/Kinetra/Avatar.h"
#include "Runtime/Animation/Kinetra/RuntimeMemory.h"
#include "Runtime/Animation/Kinetra/Skeleton.h"

#include <cstdint>
#include <vector>

class Object;
class Transform;

using BoundProperty = BoundCurve;

// Write kinds of a BoundProperty besides the transform attributes (1 to 4)
// and the custom types (21 to 28).
enum BoundPropertyKind : int32_t
{
    kBoundUnbound = 0,
    kBoundFloatField = 5,
    kBoundBoolField = 6,
    kBoundGameObjectActive = 7,
    kBoundObjectReferenceField = 9,
};

// Type codes BindValue and the binders answer.
constexpr int32_t kBoundBoolValue = 100001;
constexpr int32_t kBoundFloatValue = 100002;

struct FieldTableEntry
{
    uint32_t hash = 0;
    int32_t offset = 0;
    int32_t kind = 0;
    int32_t referencedClassID = -1;
};

// Header and entries in one block, entries sorted by hash.
struct FieldTable
{
    const void* scriptClass = nullptr;
    int32_t classID = 0;
    uint64_t count = 0;
    FieldTableEntry* entries = nullptr;
};

// The entry of hash by binary search, or null. Inline: every bound field
// curve looks its field up this way.
inline const FieldTableEntry* FindFieldTableEntry(const FieldTable& table, uint32_t hash)
{
    // Halving the remaining count: the first entry not below the hash.
    const FieldTableEntry* first = table.entries;
    const FieldTableEntry* end = first + table.count;
    size_t count = table.count;
    while (count > 0)
    {
        const size_t step = count / 2;
        if (first[step].hash < hash)
        {
            first += step + 1;
            count -= step + 1;
        }
        else
            count = step;
    }
    return first != end && first->hash == hash ? first : nullptr;
}

class PropertyBindingCache
{
public:
    static constexpr int32_t kCustomTypeCount = 29;
    static constexpr int32_t kClassTableCount = 327;

    // Null before the runtime statics start and after their clean-up.
    static PropertyBindingCache* Get();

    void RegisterCustomBinding(int32_t classID, int32_t customType, IAnimationBinding* binding);
    // Empties the slot when it holds the binding.
    void UnregisterCustomBinding(int32_t customType, IAnimationBinding* binding);
    IAnimationBinding* GetCustomBinding(int32_t customType) const;
    // The native table of the object's class, built on first use; null for a
    // class id outside the table.
    const FieldTable* GetClassFieldTable(Object& object);
    // The table of the behaviour's managed class, built on first use.
    const FieldTable* GetScriptFieldTable(Object& behaviour, const void* scriptClass);
    void DropScriptFieldTables();
    void DropAllFieldTables();
    uint32_t GetIsActiveHash() const { return m_IsActiveHash; }
    const std::vector<uint64_t>& GetRegistrations() const { return m_Registrations; }
    // How many tables were built (tests see that each is built once).
    uint32_t GetBuiltTableCount() const { return m_BuiltTables; }

    PropertyBindingCache();
    ~PropertyBindingCache();

private:
    std::vector<uint64_t> m_Registrations;
    std::vector<IAnimationBinding*> m_CustomBindings;
    std::vector<FieldTable*> m_ClassFieldTables;
    std::vector<FieldTable*> m_ScriptFieldTables;
    uint32_t m_IsActiveHash = 0;
    uint32_t m_BuiltTables = 0;
};

// The field table of a type tree's fields, in memory of the Animation label.
// Script tables take only the fields of the managed instance.
FieldTable* BuildFieldTable(const TypeTree& tree, int32_t classID, const void* scriptClass);
void FreeFieldTable(FieldTable* table);

// One entry per transform of root's hierarchy, root first, in pre-order.
struct HierarchyPathEntry
{
    uint32_t pathHash = 0;
    Transform* transform = nullptr;
    int32_t skeletonIndex = -1;
};
// skeleton may be null (every index -1).
void CollectHierarchyPaths(Transform& root, const kinetra::Skeleton* skeleton,
                           std::vector<HierarchyPathEntry>& entries);

// A direct child of the avatar root of an Animator without transform
// hierarchy, and the skeleton node whose global pose places it.
struct OptimizedChildTransform
{
    Transform* transform = nullptr;
    // The node of the child's own path, -1 when none.
    int32_t skeletonIndex = -1;
    int32_t poseIndex = -1;
};

// Which transform stands for which node of the avatar's skeleton (with
// transform hierarchy), or the optimised children (without it). A destroyed
// transform leaves its place null.
struct SkeletonTransformBindings
{
    uint32_t nodeCount = 0;
    Transform** nodeTransforms = nullptr;
    // 3 when any node is bound.
    int32_t flags = 0;
    int32_t rootInstanceID = 0;
    uint32_t childCount = 0;
    OptimizedChildTransform* children = nullptr;
    // The local position and rotation of each bound transform when bound.
    kinetra::SkeletonPose* pose = nullptr;
};

// Binds the human bones, the hips' ancestors and nothing of a generic avatar.
SkeletonTransformBindings* BindSkeletonTransforms(Transform& root, const kinetra::AvatarConstant& avatar,
                                                  kinetra::memory::Allocator& allocator);
// Keeps the root's direct children that a skeleton node places.
SkeletonTransformBindings* BindOptimizedChildren(Transform& root, const kinetra::AvatarConstant& avatar,
                                                 kinetra::memory::Allocator& allocator);
// Null is ignored.
void DestroySkeletonTransformBindings(SkeletonTransformBindings* bindings, kinetra::memory::Allocator& allocator);
// Local position and rotation of every bound node from firstNode on; scale is
// left alone. No notifications are sent.
void WriteSkeletonPoseToTransforms(const SkeletonTransformBindings& bindings, const kinetra::SkeletonPose& pose,
                                   uint32_t firstNode);

// The target and record of one generic curve; the type code or -1.
int32_t BindGenericProperty(PropertyBindingCache& cache, const GenericBinding& binding, Transform& transform,
                            BoundProperty& bound);
int32_t BindObjectReferenceProperty(PropertyBindingCache& cache, const GenericBinding& binding, Transform& transform,
                                    BoundProperty& bound);

struct AnimatorValueSet
{
    kinetra::ValueArrayConstant* valueArrayConstant = nullptr;
    kinetra::ValueArray* defaultValues = nullptr;
    // Per skeleton node {position, rotation, scale} slots; null without skeleton.
    int32_t* nodeValueSlots = nullptr;
    uint8_t* layerAffectsRootMotion = nullptr;
    const kinetra::Skeleton* avatar = nullptr;
    const kinetra::ControllerConstant* controller = nullptr;
    const kinetra::ClipBindingSet* setConstant = nullptr;
};

struct AnimatorPropertyBindings
{
    uint32_t transformCount = 0;
    BoundProperty* transformBindings = nullptr;
    uint32_t floatCount = 0;
    BoundProperty* floatBindings = nullptr;
    uint32_t objectReferenceCount = 0;
    BoundProperty* objectReferenceBindings = nullptr;
    uint8_t* childScaleAnimated = nullptr;
    int32_t boundKinds = 0;
    AnimatorValueSet* valueSet = nullptr;
    uint8_t allConstantsDropped = 0;
    int32_t rootPositionSlot = -1;
    int32_t rootRotationSlot = -1;
    int32_t rootScaleSlot = -1;
};

// With transform hierarchy. avatar and controller may be null. Defaults are
// captured before it returns.
AnimatorPropertyBindings* BindAnimatorProperties(const ClipSetBindings& set, Transform& root,
                                                 const kinetra::AvatarConstant* avatar,
                                                 const kinetra::ControllerConstant* controller,
                                                 bool constantOptimization, kinetra::memory::Allocator& allocator);
// Without transform hierarchy: no transform curve is bound (the skeleton's
// pose places the children), generic curves bind through their path's node.
AnimatorPropertyBindings*
BindAnimatorPropertiesOptimized(const ClipSetBindings& set, Transform& root, const kinetra::AvatarConstant* avatar,
                                const kinetra::ControllerConstant* controller, const OptimizedChildTransform* children,
                                uint32_t childCount, bool constantOptimization, kinetra::memory::Allocator& allocator);
// Null is ignored.
void DestroyAnimatorPropertyBindings(AnimatorPropertyBindings* bindings, kinetra::memory::Allocator& allocator);

void WriteFloatProperties(const AnimatorPropertyBindings& bindings, const kinetra::ValueArray& values);
void WriteObjectReferenceProperties(const AnimatorPropertyBindings& bindings, const kinetra::ValueArray& values);
// Skips the records of root when given. No notifications are sent.
void WriteTransformProperties(const AnimatorPropertyBindings& bindings, const kinetra::ValueArray& values,
                              Transform* root);
bool HasRootTransformWrites(const AnimatorPropertyBindings& bindings, bool rootMotionApplied);
void WriteRootTransformProperties(const AnimatorPropertyBindings& bindings, const kinetra::ValueArray& values,
                                  Transform& root, bool rootMotionApplied);
