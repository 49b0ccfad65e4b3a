#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Events/EventAction.h"

#include <cstdint>

namespace kvui
{
// Logs the pool's one error through the scripting API's log.
void LogReleasedTwice();
} // namespace kvui

namespace KavelEngine::UI
{
// A stack of reusable objects of class T (a pointer to a managed class with a
// parameterless constructor). The actions, when set, see each element as it
// leaves and as it comes back.
template <class T> struct ObjectPool : srt::Object
{
    KV_CLASS(ObjectPool);

    srt::Stack* m_Stack;
    EventAction<srt::Object*>* m_ActionOnGet;
    EventAction<srt::Object*>* m_ActionOnRelease;
    int32_t m_CountAll;

    void ctor(EventAction<srt::Object*>* actionOnGet, EventAction<srt::Object*>* actionOnRelease)
    {
        m_Stack = kvapi::NewObject<srt::Stack>();
        m_Stack->ctor();
        m_ActionOnGet = actionOnGet;
        m_ActionOnRelease = actionOnRelease;
    }
    int32_t get_countAll() { return m_CountAll; }
    int32_t get_countInactive() { return srt::Checked(m_Stack)->get_Count(); }
    int32_t get_countActive() { return get_countAll() - get_countInactive(); }

    T Get()
    {
        T element;
        if (srt::Checked(m_Stack)->get_Count() == 0)
        {
            element = kvapi::NewObject<std::remove_pointer_t<T>>();
            element->ctor();
            ++m_CountAll;
        }
        else
            element = static_cast<T>(m_Stack->Pop());
        if (m_ActionOnGet != nullptr)
            m_ActionOnGet->Invoke(element);
        return element;
    }

    // An element released twice in a row is refused: pushing it again would
    // hand it to two users at once.
    void Release(T element)
    {
        srt::Stack* stack = srt::Checked(m_Stack);
        if (stack->get_Count() > 0 && stack->Peek() == element)
        {
            kvui::LogReleasedTwice();
            return;
        }
        if (m_ActionOnRelease != nullptr)
            m_ActionOnRelease->Invoke(element);
        stack->Push(element);
    }
};

// One static pool of lists of E; a list comes back empty.
template <class E> struct ListPool : srt::Object
{
    KV_CLASS(ListPool);

    static inline ObjectPool<srt::List<E>*>* s_ListPool = nullptr;

    static void StaticInitializer()
    {
        const srt::Method* clear = srt::ClassGetMethodByName(srt::ClassOf<ListPool>(), "ClearList", 1);
        auto* onRelease = static_cast<EventAction<srt::Object*>*>(
            srt::DelegateNew(srt::ClassOf<EventAction<srt::Object*>>(), nullptr, clear));
        auto* pool = kvapi::NewObject<ObjectPool<srt::List<E>*>>();
        pool->ctor(nullptr, onRelease);
        s_ListPool = pool;
    }
    static void ClearList(srt::Object* list) { static_cast<srt::List<E>*>(srt::Checked(list))->Clear(); }

    static srt::List<E>* Get()
    {
        kvapi::RunClassConstructor<ListPool>();
        return srt::Checked(s_ListPool)->Get();
    }
    static void Release(srt::List<E>* toRelease)
    {
        kvapi::RunClassConstructor<ListPool>();
        srt::Checked(s_ListPool)->Release(toRelease);
    }
};
} // namespace KavelEngine::UI

namespace kvui
{
const srt::Class* UIGenericDefinition(const char* name);
} // namespace kvui

namespace KavelEngine::UI
{
template <class T> void ObjectPool<T>::RegisterClass(srt::ClassBuilder<ObjectPool<T>>& c)
{
    srt::SetGenericInstance(c.Get(), kvui::UIGenericDefinition("ObjectPool`1"), {srt::ClassOf<T>()});
    c.template field<&ObjectPool::m_Stack>("m_Stack", srt::Private);
    c.template field<&ObjectPool::m_ActionOnGet>("m_ActionOnGet", srt::Private);
    c.template field<&ObjectPool::m_ActionOnRelease>("m_ActionOnRelease", srt::Private);
    c.template field<&ObjectPool::m_CountAll>("m_CountAll", srt::Private);
}

template <class E> void ListPool<E>::RegisterClass(srt::ClassBuilder<ListPool<E>>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    srt::SetGenericInstance(c.Get(), kvui::UIGenericDefinition("ListPool`1"), {srt::ClassOf<E>()});
    c.template static_field<&ListPool::s_ListPool>("s_ListPool", srt::Private);
    c.template method<&ListPool::ClearList>("ClearList", srt::Private);
}
} // namespace KavelEngine::UI
