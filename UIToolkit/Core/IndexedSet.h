#pragma once

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/NewObject.h"

#include <cstdint>

namespace kvui
{
const srt::Class* UIGenericDefinition(const char* name);
} // namespace kvui

namespace KavelEngine::UI::Collections
{
// An unordered set with index access: constant-time membership, append and
// swap-removal. Items compare by their own Equals and GetHashCode. Callers walk
// it by index; removal does not keep the order of the others.
template <class T> struct IndexedSet : srt::Object
{
    KV_CLASS(IndexedSet);

    srt::List<T>* m_List;
    srt::Dictionary<T, int32_t>* m_Dictionary;

    void ctor()
    {
        m_List = kvapi::NewObject<srt::List<T>>();
        m_List->ctor();
        m_Dictionary = kvapi::NewObject<srt::Dictionary<T, int32_t>>();
        m_Dictionary->ctor();
    }

    // The caller makes sure the item is not there yet.
    void Add(T item)
    {
        m_List->Add(item);
        m_Dictionary->Add(item, m_List->get_Count() - 1);
    }
    bool AddUnique(T item)
    {
        if (m_Dictionary->ContainsKey(item))
            return false;
        Add(item);
        return true;
    }
    bool Remove(T item)
    {
        int32_t index = -1;
        if (!m_Dictionary->TryGetValue(item, index))
            return false;
        RemoveAt(index);
        return true;
    }
    // The last item moves into the freed index.
    void RemoveAt(int32_t index)
    {
        T item = m_List->get_Item(index);
        m_Dictionary->Remove(item);
        const int32_t last = m_List->get_Count() - 1;
        if (index == last)
        {
            m_List->RemoveAt(last);
            return;
        }
        T lastItem = m_List->get_Item(last);
        m_List->set_Item(index, lastItem);
        m_Dictionary->set_Item(lastItem, index);
        m_List->RemoveAt(last);
    }
    bool Contains(T item) { return m_Dictionary->ContainsKey(item); }
    int32_t get_Count() { return m_List->get_Count(); }
    T get_Item(int32_t index) { return m_List->get_Item(index); }
    void Clear()
    {
        m_List->Clear();
        m_Dictionary->Clear();
    }
    // compare(a, b) < 0 puts a first; every item is renumbered after.
    template <class F> void Sort(F compare)
    {
        m_List->Sort(compare);
        for (int32_t i = 0; i < m_List->get_Count(); ++i)
            m_Dictionary->set_Item(m_List->get_Item(i), i);
    }
};

template <class T> void IndexedSet<T>::RegisterClass(srt::ClassBuilder<IndexedSet<T>>& c)
{
    srt::SetGenericInstance(c.Get(), kvui::UIGenericDefinition("IndexedSet`1"), {srt::ClassOf<T>()});
    c.template field<&IndexedSet::m_List>("m_List", srt::Private);
    c.template field<&IndexedSet::m_Dictionary>("m_Dictionary", srt::Private);
    c.template constructor<&IndexedSet::ctor>();
}
} // namespace KavelEngine::UI::Collections
