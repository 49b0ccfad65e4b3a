#pragma once

#include "Platform/ScriptRuntime/Registration.h"

#include <coroutine>
#include <exception>
#include <new>

// Script enumerators as C++20 coroutines. A function returning srt::Enumerator
// is an iterator: nothing runs before the first MoveNext, each co_yield sets
// Current, and an exception inside is rethrown by the MoveNext that ran into it.
// The frame lives on the collected heap and holds the coroutine's parameters
// and locals, so they stay alive with the enumerator; take parameters by value.
// An abandoned enumerator's frame is reclaimed without running destructors.
namespace srt
{
struct IEnumerator;

// The managed enumerator object (implements IEnumerator and IDisposable).
struct ScriptIterator : Object
{
    KV_CLASS(ScriptIterator);
    void* _frame; // the coroutine frame, null once finished
    Object* _current;
    int32_t _running;

    bool MoveNext();
    Object* get_Current() { return _current; }
    void Reset();
    void Dispose();
};

void* AllocateCoroutineFrame(size_t bytes);
void FreeCoroutineFrame(void* frame) noexcept;
ScriptIterator* NewScriptIterator();

class Enumerator
{
public:
    struct promise_type
    {
        ScriptIterator* owner = nullptr;
        std::exception_ptr error;

        static void* operator new(size_t bytes) { return AllocateCoroutineFrame(bytes); }
        static void operator delete(void* frame) noexcept { FreeCoroutineFrame(frame); }

        Enumerator get_return_object()
        {
            owner = NewScriptIterator();
            if (owner == nullptr)
                throw std::bad_alloc();
            owner->_frame = std::coroutine_handle<promise_type>::from_promise(*this).address();
            return Enumerator(owner);
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        std::suspend_always yield_value(std::nullptr_t) noexcept
        {
            owner->_current = nullptr;
            return {};
        }
        template <class V> std::suspend_always yield_value(const V& value)
        {
            owner->_current = Box(value);
            return {};
        }
    };

    explicit Enumerator(ScriptIterator* object) : m_Object(object) {}
    ScriptIterator* object() const { return m_Object; }
    operator Object*() const { return m_Object; }

private:
    ScriptIterator* m_Object;
};

// Registered methods returning an Enumerator return System.Collections.IEnumerator.
template <> struct ClassOfImpl<Enumerator>
{
    static const Class* Get() { return ClassSlot<IEnumerator>::klass; }
};
} // namespace srt
