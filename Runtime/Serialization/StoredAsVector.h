#pragma once

#include "Runtime/Serialization/SerializeTraits.h"

// A container transferred under the type name "vector", whatever container
// holds the elements in memory (a stored "vector" read into a dynamic_array).
template <class C> struct StoredAsVector
{
    C& items;
};

template <class C> struct SerializeTraits<StoredAsVector<C>>
{
    static const char* GetTypeString() { return CommonString::vector; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = ArraySerializeTraits<C>::kMightContainReferences;
    static constexpr size_t kMinimumSerializedSize = 4;

    template <class TransferFunction> static void Transfer(StoredAsVector<C>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.items, kNoMetaFlags);
    }
};
