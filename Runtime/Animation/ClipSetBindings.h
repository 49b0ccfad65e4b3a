#pragma once

// The merged, sorted and de-duplicated bindings of every clip one controller
// (or one playable graph) can play: the value slot of each binding and, per
// clip, the map from its curves to those slots.

#include "Runtime/Animation/Kinetra/ClipBindingSet.h"
#include "Runtime/Animation/Kinetra/ControllerConstant.h"
#include "Runtime/Objects/AnimationBindingInterface.h"
#include "Runtime/Objects/PPtr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class AnimationClip;

// Transform attribute codes of a GenericBinding of class 4.
enum TransformBindingAttribute : uint32_t
{
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindTransformEuler = 4,
};

constexpr uint16_t kBindingTransformClassID = 4;
constexpr uint16_t kBindingAnimatorClassID = 95;
// customType of an Animator curve that carries a humanoid value.
constexpr uint8_t kHumanoidValueCustomType = 8;
// customType of an Euler curve is this plus its rotation order.
constexpr uint8_t kEulerOrderCustomTypeBase = 10;

// One transform binding of a set: the path and the attribute code.
struct TransformBindingKey
{
    uint32_t path = 0;
    uint32_t attribute = 0;
};

struct ClipSetBindings
{
    uint32_t floatCount = 0;
    GenericBinding* floatBindings = nullptr;
    uint32_t objectReferenceCount = 0;
    GenericBinding* objectReferenceBindings = nullptr;
    // The animated transform bindings come first in transformBindings.
    uint64_t animatedTransformCount = 0;
    uint32_t transformCount = 0;
    TransformBindingKey* transformBindings = nullptr;
    // For each constant transform binding in order, its constant components.
    uint32_t constantValueCount = 0;
    float* constantValues = nullptr;
    kinetra::ClipBindingSet* setConstant = nullptr;
};

// Components a binding's curve has: 4 for a quaternion, 3 for the other
// transform attributes 1 to 4, else 1.
uint32_t BindingComponentCount(const GenericBinding& binding);

// clips may hold nulls; each keeps its position with an empty map.
ClipSetBindings* BuildClipSetBindings(AnimationClip* const* clips, size_t clipCount, uint32_t layerCount,
                                      const kinetra::ValueArrayConstant* parameters,
                                      kinetra::memory::Allocator& allocator);
// Null for a null controller. Missing clips become null entries; one value
// mask per controller layer.
ClipSetBindings* BuildControllerClipSetBindings(const kinetra::ControllerConstant* controller,
                                                const std::vector<PPtr<AnimationClip>>& clips,
                                                kinetra::memory::Allocator& allocator);
ClipSetBindings* BuildPlayableClipSetBindings(AnimationClip* const* clips, size_t clipCount,
                                              kinetra::memory::Allocator& allocator);
// Null is ignored.
void DestroyClipSetBindings(ClipSetBindings* set, kinetra::memory::Allocator& allocator);
