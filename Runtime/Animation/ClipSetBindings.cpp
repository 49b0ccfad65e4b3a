/*
 * Merges the bindings of a set of animation clips into one shared slot layout and records, for
 * each clip, which of its curves feeds each slot. BuildClipSetBindings first gathers the distinct
 * bindings in a hash set and decides which are constant, then sorts them, numbers the slots per
 * value kind, and walks the clips again to fill their index arrays. The controller variant adds
 * one value mask per layer, which needs the finished value list. Sorting, slot numbering and the
 * output arrays all follow the same order, so a change to one must be carried through the others.
 */
#include "Runtime/Animation/ClipSetBindings.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Kinetra/NameIdentifiers.h"
#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace kinetra;

namespace
{

// The numeric order matters: sorting puts the higher state first, so animated bindings come before
// constant ones.
enum ClipSetConstancy : uint8_t
{
    kClipSetUnseen = 0,
    kClipSetConstant = 2,
    kClipSetAnimated = 3,
};

// The set's own slot per binding: value kind (10 none), slot, constancy and
// the constant components.
struct ClipSetEntry
{
    GenericBinding key;
    uint32_t kind = kLastType;
    int32_t slot = -1;
    uint8_t state = kClipSetUnseen;
    uint8_t used = 0;
    float constants[4] = {};
};

bool IsClipSetRotation(uint32_t attribute)
{
    return attribute == kBindTransformRotation || attribute == kBindTransformEuler;
}

// Euler and quaternion curves of one transform drive the same rotation slot, so comparing, hashing
// and sorting treat both as the quaternion attribute.
uint32_t ClipSetFoldedAttribute(uint32_t attribute)
{
    return attribute == kBindTransformEuler ? kBindTransformRotation : attribute;
}

bool ClipSetKeysEqual(const GenericBinding& a, const GenericBinding& b)
{
    if (a.path != b.path || a.script != b.script || a.classID != b.classID || a.isPPtrCurve != b.isPPtrCurve)
        return false;
    if (ClipSetFoldedAttribute(a.attribute) != ClipSetFoldedAttribute(b.attribute))
        return false;
    // customType is ignored between two rotations because an Euler binding keeps its rotation
    // order there. Two clips with different Euler orders therefore still share a slot.
    return a.customType == b.customType || (IsClipSetRotation(a.attribute) && IsClipSetRotation(b.attribute));
}

// Keys that ClipSetKeysEqual accepts must land in the same bucket, so both rotation attributes use
// one fixed value. Only path and attribute are mixed in; keys that differ in other fields collide
// and are told apart by probing.
uint32_t ClipSetBucketHash(const GenericBinding& key)
{
    return key.path ^ (IsClipSetRotation(key.attribute) ? 0x20002u : key.attribute * 65537u);
}

// Open addressing over 16-byte keys: starts at 32 buckets, doubles before it
// would become more than half full, probes with steps 1, 2, 3, ...
class ClipSetHashSet
{
public:
    ClipSetHashSet() : m_Buckets(32) {}

    // Returns the existing entry for an equal key, which keeps the first key seen, or adds a new
    // one. The reference lasts only until a later Insert makes the table grow.
    ClipSetEntry& Insert(const GenericBinding& key)
    {
        if (ClipSetEntry* found = Find(key))
            return *found;
        // With 32 buckets the 17th key gives 34 > 32 and doubles the table to 64. Growing before
        // the new key is placed keeps at least half of the buckets free, which ends the probing
        // loops.
        if ((m_Count + 1) * 2 > m_Buckets.size())
            Grow();
        ClipSetEntry& entry = Probe(m_Buckets, key);
        entry.key = key;
        entry.used = 1;
        ++m_Count;
        return entry;
    }

    ClipSetEntry* Find(const GenericBinding& key)
    {
        const size_t mask = m_Buckets.size() - 1;
        size_t index = ClipSetBucketHash(key) & mask;
        for (size_t step = 1; step <= m_Buckets.size(); ++step)
        {
            ClipSetEntry& entry = m_Buckets[index];
            // Entries are never removed, so a free bucket on the probe path proves that the key is
            // absent.
            if (!entry.used)
                return nullptr;
            if (ClipSetKeysEqual(entry.key, key))
                return &entry;
            index = (index + step) & mask;
        }
        return nullptr;
    }

