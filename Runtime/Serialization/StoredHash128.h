#pragma once

// A hash transferred as sixteen single bytes under the type name "Hash128".

#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Serialization/SerializeTraits.h"

struct StoredHash128
{
    static constexpr bool kMightContainReferences = false;
    static const char* GetTypeString() { return "Hash128"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                               "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                               "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(hash.bytes[i], kNames[i]);
    }
    Hash128& hash;
};

// A hash field or array element transfers the same way; in the plain stream
// its sixteen bytes are its memory.
template <> struct SerializeTraits<Hash128>
{
    static const char* GetTypeString() { return "Hash128"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = true;
    static constexpr bool kMightContainReferences = false;
    static constexpr size_t kMinimumSerializedSize = 16;

    template <class TransferFunction> static void Transfer(Hash128& hash, TransferFunction& transfer)
    {
        StoredHash128 stored{hash};
        stored.Transfer(transfer);
    }
};
