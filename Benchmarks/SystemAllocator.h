#pragma once

// The benchmark programs link the engine's global operators new and delete,
// so a standard container would pay the engine's allocator. References build
// their containers on this allocator instead: it takes memory from the C
// library heap, as a program without the engine would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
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

// A base for a reference's own heap objects: new and delete from the C heap.
struct CHeapObject
{
    static void* operator new(size_t size)
    {
        if (void* p = std::malloc(size))
            return p;
        throw std::bad_alloc();
    }
    static void operator delete(void* p) noexcept { std::free(p); }
};

// The byte buffer of every copy in the benchmarks, the references' and the
// engine rows' sources alike: 64-byte aligned, from the C heap. Where two
// buffers lie relative to each other moves glibc's memcpy far more than any
// engine cost: on this machine (glibc 2.36, AMD EPYC, rep movsb path), a copy
// of 4-256 KiB whose destination lies 4-28 bytes past its source modulo 64
// runs 15-30x slower (64 KiB: 1.5 us aligned, 22-31 us at +4..+28; 256 KiB:
// 6 us against 90 us), and 1.3x slower at +36..+60; from 1 MiB on the effect
// is gone. Buffers from std::vector land at any such offset by chance, so a
// ratio moved by up to 20x from build to build. With both ends aligned to 64
// every copy takes the fast case.
class Bytes
{
public:
    Bytes() = default;
    explicit Bytes(size_t size, uint8_t fill = 0) : m_Size(size)
    {
        // aligned_alloc wants a multiple of the alignment.
        m_Data = static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) / 64 * 64 + 64));
        if (m_Data == nullptr)
            throw std::bad_alloc();
        std::memset(m_Data, fill, size);
    }
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    Bytes(Bytes&& other) noexcept : m_Data(other.m_Data), m_Size(other.m_Size)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
    }
    Bytes& operator=(Bytes&& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Size, other.m_Size);
        return *this;
    }
    ~Bytes() { std::free(m_Data); }

    uint8_t* data() { return m_Data; }
    const uint8_t* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    uint8_t* begin() { return m_Data; }
    uint8_t* end() { return m_Data + m_Size; }
    const uint8_t* begin() const { return m_Data; }
    const uint8_t* end() const { return m_Data + m_Size; }
    uint8_t& operator[](size_t i) { return m_Data[i]; }
    const uint8_t& operator[](size_t i) const { return m_Data[i]; }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
};
} // namespace sys