    std::vector<ClipSetEntry>& Buckets() { return m_Buckets; }
    size_t Count() const { return m_Count; }
    size_t Probes() const { return m_Probes; }

private:
    // Finds a free bucket without comparing keys, so the caller must already know that the key is
    // not in the table.
    ClipSetEntry& Probe(std::vector<ClipSetEntry>& buckets, const GenericBinding& key)
    {
        // Triangular steps visit every bucket of a power-of-two table.
        const size_t mask = buckets.size() - 1;
        size_t index = ClipSetBucketHash(key) & mask;
        for (size_t step = 1; buckets[index].used; ++step)
        {
            index = (index + step) & mask;
            // Counts extra steps made while inserting or growing; lookups through Find are not
            // included.
            ++m_Probes;
        }
        return buckets[index];
    }

    // The bucket index depends on the table size, so each used entry is placed afresh. Entries
    // move, which invalidates pointers and references to them.
    void Grow()
    {
        std::vector<ClipSetEntry> larger(m_Buckets.size() * 2);
        for (const ClipSetEntry& entry : m_Buckets)
            if (entry.used)
                Probe(larger, entry.key) = entry;
        m_Buckets.swap(larger);
    }

    std::vector<ClipSetEntry> m_Buckets;
    size_t m_Count = 0;
    size_t m_Probes = 0;
};

// Sort order that fixes the slot numbers: state first, then transforms before other classes.
// Transforms are grouped by attribute and then ordered by path. Since only transform bindings can
// be constant, the result is animated transforms, then the other bindings, then constant
// transforms.
bool ClipSetEntryBefore(const ClipSetEntry* left, const ClipSetEntry* right)
{
    const GenericBinding& a = left->key;
    const GenericBinding& b = right->key;
    if (left->state != right->state)
        return left->state > right->state;
    const bool aTransform = a.classID == kBindingTransformClassID;
    const bool bTransform = b.classID == kBindingTransformClassID;
    if (aTransform && bTransform)
    {
        if (ClipSetFoldedAttribute(a.attribute) != ClipSetFoldedAttribute(b.attribute))
            return ClipSetFoldedAttribute(a.attribute) < ClipSetFoldedAttribute(b.attribute);
        return a.path < b.path;
    }
    if (aTransform != bTransform)
        return aTransform;
    if (a.classID != b.classID)
        return a.classID < b.classID;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script != b.script)
        return a.script < b.script;
    return ClipSetFoldedAttribute(a.attribute) < ClipSetFoldedAttribute(b.attribute);
}

// Returns raw, uninitialised storage aligned to at least 4 bytes, or null for a count of 0.
// Callers fill the elements themselves.
template <class T> T* ClipSetAllocateArray(size_t count, memory::Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    return static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T)));
}

int16_t* ClipSetIndexArray(uint32_t count, int16_t fill, memory::Allocator& allocator)
{
    int16_t* array = ClipSetAllocateArray<int16_t>(count, allocator);
    for (uint32_t i = 0; i < count; ++i)
        array[i] = fill;
    return array;
}

// Returns null if the clip, its muscle constant or its curve data is absent. Both passes over the
// clips use this test, so they skip the same ones.
const Clip* ClipSetCurves(AnimationClip* clip)
{
    if (clip == nullptr)
        return nullptr;
    const ClipMuscleConstant* constant = clip->GetMuscleClip();
    return constant != nullptr ? constant->m_Clip.Get() : nullptr;
}

} // namespace

// Number of consecutive curves a binding occupies. Curve positions are running sums of this value,
// so a wrong count would shift each later binding of the clip: a position, a rotation and a scale
// start at curves 0, 3 and 7.
uint32_t BindingComponentCount(const GenericBinding& binding)
{
    if (binding.classID != kBindingTransformClassID)
        return 1;
    switch (binding.attribute)
    {
    case kBindTransformRotation:
        return 4;
    case kBindTransformPosition:
    case kBindTransformScale:
    case kBindTransformEuler:
        return 3;
    default:
        return 1;
    }
}

