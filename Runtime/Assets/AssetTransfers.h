#pragma once

// Transfers of the containers the asset classes store: ordered multimaps
// and vectors of pairs, both stored as "map". Included by the .cpp files
// that define transfer functions only.

#include "Runtime/Serialization/SerializeTraits.h"

#include <map>

// Written in key order; a read inserts in stream order after equal keys.
template <class K, class V, class Cmp, class A>
struct SerializeTraits<std::multimap<K, V, Cmp, A>>
    : AssociativeSerializeTraits<std::multimap<K, V, Cmp, A>, std::pair<K, V>>
{
    static const char* GetTypeString() { return CommonString::map; }
};

// A container transferred under the type name "map" as it is held in memory.
template <class C> struct StoredAsMap
{
    C& items;
};

template <class C> struct SerializeTraits<StoredAsMap<C>>
{
    static const char* GetTypeString() { return CommonString::map; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = ArraySerializeTraits<C>::kMightContainReferences;
    static constexpr size_t kMinimumSerializedSize = 4;

    template <class TransferFunction> static void Transfer(StoredAsMap<C>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.items, kNoMetaFlags);
    }
};
