#pragma once

// One typed input of a procedural material, mirroring an input of its
// package graph, and the rules for setting and pushing values.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class Texture2D;

// SubstanceInput::flags.
enum SubstanceInputFlags : uint32_t
{
    kSubstanceInputNoHint = 0x1,
    kSubstanceInputChanged = 0x2,
    kSubstanceInputHintRequested = 0x4,
    kSubstanceInputDirty = 0x8,
    kSubstanceInputClamp = 0x10,
};

// SubstanceInput::type values with a meaning of their own.
const int32_t kSubstanceInputTypeEnum = 7;
const int32_t kSubstanceInputTypeTexture = 8;
// The kit's image input type.
const int32_t kSubstanceInternalTypeImage = 5;

struct SubstanceValue
{
    KAVEL_DECLARE_TRANSFER_STRUCT(SubstanceValue)

    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;
};

struct SubstanceEnumItem
{
    KAVEL_DECLARE_TRANSFER_STRUCT(SubstanceEnumItem)

    int32_t value = 0;
    std::string text;
};

struct SubstanceInput
{
    KAVEL_DECLARE_TRANSFER_STRUCT(SubstanceInput)

    std::string name;
    std::string label;
    std::string group;
    std::string visibleIf;
    int32_t type = 1;
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    // The UID after linking; not saved.
    uint32_t linkedIdentifier = 0;
    std::vector<std::string> componentLabels;
    float minimum = -3.4028235e38f;
    float maximum = 3.4028235e38f;
    float step = 0;
    std::vector<SubstanceEnumItem> enumValues;
    uint32_t flags = kSubstanceInputDirty;
    std::set<uint32_t> alteredTexturesUID;
};

// Components of a kit input type: 1-4 for the numeric kinds, 0 otherwise.
int SubstanceInputComponentCount(int32_t internalType);
bool IsSubstanceIntegerType(int32_t internalType);
// "$outputsize" and "$randomseed": fixed into the linked package while the
// material's flag 0x20 is set.
bool IsSubstanceFixableInput(const std::string& name);

// The value as the input stores it: an enumeration falls back to its first
// item, clamped inputs clamp (integers after rounding), unclamped integers
// round half up.
SubstanceValue NormaliseSubstanceValue(const SubstanceInput& input, const SubstanceValue& value);

// Stores a normalised value; true when the stored value changed (the input
// is then marked changed).
bool StoreSubstanceValue(SubstanceInput& input, const SubstanceValue& normalised);

// The first input of that exact name, or null.
SubstanceInput* FindSubstanceInput(std::vector<SubstanceInput>& inputs, const std::string& name);

// Whether an animation step at time t is due; updates lastTime when it is.
bool SubstanceAnimationDue(int32_t rateMilliseconds, float& lastTime, float t);