ClipSetBindings* BuildClipSetBindings(AnimationClip* const* clips, size_t clipCount, uint32_t layerCount,
                                      const ValueArrayConstant* parameters, memory::Allocator& allocator)
{
    const uint32_t parameterCount = parameters != nullptr ? parameters->m_ValueArray.m_Count : 0;
    ClipBindingSet* constant =
        NewClipBindingSet(static_cast<uint32_t>(clipCount), layerCount, parameterCount, allocator);
    constant->m_SecondIndex = 4;

    ClipSetHashSet set;
    for (size_t c = 0; c < clipCount; ++c)
    {
        AnimationClip* clip = clips[c];
        // Recorded even when null or without curves, so entry c still corresponds to clips[c].
        constant->m_Clips[c].m_Clip = clip;
        const Clip* curves = ClipSetCurves(clip);
        if (curves == nullptr)
            continue;
        // One human motion clip is enough to set the flag for the whole set.
        if (clip->IsHumanMotion())
            constant->m_Flags = 1;
        // Curves are numbered streamed first, then dense, then constant. With 10 streamed and 5
        // dense curves, a position binding at curve 15 reads constant values 0 to 2.
        const uint32_t animatedCurves = curves->m_StreamedClip.curveCount + curves->m_DenseClip.m_CurveCount;
        const BlobArray<float>& constantData = curves->m_ConstantClip.data;
        uint64_t curveIndex = 0;
        for (const GenericBinding& binding : clip->m_ClipBindingConstant.genericBindings)
        {
            // This reference is used only within the current iteration, as the next Insert may
            // move the entries.
            ClipSetEntry& entry = set.Insert(binding);
            const uint32_t components = BindingComponentCount(binding);
            // Bindings outside the transform class count as animated even if their curve is
            // constant, and so does a transform binding that does not fit wholly inside the
            // constant data.
            const bool constantCurve = binding.classID == kBindingTransformClassID && curveIndex >= animatedCurves &&
                                       curveIndex - animatedCurves + components <= constantData.m_Count;
            if (!constantCurve)
                entry.state = kClipSetAnimated;
            else
            {
                const float* values = constantData.data() + (curveIndex - animatedCurves);
                // The first constant occurrence sets the reference value. The binding stays
                // constant only while each later occurrence is constant with the same bits; clips
                // that lack the binding do not affect it.
                if (entry.state == kClipSetUnseen)
                {
                    std::memcpy(entry.constants, values, sizeof(float) * components);
                    entry.state = kClipSetConstant;
                }
                else if (entry.state != kClipSetConstant ||
                         std::memcmp(entry.constants, values, sizeof(float) * components) != 0)
                    entry.state = kClipSetAnimated;
            }
            curveIndex += components;
        }
    }

    // These pointers into the table stay valid because nothing is inserted from here on.
    std::vector<ClipSetEntry*> sorted;
    sorted.reserve(set.Count());
    for (ClipSetEntry& entry : set.Buckets())
        if (entry.used)
            sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), ClipSetEntryBefore);

    // Slots are numbered separately per value kind in sorted order, while the totals give the
    // sizes of the arrays allocated below.
    uint32_t counts[kLastType + 1] = {};
    uint32_t transformCount = 0;
    uint32_t constantValueCount = 0;
    for (ClipSetEntry* entry : sorted)
    {
        const GenericBinding& key = entry->key;
        if (key.classID == kBindingTransformClassID)
        {
            ++transformCount;
            if (entry->state == kClipSetConstant)
                constantValueCount += BindingComponentCount(key);
            switch (key.attribute)
            {
            case kBindTransformPosition:
                entry->kind = kPositionType;
                break;
            case kBindTransformRotation:
            case kBindTransformEuler:
                entry->kind = kQuaternionType;
                break;
            case kBindTransformScale:
                entry->kind = kScaleType;
                break;
            // A transform attribute without a value kind gets no slot but is still listed among
            // the transform bindings.
            default:
                entry->kind = kLastType;
                break;
            }
        }
        else if (key.isPPtrCurve)
            entry->kind = kIntType;
        else if (key.classID == kBindingAnimatorClassID && key.customType == kHumanoidValueCustomType)
            entry->kind = kLastType;
        else
            entry->kind = kFloatType;
        if (entry->kind != kLastType)
            entry->slot = static_cast<int32_t>(counts[entry->kind]++);
    }

    // The counts in the result serve as write positions during the fill and end up equal to the
    // allocated sizes.
    ClipSetBindings* result = new (allocator.Allocate(sizeof(ClipSetBindings), 8)) ClipSetBindings();
    result->setConstant = constant;
    result->floatBindings = ClipSetAllocateArray<GenericBinding>(counts[kFloatType], allocator);
    result->objectReferenceBindings = ClipSetAllocateArray<GenericBinding>(counts[kIntType], allocator);
    result->transformBindings = ClipSetAllocateArray<TransformBindingKey>(transformCount, allocator);
    result->constantValues = ClipSetAllocateArray<float>(constantValueCount, allocator);
    // Walking the entries in the order used for numbering makes a float or object reference slot
    // equal to its position in the matching array.
    for (ClipSetEntry* entry : sorted)
    {
        const GenericBinding& key = entry->key;
        if (key.classID == kBindingTransformClassID)
        {
            result->transformBindings[result->transformCount++] = TransformBindingKey{key.path, key.attribute};
            // Animated transforms sort first, so the last one leaves the length of that leading
            // run here. With 3 animated and 2 constant transforms, animatedTransformCount is 3 and
            // transformCount is 5.
            if (entry->state == kClipSetAnimated)
                result->animatedTransformCount = result->transformCount;
            else
            {
                const uint32_t components = BindingComponentCount(key);
                // Constant values are packed without gaps, 3 or 4 floats for the usual attributes,
                // in the order of the constant transform bindings. A reader has to advance by
                // BindingComponentCount.
                std::memcpy(result->constantValues + result->constantValueCount, entry->constants,
                            sizeof(float) * components);
                result->constantValueCount += components;
            }
        }
        else if (entry->kind == kIntType)
            result->objectReferenceBindings[result->objectReferenceCount++] = key;
        else if (entry->kind == kFloatType)
            result->floatBindings[result->floatCount++] = key;
    }

    for (size_t c = 0; c < clipCount; ++c)
    {
        ClipBindingEntry& map = constant->m_Clips[c];
        const Clip* curves = ClipSetCurves(clips[c]);
        if (curves == nullptr)
            continue;
        ClipValueBinding& binding = map.m_Binding;
        // The arrays are as long as the set's slot counts, not the clip's own, and -1 marks a slot
        // this clip does not drive. Euler index and rotation order are parallel to the quaternion
        // slots.
        binding.m_PositionIndex = ClipSetIndexArray(counts[kPositionType], -1, allocator);
        binding.m_QuaternionIndex = ClipSetIndexArray(counts[kQuaternionType], -1, allocator);
        binding.m_EulerIndex = ClipSetIndexArray(counts[kQuaternionType], -1, allocator);
        binding.m_RotationOrder = ClipSetIndexArray(counts[kQuaternionType], -1, allocator);
        binding.m_ScaleIndex = ClipSetIndexArray(counts[kScaleType], -1, allocator);
        binding.m_FloatIndex = ClipSetIndexArray(counts[kFloatType], -1, allocator);
        binding.m_IntIndex = ClipSetIndexArray(counts[kIntType], -1, allocator);
        // Points at the clip's own mapping data, so it is usable only while that storage lives.
        binding.m_IntTable = clips[c]->m_ClipBindingConstant.pptrCurveMapping.data();

        // A damaged clip may name more curves than it holds; those name no slot.
        const uint64_t clipCurves = ClipCurveCount(*curves);
        uint64_t curveIndex = 0;
        uint64_t neededCurves = 0;
        for (const GenericBinding& key : clips[c]->m_ClipBindingConstant.genericBindings)
        {
            // The lookup finds an entry because the first pass inserted each binding of the clips
            // that reach this point.
            const ClipSetEntry* entry = set.Find(key);
            const uint32_t components = BindingComponentCount(key);
            // The whole binding must lie inside the clip and its first curve must fit an int16_t.
            // With 7 curves, a rotation at curve 4 would end at 8 and is left out.
            const bool inClip = curveIndex + components <= clipCurves && curveIndex <= INT16_MAX;
            const int16_t index = static_cast<int16_t>(inClip ? curveIndex : 0);
            // Advances for bindings that are left out too, so that those after them keep their
            // positions.
            curveIndex += components;
            // Ends at the last binding that is animated across the set. With an animated position
            // and rotation followed by a constant scale, 7 of the 10 curves are needed.
            if (entry->state == kClipSetAnimated)
                neededCurves = curveIndex;
            if (!inClip || entry->slot < 0)
                continue;
            switch (entry->kind)
            {
            case kPositionType:
                binding.m_PositionIndex[entry->slot] = index;
                break;
            case kQuaternionType:
                if (key.attribute == kBindTransformEuler)
                {
                    // The rotation order is the offset of customType from the base. Outside 0 to 5
                    // both the Euler index and the order stay at -1.
                    const int32_t order = static_cast<int32_t>(key.customType) - kEulerOrderCustomTypeBase;
                    if (order < 0 || order > 5)
                        break;
                    binding.m_EulerIndex[entry->slot] = index;
                    binding.m_RotationOrder[entry->slot] = static_cast<int16_t>(order);
                }
                else
                    binding.m_QuaternionIndex[entry->slot] = index;
                break;
            case kScaleType:
                binding.m_ScaleIndex[entry->slot] = index;
                break;
            case kFloatType:
                binding.m_FloatIndex[entry->slot] = index;
                break;
            case kIntType:
                binding.m_IntIndex[entry->slot] = index;
                break;
            default:
                break;
            }
        }
        // Human motion reads curves through this index array, so the clip's count must reach past
        // the largest index: 7 needed curves and a largest index of 20 give 21. Without such
        // indices the term is 0.
        int32_t largestHumanCurve = -1;
        for (int32_t index : clips[c]->GetMuscleClip()->m_IndexArray.m_Data)
            largestHumanCurve = std::max(largestHumanCurve, index);
        map.m_CurveCount = static_cast<uint32_t>(std::max<uint64_t>(neededCurves, largestHumanCurve + 1));
    }

    // The value list holds floats, then object references, then transforms. Scalars are identified
    // by their attribute and transforms by their path.
    const uint32_t entryCount = result->floatCount + result->objectReferenceCount + result->transformCount;
    ValueArrayConstant* values = NewValueArrayConstant(kLastType, entryCount, allocator);
    ValueConstant* entries = values->m_ValueArray.data();
    uint32_t next = 0;
    for (uint32_t i = 0; i < result->floatCount; ++i)
        entries[next++] = ValueConstant{result->floatBindings[i].attribute, 0, kFloatType, i};
    for (uint32_t i = 0; i < result->objectReferenceCount; ++i)
        entries[next++] = ValueConstant{result->objectReferenceBindings[i].attribute, 0, kIntType, i};
    // Recounts the slots per kind. The numbers agree with those given to the entries earlier
    // because transformBindings keeps the sorted order.
    uint32_t transformSlots[kLastType + 1] = {};
    for (uint32_t i = 0; i < result->transformCount; ++i)
    {
        const TransformBindingKey& key = result->transformBindings[i];
        ValueConstant& entry = entries[next++];
        entry.m_ID = key.path;
        const uint32_t type = key.attribute == kBindTransformPosition ? kPositionType
                              : key.attribute == kBindTransformScale  ? kScaleType
                              : IsClipSetRotation(key.attribute)      ? kQuaternionType
                                                                      : kLastType;
        // An attribute without a value kind keeps its place and id in the list, but its type and
        // index are not set here.
        if (type == kLastType)
            continue;
        entry.m_Type = type;
        entry.m_Index = transformSlots[type]++;
    }
    constant->m_BoundValues = values;

    // Links a controller parameter to the float slot of an Animator binding whose attribute equals
    // the parameter's id. If several bindings match, the last one wins.
    if (parameters != nullptr)
        for (uint32_t i = 0; i < result->floatCount; ++i)
        {
            const GenericBinding& key = result->floatBindings[i];
            if (key.classID != kBindingAnimatorClassID)
                continue;
            for (uint32_t p = 0; p < parameterCount; ++p)
                if (parameters->m_ValueArray[p].m_ID == key.attribute)
                    constant->m_ParameterCurveIndex[p] = static_cast<int32_t>(i);
        }

    const int32_t gravity = LookUpValueIndex(values, BuiltInNameID(kBuiltInGravityWeight));
    // The lookup yields a position in the combined list, while the stored index must be the slot
    // within the value's own kind.
    constant->m_GravityWeightIndex = gravity >= 0 ? static_cast<int32_t>(entries[gravity].m_Index) : -1;
    return result;
}

