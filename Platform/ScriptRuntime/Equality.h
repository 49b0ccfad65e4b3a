#pragma once

#include "Platform/ScriptRuntime/Corlib.h"

#include <type_traits>

// Equality and hashing of the generic collections' keys and items: through the
// runtime's virtual Equals and GetHashCode (directly for integers and enums,
// whose Equals is their value), or through an IEqualityComparer object.
namespace srt
{
struct IEqualityComparer : Interface
{
    KV_CLASS(IEqualityComparer);
    KV_INTERFACE_METHOD(Equals, bool(Object*, Object*));
    KV_INTERFACE_METHOD(GetHashCode, int32_t(Object*));
};

namespace detail
{
template <class K> inline constexpr bool kDirectKey = std::is_integral_v<K> || std::is_enum_v<K>;

// Non-negative.
template <class K> [[gnu::always_inline]] inline int32_t KeyHash(Object* comparer, const K& key)
{
    int32_t h;
    if (comparer != nullptr)
        h = IEqualityComparer::GetHashCode(comparer, Box(key));
    else if constexpr (kIsManagedReference<K>)
        h = ObjectGetHashCode(key);
    else if constexpr (kDirectKey<K>)
        h = static_cast<int32_t>(static_cast<uint64_t>(key) ^ (static_cast<uint64_t>(key) >> 32));
    else
        h = ObjectGetHashCode(Box(key));
    return h & 0x7FFFFFFF;
}

template <class K> bool KeyEquals(Object* comparer, const K& a, const K& b)
{
    if (comparer != nullptr)
        return IEqualityComparer::Equals(comparer, Box(a), Box(b));
    if constexpr (kIsManagedReference<K>)
        return ObjectEquals(a, b);
    else if constexpr (kDirectKey<K>)
        return a == b;
    else
        return ObjectEquals(Box(a), Box(b));
}

template <class T> Array<T>* NewArray(intptr_t n)
{
    Array<T>* a = Array<T>::New(n);
    if (a == nullptr)
        throw std::bad_alloc();
    return a;
}
} // namespace detail
} // namespace srt
