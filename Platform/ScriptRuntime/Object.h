#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// The managed object layout that the engine, the runtime and compiled script
// code share. These offsets are a contract: wrappers keep their native pointer
// at byte 16, boxed data starts at 16, array elements at 32, and a string keeps
// its length at 16 and its UTF-16 code units from 20.
namespace srt
{
struct Class;
struct String;

// Header of every managed object. Managed C++ types derive from it, stay
// non-polymorphic (a vtable pointer would take offset 0) and trivially
// default-constructible (allocation runs no constructor).
struct Object
{
    const Class* klass;
    // Monitor word. Kept as a plain word so that managed types stay trivially
    // default-constructible; concurrent users go through SyncWord().
    uintptr_t sync;

    std::atomic_ref<uintptr_t> SyncWord() { return std::atomic_ref<uintptr_t>(sync); }

    // System.Object's virtual methods, dispatched through the class's runtime
    // vtable so that script overrides (strings, boxed values, script classes) run.
    bool Equals(Object* other);
    int32_t GetHashCode();
    String* ToString();
};
static_assert(sizeof(Object) == 16);

// Vtable slots of System.Object's virtual methods; every class inherits them.
inline constexpr int32_t kSlotEquals = 0;
inline constexpr int32_t kSlotGetHashCode = 1;
inline constexpr int32_t kSlotToString = 2;

// System.IntPtr / System.UIntPtr: types of their own so that traits tell them
// from 64-bit integers.
struct IntPtr
{
    intptr_t value;
};
struct UIntPtr
{
    uintptr_t value;
};

// System.String: immutable UTF-16, zero-terminated after `length` units.
struct String : Object
{
    int32_t length;
    char16_t firstChar;

    char16_t* chars() { return &firstChar; }
    const char16_t* chars() const { return &firstChar; }
};

// Header of a one-dimensional array; elements start at byte 32.
struct ArrayBase : Object
{
    const void* bounds; // always null: one dimension, lower bound 0
    uintptr_t length;

    void* data() { return reinterpret_cast<char*>(this) + 32; }
    const void* data() const { return reinterpret_cast<const char*>(this) + 32; }
};

// Raisers the inline accessors need; they throw a script exception.
[[noreturn]] void RaiseIndexOutOfRange();
[[noreturn]] void RaiseNullReference();

// Every managed C++ type has one slot, filled when its image is registered.
template <class T> struct ClassSlot
{
    static inline const Class* klass = nullptr;
};

const Class* ArrayClassGet(const Class* elementClass, int rank);

template <class T> struct Array;

// Class of the managed type that C++ type T stands for: a value type or
// primitive for plain types, the referenced class for pointers.
template <class T> struct ClassOfImpl
{
    static const Class* Get() { return ClassSlot<T>::klass; }
};
template <class T> struct ClassOfImpl<T*>
{
    static const Class* Get() { return ClassSlot<T>::klass; }
};
template <class E> struct ClassOfImpl<Array<E>*>
{
    static const Class* Get() { return ArrayClassGet(ClassOfImpl<E>::Get(), 1); }
};
template <class E> struct ClassOfImpl<Array<E>>
{
    static const Class* Get() { return ArrayClassGet(ClassOfImpl<E>::Get(), 1); }
};

template <class T> const Class* ClassOf()
{
    return ClassOfImpl<std::remove_cv_t<T>>::Get();
}

ArrayBase* ArrayNew(const Class* elementClass, intptr_t length);

// A typed view of a one-dimensional array. Indexing is bounds-checked.
template <class T> struct Array : ArrayBase
{
    T* data() { return static_cast<T*>(ArrayBase::data()); }
    const T* data() const { return static_cast<const T*>(ArrayBase::data()); }
    int32_t Length() const { return static_cast<int32_t>(length); }

    T& operator[](intptr_t index)
    {
        if (static_cast<uintptr_t>(index) >= length)
            RaiseIndexOutOfRange();
        return data()[index];
    }
    const T& operator[](intptr_t index) const
    {
        if (static_cast<uintptr_t>(index) >= length)
            RaiseIndexOutOfRange();
        return data()[index];
    }

    // Raises OverflowException for a negative length; null when memory ran out.
    static Array* New(intptr_t n) { return static_cast<Array*>(ArrayNew(ClassOf<T>(), n)); }
};

// True for C++ types that are managed references (pointers to managed types).
template <class T>
inline constexpr bool kIsManagedReference =
    std::is_pointer_v<T>&& std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>;

// Null-checked dereference for script code.
template <class T> T* Checked(T* p)
{
    if (p == nullptr)
        RaiseNullReference();
    return p;
}
} // namespace srt