// Builds the set for use without a controller: a single layer and no parameters to link.
ClipSetBindings* BuildPlayableClipSetBindings(AnimationClip* const* clips, size_t clipCount,
                                              memory::Allocator& allocator)
{
    return BuildClipSetBindings(clips, clipCount, 1, nullptr, allocator);
}

namespace
{

// A layer's mask: everything when its skeleton mask is empty; else floats,
// and the other values whose id is 0 or a weighted element's path.
void FillClipSetLayerMask(const ValueArrayConstant& values, const SkeletonMask* skeletonMask, ValueArrayMask& mask)
{
    const bool everything = skeletonMask == nullptr || skeletonMask->m_Data.m_Count == 0;
    // Indexed by ValueKind, so the order of the lists must match that enumeration.
    BlobArray<bool>* lists[kValueKindCount] = {&mask.m_BoolValues,     &mask.m_IntValues,        &mask.m_FloatValues,
                                               &mask.m_PositionValues, &mask.m_QuaternionValues, &mask.m_ScaleValues};
    for (const ValueConstant& entry : values.m_ValueArray)
    {
        const ValueKind kind = ValueKindOf(entry.m_Type);
        // Skips values that have no kind or whose slot lies outside the mask's list.
        if (kind == kNoKind || entry.m_Index >= lists[kind]->m_Count)
            continue;
        bool included = everything || entry.m_Type == kFloatType;
        if (!included)
            for (const SkeletonMaskElement& element : skeletonMask->m_Data)
                if (element.m_Weight > 0.0f && (entry.m_ID == 0 || entry.m_ID == element.m_PathHash))
                {
                    included = true;
                    break;
                }
        (*lists[kind])[entry.m_Index] = included;
    }
}

} // namespace

