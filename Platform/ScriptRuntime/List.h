/*
 * Holds a growable managed array with a count and a version number, and offers it both as typed
 * methods and as boxed interface methods. Slots 0 to _size - 1 are the items; the rest are spare,
 * and removal resets them to T{}. Adding and inserting call Grow when the array is full or absent.
 * Changes to the items raise _version, which GetEnumerator makes readable to the iterator.
 * RegisterClass publishes these members to the runtime by name.
 */
#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Equality.h"

#include <algorithm>
#include <type_traits>

// System.Collections.Generic.List`1. The field order is a contract: a constant
// is declared field 0, the backing array declared field 1 and the first
// instance field (byte 16), then _size and _version. An image that uses
// List<T> registers the instance with image.add_generic<List<T>>().
namespace srt
{
// Reads the list through function pointers, so that one non-template iterator can serve lists of
// different item types.
Enumerator ListIterate(Object* list, ArrayBase* (*items)(Object*), int32_t (*size)(Object*),
                       int32_t (*version)(Object*), Object* (*item)(Object*, int32_t));

template <class T> struct List : Object
{
    KV_CLASS(List);
    Array<T>* _items;
    int32_t _size;
    int32_t _version;

    static constexpr int32_t kDefaultCapacity = 4;

    // Starts with an array of length 0, so the first Add goes through Grow and gets
    // kDefaultCapacity slots.
    void ctor() { _items = Array<T>::New(0); }
    void Add(T item)
    {
        if (_items == nullptr || _size == _items->Length())
            Grow(_size + 1);
        _items->data()[_size++] = item;
        ++_version;
    }
    T get_Item(int32_t index)
    {
        // The unsigned compare covers both ends at once: index -1 becomes 4294967295, which is not
        // below any _size.
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(_size))
            RaiseArgumentOutOfRange("index");
        return _items->data()[index];
    }
    void set_Item(int32_t index, T value)
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(_size))
            RaiseArgumentOutOfRange("index");
        _items->data()[index] = value;
        ++_version;
    }
    int32_t get_Count() { return _size; }
    void Clear()
    {
        // Used slots are reset so that the kept array no longer holds references to the old items.
        // Its capacity stays for reuse.
        for (int32_t i = 0; i < _size; ++i)
            _items->data()[i] = T{};
        _size = 0;
        ++_version;
    }
    void RemoveAt(int32_t index)
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(_size))
            RaiseArgumentOutOfRange("index");
        // Lowering _size first makes the loop stop with the old last item as its final source.
        // Removing index 0 from [a, b, c] sets _size to 2, moves b and c down and then clears slot
        // 2.
        --_size;
        for (int32_t i = index; i < _size; ++i)
            _items->data()[i] = _items->data()[i + 1];
        _items->data()[_size] = T{};
        ++_version;
    }
    // Items compare through the runtime's Equals.
    int32_t IndexOf(T item)
    {
        for (int32_t i = 0; i < _size; ++i)
            if (detail::KeyEquals<T>(nullptr, _items->data()[i], item))
                return i;
        return -1;
    }
    bool Contains(T item) { return IndexOf(item) >= 0; }
    // Removes only the first match; a missing item changes neither the items nor _version.
    bool Remove(T item)
    {
        const int32_t i = IndexOf(item);
        if (i < 0)
            return false;
        RemoveAt(i);
        return true;
    }
    void Insert(int32_t index, T item)
    {
        // Unlike get_Item, index == _size is allowed here and appends.
        if (static_cast<uint32_t>(index) > static_cast<uint32_t>(_size))
            RaiseArgumentOutOfRange("index");
        if (_items == nullptr || _size == _items->Length())
            Grow(_size + 1);
        // Runs from the end down, because going up would overwrite each item before it was moved.
        for (int32_t i = _size; i > index; --i)
            _items->data()[i] = _items->data()[i - 1];
        _items->data()[index] = item;
        ++_size;
        ++_version;
    }
    // Any enumerable of T; lists and arrays of T are copied directly.
    void AddRange(Object* collection)
    {
        if (collection == nullptr)
            RaiseArgumentNull("collection");
        // The class must match exactly for the direct copy. Other collections are read through
        // their enumerator, with each item unboxed and added singly, so _version rises once per
        // item there and once in total below.
        const bool isList = collection->klass == ClassOf<List>();
        if (!isList && collection->klass != ClassOf<Array<T>*>())
        {
            Object* e = IEnumerable::GetEnumerator(collection);
            while (IEnumerator::MoveNext(e))
                Add(Unbox<T>(IEnumerator::get_Current(e)));
            return;
        }
        const T* source = isList ? static_cast<List*>(collection)->_items->data()
                                 : static_cast<Array<T>*>(collection)->data();
        // Read before _size changes, so [1, 2] added to itself copies two items and ends as [1, 2,
        // 1, 2].
        const int32_t count =
            isList ? static_cast<List*>(collection)->_size : static_cast<Array<T>*>(collection)->Length();
        if (count == 0)
            return;
        if (_items == nullptr || _size + count > _items->Length())
            Grow(_size + count); // a list added to itself keeps its old array as the source
        for (int32_t i = 0; i < count; ++i)
            _items->data()[_size + i] = source[i];
        _size += count;
        ++_version;
    }
    Array<T>* ToArray()
    {
        Array<T>* out = detail::NewArray<T>(_size);
        for (int32_t i = 0; i < _size; ++i)
            out->data()[i] = _items->data()[i];
        return out;
    }
    // A stable merge sort by compare(a, b) < 0. Whatever the comparison does
    // (inconsistent results, an exception), no item is lost or duplicated.
    template <class F>
        requires std::is_invocable_r_v<int32_t, F, const T&, const T&>
    void Sort(F compare)
    {
        // Raised before the early return and before any comparison, so a sort that moves nothing
        // or fails still counts as a change.
        ++_version;
        if (_size < 2)
            return;
        const int32_t n = _size;
        Array<T>* items = _items;
        Array<T>* other = detail::NewArray<T>(n);
        T* a = items->data();
        T* b = other->data();
        try
        {
            // Each pass merges sorted runs of `width` items from a into b, then swaps the two.
            // Five items take passes of width 1, 2 and 4, and after that odd number of swaps the
            // result lies in `other`.
            for (int32_t width = 1; width < n; width *= 2)
            {
                for (int32_t lo = 0; lo < n; lo += 2 * width)
                {
                    // Both bounds are clamped to n. With n = 5, width = 1 and lo = 4, mid and hi
                    // are both 5, so the last item has no partner and is simply copied across.
                    const int32_t mid = std::min(lo + width, n);
                    const int32_t hi = std::min(lo + 2 * width, n);
                    int32_t i = lo, j = mid, k = lo;
                    // The right item goes first only when it is strictly smaller. Equal items come
                    // from the left run, which keeps the sort stable.
                    while (i < mid && j < hi)
                        b[k++] = compare(a[j], a[i]) < 0 ? a[j++] : a[i++];
                    while (i < mid)
                        b[k++] = a[i++];
                    while (j < hi)
                        b[k++] = a[j++];
                }
                std::swap(a, b);
            }
        }
        catch (...)
        {
            // During a pass `a` is only read, so it still holds every item when a comparison
            // throws, while b may be half written. If `a` is the temporary array, it is copied
            // back to leave the list complete, though only partly sorted.
            if (a != items->data())
                for (int32_t i = 0; i < n; ++i)
                    items->data()[i] = a[i];
            throw;
        }
        // After an even number of passes the result is already in the list's own array.
        if (a != items->data())
            for (int32_t i = 0; i < n; ++i)
                items->data()[i] = a[i];
    }
    // System.Comparison<T>: a delegate of (T, T) -> int.
    void Sort(Delegate* comparison)
    {
        if (comparison == nullptr)
            RaiseArgumentNull("comparison");
        Sort(
            [comparison](const T& x, const T& y)
            {
                void* args[2];
                // The argument slots hold a reference as the object pointer itself, but a value as
                // the address of the item.
                if constexpr (kIsManagedReference<T>)
                {
                    args[0] = x;
                    args[1] = y;
                }
                else
                {
                    args[0] = const_cast<T*>(&x);
                    args[1] = const_cast<T*>(&y);
                }
                // The delegate returns its int boxed. An exception from it passes through the
                // merge sort, which restores the items first.
                return Unbox<int32_t>(comparison->DynamicInvoke(args));
            });
    }

    // Doubles the capacity, or takes `minimum` if that is larger. From length 4, one more item
    // gives 8, while a need for 13 gives 13 at once.
    void Grow(int32_t minimum)
    {
        int32_t capacity = _items == nullptr || _items->Length() == 0 ? kDefaultCapacity : _items->Length() * 2;
        if (capacity < minimum)
            capacity = minimum;
        Array<T>* bigger = Array<T>::New(capacity);
        if (bigger == nullptr)
            throw std::bad_alloc();
        for (int32_t i = 0; i < _size; ++i)
            bigger->data()[i] = _items->data()[i];
        // Replaced only after the copy, so a failed allocation leaves the list unchanged.
        _items = bigger;
    }

    // The non-generic views, as explicit interface implementations.
    Object* IList_get_Item(int32_t index) { return Box(get_Item(index)); }
    void IList_set_Item(int32_t index, Object* value) { set_Item(index, Unbox<T>(value)); }
    // Returns the index of the new item, which is the last one after Add.
    int32_t IList_Add(Object* value)
    {
        Add(Unbox<T>(value));
        return _size - 1;
    }
    // The lambdas capture nothing, so they convert to plain function pointers. They read the
    // list's fields on each call and therefore see an array replaced by Grow.
    Object* GetEnumerator()
    {
        return ListIterate(
            this, [](Object* o) -> ArrayBase* { return static_cast<List*>(o)->_items; },
            [](Object* o) { return static_cast<List*>(o)->_size; },
            [](Object* o) { return static_cast<List*>(o)->_version; },
            [](Object* o, int32_t i) { return Box(static_cast<List*>(o)->_items->data()[i]); });
    }
};

