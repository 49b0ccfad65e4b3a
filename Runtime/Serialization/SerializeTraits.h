#pragma once

// How each type is transferred, whatever the transfer kind: its type name in
// type trees, whether it is a basic value, and the call that transfers it.
// Included by the transfer kinds; class headers need only TransferMacros.h.

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Serialization/CommonStrings.h"
#include "Runtime/Serialization/TransferFlags.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

template <class T>
concept DeclaresTransferOptimization = requires
{
    T::kAllowTransferOptimization;
};
template <class T>
concept DeclaresReferenceFreedom = requires
{
    T::kMightContainReferences;
};

// A structure with a Transfer member and a static GetTypeString. It may
// declare kAllowTransferOptimization (its memory is its stream layout: arrays
// of it are copied as one block) and kMightContainReferences = false (the
// reference remapping skips it).
template <class T> struct SerializeTraits
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = []
    {
        if constexpr (DeclaresTransferOptimization<T>)
            return static_cast<bool>(T::kAllowTransferOptimization);
        else
            return false;
    }();
    static constexpr bool kMightContainReferences = []
    {
        if constexpr (DeclaresReferenceFreedom<T>)
            return static_cast<bool>(T::kMightContainReferences);
        else
            return true;
    }();
    // The least bytes one stored value takes, for bounding stored counts.
    static constexpr size_t kMinimumSerializedSize = kAllowTransferOptimization ? sizeof(T) : 1;

    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <class T> struct BasicSerializeTraits
{
    static constexpr bool kIsBasicType = true;
    // A stored bool byte other than 0 or 1 must not reach a bool unchecked.
    static constexpr bool kAllowTransferOptimization = !std::is_same_v<T, bool>;
    static constexpr bool kMightContainReferences = false;
    static constexpr size_t kMinimumSerializedSize = sizeof(T);

    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define KAVEL_BASIC_SERIALIZE_TRAITS(Type, Name)                                                                       \
    template <> struct SerializeTraits<Type> : BasicSerializeTraits<Type>                                              \
    {                                                                                                                  \
        static const char* GetTypeString() { return Name; }                                                            \
    };

KAVEL_BASIC_SERIALIZE_TRAITS(bool, CommonString::bool_)
KAVEL_BASIC_SERIALIZE_TRAITS(char, CommonString::char_)
KAVEL_BASIC_SERIALIZE_TRAITS(int8_t, CommonString::SInt8)
KAVEL_BASIC_SERIALIZE_TRAITS(uint8_t, CommonString::UInt8)
KAVEL_BASIC_SERIALIZE_TRAITS(int16_t, CommonString::SInt16)
KAVEL_BASIC_SERIALIZE_TRAITS(uint16_t, CommonString::UInt16)
KAVEL_BASIC_SERIALIZE_TRAITS(int32_t, CommonString::int_)
KAVEL_BASIC_SERIALIZE_TRAITS(uint32_t, CommonString::unsigned_int)
KAVEL_BASIC_SERIALIZE_TRAITS(int64_t, CommonString::SInt64)
KAVEL_BASIC_SERIALIZE_TRAITS(uint64_t, CommonString::UInt64)
KAVEL_BASIC_SERIALIZE_TRAITS(float, CommonString::float_)
KAVEL_BASIC_SERIALIZE_TRAITS(double, CommonString::double_)
#undef KAVEL_BASIC_SERIALIZE_TRAITS

// --- Contiguous containers -----------------------------------------------------

// Element access of the containers that transfer as arrays.
template <class C> struct ContainerTraits;

template <class T, class A> struct ContainerTraits<std::vector<T, A>>
{
    static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no element storage to transfer");
    using Element = T;
    static T* Data(std::vector<T, A>& c) { return c.data(); }
    static size_t Size(const std::vector<T, A>& c) { return c.size(); }
    static void Resize(std::vector<T, A>& c, size_t n) { c.resize(n); }
    // Resize for a caller that writes every element's bytes next.
    static void ResizeForOverwrite(std::vector<T, A>& c, size_t n) { c.resize(n); }
};

template <class T> struct ContainerTraits<dynamic_array<T>>
{
    using Element = T;
    static T* Data(dynamic_array<T>& c) { return c.data(); }
    static size_t Size(const dynamic_array<T>& c) { return c.size(); }
    static void Resize(dynamic_array<T>& c, size_t n)
    {
        if (n <= c.size())
            c.resize_uninitialized(n);
        else
            c.resize_initialized(n, T());
    }
    // The new elements are left as they are: the caller writes their bytes.
    static void ResizeForOverwrite(dynamic_array<T>& c, size_t n) { c.resize_uninitialized(n); }
};

template <class Tr, class A> struct ContainerTraits<std::basic_string<char, Tr, A>>
{
    using Element = char;
    static char* Data(std::basic_string<char, Tr, A>& c) { return c.data(); }
    static size_t Size(const std::basic_string<char, Tr, A>& c) { return c.size(); }
    static void Resize(std::basic_string<char, Tr, A>& c, size_t n) { c.resize(n); }
    static void ResizeForOverwrite(std::basic_string<char, Tr, A>& c, size_t n) { c.resize(n); }
};

// Containers hold a node of their own type with an "Array" inside.
template <class C> struct ArraySerializeTraits
{
    using Element = typename ContainerTraits<C>::Element;
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = SerializeTraits<Element>::kMightContainReferences;
    static constexpr size_t kMinimumSerializedSize = 4;

    template <class TransferFunction> static void Transfer(C& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoMetaFlags);
    }
};

