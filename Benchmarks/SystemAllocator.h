#pragma once

// The benchmark programs link the engine's global operators new and delete,
// so a standard container would pay the engine's allocator. References build
// their containers on this allocator instead: it takes memory from the C
// library heap, as a program without the engine would.
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace sys
{
template <class T> struct Allocator
{
    using value_type = T;

    Allocator() = default;
    template <class U> Allocator(const Allocator<U>&) noexcept {}

    T* allocate(size_t count)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned types need aligned_alloc");
        if (void* p = std::malloc(count * sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t) noexcept { std::free(p); }

    template <class U> bool operator==(const Allocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const Allocator<U>&) const noexcept { return false; }
};

template <class T> using vector = std::vector<T, Allocator<T>>;
template <class T> using deque = std::deque<T, Allocator<T>>;
using string = std::basic_string<char, std::char_traits<char>, Allocator<char>>;
template <class K, class V, class Hash = std::hash<K>>
using unordered_map = std::unordered_map<K, V, Hash, std::equal_to<K>, Allocator<std::pair<const K, V>>>;
template <class K, class V>
using multimap = std::multimap<K, V, std::less<K>, Allocator<std::pair<const K, V>>>;
} // namespace sys
