#pragma once

#include <cstdint>

class SoundChannelInstance;

// The user data the engine attaches to kit sounds and channels, so that kit
// callbacks find the engine object: a type tag (the CRC-32 of the type's
// string), the owner and the type string.
struct SoundUserDataGeneric
{
    uint32_t m_Tag = 0;
    void* m_Owner = nullptr;
    const char* m_TypeString = nullptr;

    template <class T> static const char* GetUserDataString();
    template <class T> static uint32_t GetUserDataTag()
    {
        static const uint32_t tag = TagOf(GetUserDataString<T>());
        return tag;
    }

    template <class T> void Set(T* owner)
    {
        m_Tag = GetUserDataTag<T>();
        m_Owner = owner;
        m_TypeString = GetUserDataString<T>();
    }

    // The owner when the record is one of type T with an owner; else null.
    template <class T> static T* Get(void* userData)
    {
        const SoundUserDataGeneric* data = static_cast<const SoundUserDataGeneric*>(userData);
        if (data == nullptr || data->m_Tag != GetUserDataTag<T>() || data->m_Owner == nullptr)
            return nullptr;
        return static_cast<T*>(data->m_Owner);
    }

    static uint32_t TagOf(const char* typeString);
};
