#pragma once

// The enumerations and id encodings of the clip and controller constants.
// The runtime evaluates them; these are their names and values.

#include <cstdint>

namespace kinetra
{

// Value types of a ValueConstant; each selects a list of a ValueArray.
enum ValueType : uint32_t
{
    kFloatType = 1,
    kIntType = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    // A fresh value: it selects no list.
    kLastType = 10,
};

// m_ConditionMode: the test a condition makes of its parameter.
enum ConditionMode : uint32_t
{
    kConditionIf = 1,       // a bool or trigger that is true
    kConditionIfNot = 2,    // a bool or trigger that is false
    kConditionGreater = 3,  // an int or float above the threshold
    kConditionLess = 4,     // an int or float below the threshold
    kConditionEquals = 6,   // an int equal to the threshold
    kConditionNotEqual = 7, // an int not equal to the threshold
};

// m_LayerBlendingMode: 1 adds; every other value overrides.
enum LayerBlendingMode : int32_t
{
    kLayerBlendingOverride = 0,
    kLayerBlendingAdditive = 1,
};

// m_InterruptionSource: which states' transitions may interrupt a running
// transition, in that order. Values above the last act as none.
enum InterruptionSource : int32_t
{
    kInterruptionNone = 0,
    kInterruptionSource = 1,
    kInterruptionDestination = 2,
    kInterruptionSourceThenDestination = 3,
    kInterruptionDestinationThenSource = 4,
};

// m_BlendType of a blend-tree node.
enum BlendType : uint32_t
{
    kBlend1d = 0,
    kBlend2dSimpleDirectional = 1,
    kBlend2dFreeformDirectional = 2,
    kBlend2dFreeformCartesian = 3,
    kBlendDirect = 4,
};

// Destinations from this value up name the selector state at (value - it).
constexpr uint32_t kSelectorStateEncoding = 30000;
// A blend parameter id or clip id that names nothing.
constexpr uint32_t kNoBlendEvent = 0xFFFFFFFFu;
constexpr uint32_t kNoClip = 0xFFFFFFFFu;

constexpr bool IsSelectorStateDestination(uint32_t destination)
{
    return destination >= kSelectorStateEncoding;
}
constexpr uint32_t SelectorStateIndex(uint32_t destination)
{
    return destination - kSelectorStateEncoding;
}

} // namespace kinetra
