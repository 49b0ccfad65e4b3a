#pragma once

#include "Runtime/Core/Memory/MemoryMacros.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

// The engine's growable array with a memory label. Elements are moved with
// the block (the array grows by ReallocWithLabel), so they must be trivially
// copyable. The capacity's top bit marks memory the array does not own (it was
// attached from elsewhere): such memory is never reallocated or freed; growing
// copies the elements into a fresh owned block.
template <class T> class dynamic_array
{
    static_assert(std::is_trivially_copyable_v<T>, "dynamic_array moves its elements bitwise");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    using size_type = size_t;

    dynamic_array() : dynamic_array(kMemDynamicArray) {}
    explicit dynamic_array(MemLabelId label) : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0) {}
    dynamic_array(size_t count, const T& value, MemLabelId label) : dynamic_array(label)
    {
        resize_initialized(count, value);
    }
    // A copy always owns its memory, whether or not the source did.
    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_Label) { assign(other.begin(), other.end()); }
    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    ~dynamic_array() { release(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            release();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity & ~kNotOwnedBit; }
    bool empty() const { return m_Size == 0; }
    bool owns_data() const { return (m_Capacity & kNotOwnedBit) == 0; }
    MemLabelId get_memory_label() const { return m_Label; }
    // Only while the array holds no memory of its own.
    void set_memory_label(MemLabelId label) { m_Label = label; }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& front() const { return m_Data[0]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    void reserve(size_t count)
    {
        if (count > capacity())
            reallocate(count);
    }

    // Appending doubles the capacity (1 when empty).
    T& push_back(const T& value)
    {
        if (m_Size == capacity())
        {
            const T copy = value; // value may live in the old block
            grow_for_append();
            return m_Data[m_Size++] = copy;
        }
        return m_Data[m_Size++] = value;
    }
    template <class... Args> T& emplace_back(Args&&... args)
    {
        if (m_Size == capacity())
            grow_for_append();
        return *new (m_Data + m_Size++) T(static_cast<Args&&>(args)...);
    }
    void pop_back() { --m_Size; }
    void clear() { m_Size = 0; }

    // Growing to exactly count, or, with doubleOnGrow, to the larger of count
    // and twice the capacity. New elements are left as they are.
    void resize_uninitialized(size_t count, bool doubleOnGrow = false)
    {
        if (count > capacity())
            reallocate(doubleOnGrow ? larger_of(count, 2 * capacity()) : count);
        m_Size = count;
    }
    void resize_initialized(size_t count, const T& value = T(), bool doubleOnGrow = false)
    {
        const T copy = value;
        const size_t oldSize = m_Size;
        resize_uninitialized(count, doubleOnGrow);
        for (size_t i = oldSize; i < count; ++i)
            m_Data[i] = copy;
    }

    void assign(const T* first, const T* last)
    {
        const size_t count = static_cast<size_t>(last - first);
        if (count > capacity() || !owns_data())
        {
            // The source may live in the current block: build the new one first.
            dynamic_array fresh(m_Label);
            fresh.reallocate(count);
            if (count != 0)
                std::memcpy(fresh.m_Data, first, count * sizeof(T));
            fresh.m_Size = count;
            *this = static_cast<dynamic_array&&>(fresh);
            return;
        }
        if (count != 0)
            std::memmove(m_Data, first, count * sizeof(T));
        m_Size = count;
    }

    // Inserting a range grows to the larger of the needed size and twice the capacity.
    T* insert(T* position, const T* first, const T* last)
    {
        const size_t index = static_cast<size_t>(position - m_Data);
        const size_t count = static_cast<size_t>(last - first);
        dynamic_array source(m_Label);
        if (count != 0 && first >= m_Data && first < m_Data + m_Size)
        {
            source.assign(first, last); // the range lives in this array
            first = source.begin();
        }
        if (m_Size + count > capacity())
            reallocate(larger_of(m_Size + count, 2 * capacity()));
        if (count != 0)
        {
            std::memmove(m_Data + index + count, m_Data + index, (m_Size - index) * sizeof(T));
            std::memcpy(m_Data + index, first, count * sizeof(T));
            m_Size += count;
        }
        return m_Data + index;
    }

    T* erase(T* first, T* last)
    {
        const size_t count = static_cast<size_t>(last - first);
        // An empty array has no data pointer, and memmove may not take null.
        if (last != end())
            std::memmove(first, last, static_cast<size_t>(end() - last) * sizeof(T));
        m_Size -= count;
        return first;
    }
    T* erase(T* position) { return erase(position, position + 1); }

    // Attaches memory the array does not own; the array never frees it.
    void assign_external(T* first, T* last)
    {
        release();
        m_Data = first;
        m_Size = static_cast<size_t>(last - first);
        m_Capacity = m_Size | kNotOwnedBit;
    }

private:
    static constexpr size_t kNotOwnedBit = size_t(1) << (sizeof(size_t) * 8 - 1);

    static size_t larger_of(size_t a, size_t b) { return a > b ? a : b; }

    void grow_for_append() { reallocate(capacity() == 0 ? 1 : 2 * capacity()); }

    void release()
    {
        if (owns_data() && m_Data != nullptr)
            FreeWithLabel(m_Data, m_Label);
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    // On failure the array stays as it was and std::bad_alloc is thrown (the
    // out-of-memory report has been printed).
    void reallocate(size_t count)
    {
        if (count == 0)
        {
            release();
            return;
        }
        if (count > (kNotOwnedBit - 1) / sizeof(T))
            throw std::bad_alloc();
        const size_t bytes = count * sizeof(T);
        T* block;
        if (owns_data())
        {
            block = static_cast<T*>(ReallocWithLabel(m_Data, bytes, static_cast<int>(alignof(T)), m_Label,
                                                     kAllocateOptionNone, "", __LINE__));
        }
        else
        {
            block = static_cast<T*>(
                MallocWithLabel(bytes, static_cast<int>(alignof(T)), m_Label, kAllocateOptionNone, "", __LINE__));
            if (block != nullptr && m_Size != 0)
                std::memcpy(block, m_Data, (m_Size < count ? m_Size : count) * sizeof(T));
        }
        if (block == nullptr)
            throw std::bad_alloc();
        m_Data = block;
        m_Capacity = count;
        if (m_Size > count)
            m_Size = count;
    }

    T* m_Data;
    MemLabelId m_Label;
    size_t m_Size;
    size_t m_Capacity;
};
