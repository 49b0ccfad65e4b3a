#pragma once

// A probe's 27 coefficients stored as 27 float fields "sh[ 0]" .. "sh[26]";
// the stream is the memory, so arrays of probes are copied as one block.

#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Serialization/SerializeTraits.h"

template <> struct SerializeTraits<SphericalHarmonicsL2>
{
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = true;
    static constexpr bool kMightContainReferences = false;
    static constexpr size_t kMinimumSerializedSize = sizeof(SphericalHarmonicsL2);

    template <class TransferFunction> static void Transfer(SphericalHarmonicsL2& probe, TransferFunction& transfer)
    {
        static const char* const kNames[SphericalHarmonicsL2::kFloatCount] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            transfer.Transfer(probe.sh[i], kNames[i]);
    }
};
