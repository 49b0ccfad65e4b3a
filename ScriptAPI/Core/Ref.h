#pragma once

#include "Platform/ScriptRuntime/Object.h"

#include <cstddef>
#include <type_traits>

namespace kvapi
{
// The identity rule of engine-object wrappers (KavelEngine.Object and its
// subclasses): two nulls are equal; a null equals a wrapper whose engine object
// is gone; two non-null wrappers are equal only when they are the same object,
// alive or not. Two compares and one field read, no engine call.
template <class A, class B> bool CompareBaseObjects(const A* a, const B* b)
{
    if (a == nullptr)
        return b == nullptr || b->m_NativePtr.value == 0;
    if (b == nullptr)
        return a->m_NativePtr.value == 0;
    return static_cast<const srt::Object*>(a) == static_cast<const srt::Object*>(b);
}

// A reference to an engine-object wrapper as script code holds it: pointer
// sized and trivially copyable, so it serves as a managed field and array
// element. It tests true and unequal to nullptr only while the engine object
// is alive (a destroyed object counts as null); `->` raises
// NullReferenceException for a null reference only, since script-side members
// such as GetInstanceID still run on a destroyed wrapper.
// Default construction leaves it uninitialised, as managed fields must be
// trivial; write `Ref<T> r{}` or `= nullptr` for locals.
template <class T> class Ref
{
public:
    Ref() = default;
    Ref(std::nullptr_t) : m_Ptr(nullptr) {}
    Ref(T* wrapper) : m_Ptr(wrapper) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(Ref<U> other) : m_Ptr(other.object()) {}

    // The wrapper itself, destroyed or not (bindings pass it on unchanged).
    T* object() const { return m_Ptr; }

    explicit operator bool() const { return !CompareBaseObjects(m_Ptr, static_cast<const T*>(nullptr)); }
    T* operator->() const { return srt::Checked(m_Ptr); }
    T& operator*() const { return *srt::Checked(m_Ptr); }

    friend bool operator==(Ref a, std::nullptr_t) { return !a; }
    friend bool operator!=(Ref a, std::nullptr_t) { return static_cast<bool>(a); }
    friend bool operator==(std::nullptr_t, Ref a) { return !a; }
    friend bool operator!=(std::nullptr_t, Ref a) { return static_cast<bool>(a); }
    template <class U> bool operator==(Ref<U> other) const { return CompareBaseObjects(m_Ptr, other.object()); }
    template <class U> bool operator!=(Ref<U> other) const { return !CompareBaseObjects(m_Ptr, other.object()); }

private:
    T* m_Ptr;
};
static_assert(sizeof(Ref<srt::Object>) == sizeof(void*));
static_assert(std::is_trivially_default_constructible_v<Ref<srt::Object>> &&
              std::is_trivially_copyable_v<Ref<srt::Object>>);
} // namespace kvapi

namespace KavelEngine
{
using kvapi::Ref;
} // namespace KavelEngine

// As a managed field or array element a Ref is a reference of T's class.
namespace srt
{
template <class T> struct ClassOfImpl<kvapi::Ref<T>>
{
    static const Class* Get() { return ClassSlot<T>::klass; }
};
} // namespace srt
