/*
 * Holds the rules by which a material's input is loaded, normalised, stored and timed. A value
 * being set should pass NormaliseSubstanceValue before StoreSubstanceValue, because the store step
 * compares and copies without a range check. Both ask SubstanceInputComponentCount how many of the
 * four scalars count, so the kit type decides how much of the array is looked at. The functions
 * keep no state of their own; what they change lies in the input or in the caller's last animation
 * time.
 */
#include "Runtime/Textures/Procedural/SubstanceInput.h"

#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <cstring>

template <class TransferFunction> void SubstanceValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    transfer.Transfer(texture, "texture");
}
KAVEL_INSTANTIATE_TRANSFER(SubstanceValue)

template <class TransferFunction> void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
    transfer.Transfer(text, "text");
}
KAVEL_INSTANTIATE_TRANSFER(SubstanceEnumItem)

template <class TransferFunction> void SubstanceInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(label, "label");
    transfer.Transfer(group, "group");
    transfer.Transfer(visibleIf, "visibleIf");
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    transfer.Transfer(componentLabels, "componentLabels");
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    // The whole flag word is transferred, so the changed, clamp and no-hint bits survive a load;
    // the hint-requested and dirty bits are overwritten below.
    transfer.Transfer(flags, "flags");
    transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
    transfer.Transfer(enumValues, "enumValues");
    // A loaded input is pushed whole at the next computation.
    if constexpr (TransferFunction::IsReading())
        flags = (flags & ~(kSubstanceInputHintRequested | kSubstanceInputDirty)) | kSubstanceInputDirty;
}
KAVEL_INSTANTIATE_TRANSFER(SubstanceInput)

int SubstanceInputComponentCount(int32_t internalType)
{
    if (internalType >= 0 && internalType <= 3)
        return internalType + 1;
    if (internalType == 4)
        return 1;
    // Types 8 to 10 give 2 to 4 components, so type 9 gives 9 - 6 = 3. What is left, images
    // included, gives 0, which turns the loops and byte compares of the callers into no-ops.
    if (internalType >= 8 && internalType <= 10)
        return internalType - 6;
    return 0;
}

bool IsSubstanceIntegerType(int32_t internalType)
{
    return internalType == 4 || (internalType >= 8 && internalType <= 10);
}

bool IsSubstanceFixableInput(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

SubstanceValue NormaliseSubstanceValue(const SubstanceInput& input, const SubstanceValue& value)
{
    SubstanceValue v = value;
    if (input.type == kSubstanceInputTypeEnum && !input.enumValues.empty())
    {
        // Only the compare truncates: 2.9 matches the item with value 2 and is returned still as
        // 2.9.
        const int32_t wanted = SaturatingTruncateToInt32(v.scalar[0]);
        for (const SubstanceEnumItem& item : input.enumValues)
            if (item.value == wanted)
                return v;
        v.scalar[0] = static_cast<float>(input.enumValues[0].value);
        return v;
    }
    const int n = SubstanceInputComponentCount(input.internalType);
    const bool integer = IsSubstanceIntegerType(input.internalType);
    if (input.flags & kSubstanceInputClamp)
    {
        for (int i = 0; i < n; ++i)
        {
            if (integer)
            {
                // Rounding comes before the limits: with a range of 0 to 10, 10.7 becomes 11 and
                // then 10. The limits take the same saturating conversion, since the default ones
                // lie far outside int32.
                int32_t r = SaturatingTruncateToInt32(v.scalar[i] + 0.5f);
                r = std::max(r, SaturatingTruncateToInt32(input.minimum));
                r = std::min(r, SaturatingTruncateToInt32(input.maximum));
                v.scalar[i] = static_cast<float>(r);
            }
            else if (v.scalar[i] < input.minimum)
                v.scalar[i] = input.minimum;
            else if (v.scalar[i] > input.maximum)
                v.scalar[i] = input.maximum;
        }
    }
    else if (integer)
    {
        for (int i = 0; i < n; ++i)
            v.scalar[i] = static_cast<float>(SaturatingTruncateToInt32(v.scalar[i] + 0.5f));
    }
    return v;
}

bool StoreSubstanceValue(SubstanceInput& input, const SubstanceValue& normalised)
{
    if (input.type == kSubstanceInputTypeTexture)
    {
        if (input.value.texture.GetInstanceID() != normalised.texture.GetInstanceID())
            input.value.texture = normalised.texture;
    }
    else
    {
        // Only the components in use are compared, so a difference in an unused scalar does not
        // count as a change. A type with 0 components compares zero bytes and returns false.
        const size_t bytes = sizeof(float) * static_cast<size_t>(SubstanceInputComponentCount(input.internalType));
        if (std::memcmp(input.value.scalar, normalised.scalar, bytes) == 0)
            return false;
        std::memcpy(input.value.scalar, normalised.scalar, bytes);
    }
    input.flags |= kSubstanceInputChanged;
    return true;
}

SubstanceInput* FindSubstanceInput(std::vector<SubstanceInput>& inputs, const std::string& name)
{
    for (SubstanceInput& input : inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

bool SubstanceAnimationDue(int32_t rateMilliseconds, float& lastTime, float t)
{
    // A rate below one millisecond switches the animation off.
    if (rateMilliseconds < 1)
        return false;
    // A step is also due when the clock ran backwards. The limit itself is not yet due: with a
    // rate of 500 and a last time of 2.0, 2.5 gives false and 2.6 gives true.
    if (!(lastTime > t || lastTime + static_cast<float>(rateMilliseconds) / 1000.0f < t))
        return false;
    // Taking t itself, not the last time plus the period, means missed steps are not made up
    // later.
    lastTime = t;
    return true;
}