// Returns null without a controller. Otherwise the result belongs to the caller and is released
// with DestroyClipSetBindings and the same allocator.
ClipSetBindings* BuildControllerClipSetBindings(const ControllerConstant* controller,
                                                const std::vector<PPtr<AnimationClip>>& clips,
                                                memory::Allocator& allocator)
{
    if (controller == nullptr)
        return nullptr;
    std::vector<AnimationClip*> resolved;
    resolved.reserve(clips.size());
    // Each reference yields one element, so clip indices in the set match those in the given list.
    for (const PPtr<AnimationClip>& clip : clips)
        resolved.push_back(clip.Dereference());
    const uint32_t layerCount = controller->m_LayerArray.m_Count;
    ClipSetBindings* set =
        BuildClipSetBindings(resolved.data(), resolved.size(), layerCount, controller->m_Values.Get(), allocator);
    ClipBindingSet& constant = *set->setConstant;
    for (uint32_t layer = 0; layer < layerCount; ++layer)
    {
        // The mask is shaped after the bound values, so it can only be created once
        // BuildClipSetBindings has filled them in. A null layer is treated like one without a
        // skeleton mask and includes everything.
        constant.m_Masks[layer] = NewValueArrayMask(constant.m_BoundValues, allocator);
        const LayerConstant* layerConstant = controller->m_LayerArray[layer].Get();
        FillClipSetLayerMask(*constant.m_BoundValues,
                             layerConstant != nullptr ? layerConstant->m_SkeletonMask.Get() : nullptr,
                             *constant.m_Masks[layer]);
    }
    return set;
}

void DestroyClipSetBindings(ClipSetBindings* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    // Arrays whose count was 0 were never allocated and are null here.
    for (void* array : {static_cast<void*>(set->floatBindings), static_cast<void*>(set->objectReferenceBindings),
                        static_cast<void*>(set->transformBindings), static_cast<void*>(set->constantValues)})
        if (array != nullptr)
            allocator.Deallocate(array);
    // setConstant is read from the set, so the set's own memory has to be released last.
    DeleteClipBindingSet(set->setConstant, allocator);
    allocator.Deallocate(set);
}
