#pragma once

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/WeakPtrSharedData.h"

// A weak pointer through a shared record that the target creates and clears
// when it goes away; a copy holds a reference to the record, the last
// reference frees it. Reads null once the target is gone.
template <class T> class WeakPtr
{
public:
    class SharedData : public WeakPtrSharedData
    {
    public:
        explicit SharedData(T* target) : WeakPtrSharedData(kMemAudio), m_Target(target) {}
        void* GetTarget() const override { return m_Target; }
        T* m_Target;
    };

    // The target's own record: reference count 1, held by the target.
    static SharedData* CreateSharedData(T* target) { return KavelNew<SharedData>(kMemAudio, target); }
    // Clears the target and drops the target's reference.
    static void ReleaseSharedData(SharedData*& data)
    {
        if (data == nullptr)
            return;
        data->m_Target = nullptr;
        data->ReleaseWithLabel(kMemAudio);
        data = nullptr;
    }

    WeakPtr() = default;
    explicit WeakPtr(SharedData* data) : m_Data(data)
    {
        if (m_Data != nullptr)
            m_Data->AddRef();
    }
    WeakPtr(const WeakPtr& other) : WeakPtr(other.m_Data) {}
    WeakPtr& operator=(const WeakPtr& other)
    {
        if (m_Data == other.m_Data)
            return *this;
        SharedData* old = m_Data;
        m_Data = other.m_Data;
        if (m_Data != nullptr)
            m_Data->AddRef();
        if (old != nullptr)
            old->ReleaseWithLabel(kMemAudio);
        return *this;
    }
    ~WeakPtr()
    {
        if (m_Data != nullptr)
            m_Data->ReleaseWithLabel(kMemAudio);
    }

    T* Get() const { return m_Data != nullptr ? m_Data->m_Target : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    SharedData* GetSharedData() const { return m_Data; }

private:
    SharedData* m_Data = nullptr;
};