template <class T> void List<T>::RegisterClass(ClassBuilder<List<T>>& c)
{
    SetGenericInstance(c.Get(), ClassFromName(GetCorlib(), "System.Collections.Generic", "List`1"), {ClassOf<T>()});
    c.template constant<int32_t>("_defaultCapacity", kDefaultCapacity, Private);
    c.template field<&List::_items>("_items", Private);
    c.template field<&List::_size>("_size", Private);
    c.template field<&List::_version>("_version", Private);
    c.template implements<IEnumerable>().template implements<ICollection>().template implements<IList>();
    c.template constructor<&List::ctor>();
    c.template method<&List::Add>("Add");
    c.template method<&List::get_Item>("get_Item");
    c.template method<&List::set_Item>("set_Item");
    c.template method<&List::get_Count>("get_Count");
    c.template method<&List::Clear>("Clear");
    c.template method<&List::RemoveAt>("RemoveAt");
    c.template method<&List::GetEnumerator>("GetEnumerator");
    c.template method<&List::IndexOf>("IndexOf");
    c.template method<&List::Contains>("Contains");
    c.template method<&List::Remove>("Remove");
    c.template method<&List::Insert>("Insert");
    c.template method<&List::AddRange>("AddRange");
    c.template method<&List::ToArray>("ToArray");
    // The cast picks the Delegate overload; the name Sort also covers the template that takes a
    // C++ comparison.
    c.template method<static_cast<void (List::*)(Delegate*)>(&List::Sort)>("Sort");
    // The boxed versions carry the full interface name, which keeps them apart from the typed
    // get_Item, set_Item and Add above.
    c.template method<&List::IList_get_Item>("System.Collections.IList.get_Item", Private);
    c.template method<&List::IList_set_Item>("System.Collections.IList.set_Item", Private);
    c.template method<&List::IList_Add>("System.Collections.IList.Add", Private);
}
} // namespace srt
