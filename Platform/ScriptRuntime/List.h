#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Enumerator.h"

// System.Collections.Generic.List`1. The field order is a contract: a constant
// is declared field 0, the backing array declared field 1 and the first
// instance field (byte 16), then _size and _version. An image that uses
// List<T> registers the instance with image.add_generic<List<T>>().
namespace srt
{
Enumerator ListIterate(Object* list, ArrayBase* (*items)(Object*), int32_t (*size)(Object*),
                       int32_t (*version)(Object*), Object* (*item)(Object*, int32_t));

template <class T> struct List : Object
{
    KV_CLASS(List);
    Array<T>* _items;
    int32_t _size;
    int32_t _version;

    static constexpr int32_t kDefaultCapacity = 4;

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
        for (int32_t i = 0; i < _size; ++i)
            _items->data()[i] = T{};
        _size = 0;
        ++_version;
    }
    void RemoveAt(int32_t index)
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(_size))
            RaiseArgumentOutOfRange("index");
        --_size;
        for (int32_t i = index; i < _size; ++i)
            _items->data()[i] = _items->data()[i + 1];
        _items->data()[_size] = T{};
        ++_version;
    }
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
        _items = bigger;
    }

    // The non-generic views, as explicit interface implementations.
    Object* IList_get_Item(int32_t index) { return Box(get_Item(index)); }
    void IList_set_Item(int32_t index, Object* value) { set_Item(index, Unbox<T>(value)); }
    int32_t IList_Add(Object* value)
    {
        Add(Unbox<T>(value));
        return _size - 1;
    }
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
    c.template method<&List::IList_get_Item>("System.Collections.IList.get_Item", Private);
    c.template method<&List::IList_set_Item>("System.Collections.IList.set_Item", Private);
    c.template method<&List::IList_Add>("System.Collections.IList.Add", Private);
}
} // namespace srt
