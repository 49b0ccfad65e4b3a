#pragma once

#include <cstddef>
#include <cstdint>

namespace kinetra
{

// A pointer stored as the signed distance from its own address to its
// target, 0 for null: a blob of records linked this way stays valid when it
// is moved as one piece. Copying one alone would point elsewhere, so it is
// not copyable.
template <class T> class OffsetPtr
{
public:
    OffsetPtr() = default;
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        // Through an integer: the target lies outside this object, and pointer
        // arithmetic from `this` would let the optimiser assume it does not.
        return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(this) + static_cast<uintptr_t>(m_Offset));
    }
    void Set(T* target)
    {
        m_Offset = target == nullptr ? 0
                                     : static_cast<int64_t>(reinterpret_cast<uintptr_t>(target) -
                                                            reinterpret_cast<uintptr_t>(this));
    }
    bool IsNull() const { return m_Offset == 0; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t i) const { return Get()[i]; }
    int64_t GetOffset() const { return m_Offset; }

private:
    int64_t m_Offset = 0;
};
static_assert(sizeof(OffsetPtr<int>) == 8 && alignof(OffsetPtr<int>) == 8);

// A counted array in blob memory: the count, then the pointer to the
// elements at the next 8-byte boundary. A count of 0 goes with a null pointer.
template <class T> struct BlobArray
{
    uint32_t m_Count = 0;
    OffsetPtr<T> m_Data;

    uint32_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    T* data() const { return m_Data.Get(); }
    T& operator[](size_t i) const { return m_Data.Get()[i]; }
    T* begin() const { return m_Data.Get(); }
    T* end() const { return m_Data.Get() + m_Count; }
};
static_assert(sizeof(BlobArray<int>) == 16 && offsetof(BlobArray<int>, m_Data) == 8);

// A fixed number of elements held in place, with no count in memory.
template <class T, size_t N> struct StaticVector
{
    static constexpr size_t kCapacity = N;
    T m_Data[N]{};

    static constexpr size_t size() { return N; }
    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
};

} // namespace kinetra