template <class T, class A> struct SerializeTraits<std::vector<T, A>> : ArraySerializeTraits<std::vector<T, A>>
{
    static const char* GetTypeString() { return CommonString::vector; }
};

template <class T> struct SerializeTraits<dynamic_array<T>> : ArraySerializeTraits<dynamic_array<T>>
{
    static const char* GetTypeString() { return CommonString::dynamic_array; }
};

// Strings: the "Array" carries meta flag 0x1 and the stream aligns after the
// characters.
template <class Tr, class A>
struct SerializeTraits<std::basic_string<char, Tr, A>> : ArraySerializeTraits<std::basic_string<char, Tr, A>>
{
    static const char* GetTypeString() { return CommonString::string; }
    template <class TransferFunction>
    static void Transfer(std::basic_string<char, Tr, A>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kMetaHideInEditor);
        transfer.Align();
    }
};

// --- Pairs, maps and sets ----------------------------------------------------------

template <class K, class V> struct SerializeTraits<std::pair<K, V>>
{
    static const char* GetTypeString() { return CommonString::pair; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences =
        SerializeTraits<K>::kMightContainReferences || SerializeTraits<V>::kMightContainReferences;
    static constexpr size_t kMinimumSerializedSize =
        SerializeTraits<K>::kMinimumSerializedSize + SerializeTraits<V>::kMinimumSerializedSize;

    template <class TransferFunction> static void Transfer(std::pair<K, V>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, CommonString::first);
        transfer.Transfer(data.second, CommonString::second);
    }
};

// Maps and sets go through a vector of their elements: readers fill it and
// the container is rebuilt from it (a repeated stored key keeps its first value).
template <class C, class Item> struct AssociativeSerializeTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = SerializeTraits<Item>::kMightContainReferences;
    static constexpr size_t kMinimumSerializedSize = 4;

    template <class TransferFunction> static void Transfer(C& data, TransferFunction& transfer)
    {
        std::vector<Item> items(data.begin(), data.end());
        transfer.TransferSTLStyleArray(items, kNoMetaFlags);
        if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
        {
            if constexpr (TransferFunction::IsRemapping())
            {
                if (!transfer.IsWritingBack())
                    return;
            }
            data.clear();
            for (Item& item : items)
                data.insert(std::move(item));
        }
    }
};

template <class K, class V, class Cmp, class A>
struct SerializeTraits<std::map<K, V, Cmp, A>> : AssociativeSerializeTraits<std::map<K, V, Cmp, A>, std::pair<K, V>>
{
    static const char* GetTypeString() { return CommonString::map; }
};

template <class K, class Cmp, class A>
struct SerializeTraits<std::set<K, Cmp, A>> : AssociativeSerializeTraits<std::set<K, Cmp, A>, K>
{
    static const char* GetTypeString() { return CommonString::set; }
};

// --- Object references --------------------------------------------------------------

// "PPtr<" + class name + ">", kept for the process; a common name when the
// block has it. The object model gives its references their traits with it.
const char* MakePPtrTypeString(const char* className);
