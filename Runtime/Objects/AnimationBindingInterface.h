#pragma once

#include "Runtime/Core/Jobs/JobTypes.h"

#include <cstdint>
#include <string>

// What the object model needs of the animation module's custom bindings:
// the binding base, and the interface (reached through GetIAnimation) with
// which a class registers its binding object. The registering code owns the
// binding object; the registry only points at it.
class Object;
struct Matrix4x4f;

class IAnimationBinding;

// What a binding reads of a curve the animation module has bound: the target
// object and the attribute word BindValue wrote. The animation module also
// keeps the written field's address, the kind of write (0 unbound) and the
// custom binding that serves it.
struct BoundCurve
{
    Object* targetObject = nullptr;
    uint32_t boundAttribute = 0;
    void* address = nullptr;
    int32_t kind = 0;
    const IAnimationBinding* binding = nullptr;
};
// What one animation curve animates: the hash of the bound object's path, the
// attribute word (GenerateBinding writes it for a custom binding), the
// script's instance id, the component's class id, the custom binding kind and
// whether the curve's values index object references. 16 bytes in memory.
struct GenericBinding
{
    static const char* GetTypeString() { return "GenericBinding"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    uint32_t path = 0;
    uint32_t attribute = 0;
    int32_t script = 0;
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;
};
static_assert(sizeof(GenericBinding) == 16);

// The operations the animation module calls, in slot order. Each answers an
// empty result (0, nothing done, not bound) unless a binding serves it.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(const BoundCurve&) const { return 0.0f; }
    virtual void SetFloatValue(const BoundCurve&, float) const {}
    virtual void SetPPtrValue(const BoundCurve&, int32_t) const {}
    virtual int32_t GetPPtrValue(const BoundCurve&) const { return 0; }
    // Whether the attribute path is bound; on success the binding's word may be written.
    virtual bool GenerateBinding(const char*, bool, GenericBinding&) const { return false; }
    // The value type code (a class id for object references, 100001 boolean,
    // 100002 float); may write the bound attribute.
    virtual int32_t BindValue(Object&, const GenericBinding&, BoundCurve&) const { return 0; }
    // Property-path conversions of the tools; the player has none.
    virtual std::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const { return {}; }
    virtual std::string CurveAttributeToSerializedPath(Object&, const GenericBinding&) const { return {}; }
};

// One skinned renderer's skin matrices computed from an animator's pose:
// the job the animation module's skin-matrix function runs on. The output
// holds count matrices; the bind poses (count of them) are multiplied in
// on the right when given.
struct SkinMatrixJobData
{
    Object* animator = nullptr;
    const uint16_t* skeletonIndices = nullptr;
    int32_t rootIndex = 0;
    int32_t count = 0;
    const Matrix4x4f* bindPoses = nullptr;
    Matrix4x4f* output = nullptr;
    // The nodes' global matrices as they are: no root inverse, no bind poses.
    bool rawGlobalMatrices = false;
};

class IAnimation
{
public:
    // Custom binding types are slots 0-28 of the registry's binding table.
    static constexpr int32_t kCustomBindingTypeCount = 29;

    virtual ~IAnimation() = default;
    // Appends {class id, type} to the registry's class list and stores the
    // binding in slot type.
    virtual void RegisterBinding(int32_t classID, int32_t customBindingType, IAnimationBinding* binding) = 0;
    // Empties slot type when it holds binding, before the owner frees it.
    virtual void UnregisterBinding(int32_t customBindingType, IAnimationBinding* binding) = 0;

    // Skinned renderers' use of an animator's skeleton. The answers without
    // a skeleton: nothing resolved, no fence, no skin-matrix function.
    // The skeleton indices of the bones with the given name hashes; false
    // when any is missing.
    virtual bool ResolveBoneHashes(Object& animator, const uint32_t* hashes, int32_t count, uint16_t* outIndices)
    {
        (void)animator, (void)hashes, (void)count, (void)outIndices;
        return false;
    }
    // The fence a reader of the animator's pose waits for.
    virtual JobFence GetSkinningFence(Object& animator)
    {
        (void)animator;
        return {};
    }
    // The job function taking a SkinMatrixJobData*, or null.
    virtual JobFunc GetSkinMatricesFunction() { return nullptr; }
};
