#pragma once

#include <cstdint>

// Fixed-size list of event callbacks: registration never allocates and
// invocation is a plain loop. The untyped storage and bookkeeping live in
// CallbackArrayBase; CallbackArray<Args...> adds the typed calls.
class CallbackArrayBase
{
public:
    static constexpr uint32_t kMaxCallback = 64;

    uint32_t GetNumRegistered() const { return m_NumRegistered; }
    bool IsEmpty() const { return m_NumRegistered == 0; }

protected:
    using AnyFunction = void (*)();

    struct Entry
    {
        AnyFunction function = nullptr;
        const void* userData = nullptr;
        bool hasUserData = false;
    };

    // Appends an entry; with 64 in use logs "Callback registration failed.
    // Increase kMaxCallback." (mode 17) and changes nothing.
    void RegisterEntry(AnyFunction function, const void* userData, bool hasUserData);
    // Removes the first entry with that function and closes the gap, keeping order.
    void UnregisterEntry(AnyFunction function);

    Entry m_Callbacks[kMaxCallback] = {};
    uint32_t m_NumRegistered = 0;
};

template <class... Args> class CallbackArray : public CallbackArrayBase
{
    static_assert(sizeof...(Args) <= 4, "callbacks take at most four arguments");

public:
    using FunctionType = void (*)(Args...);
    using FunctionWithUserDataType = void (*)(const void* userData, Args...);

    // Exactly one of the two functions is given; the user data is kept either way.
    void Register(FunctionType function, FunctionWithUserDataType functionWithUserData = nullptr,
                  const void* userData = nullptr)
    {
        if (function != nullptr)
            RegisterEntry(reinterpret_cast<AnyFunction>(function), userData, false);
        else
            RegisterEntry(reinterpret_cast<AnyFunction>(functionWithUserData), userData, true);
    }
    void Register(FunctionWithUserDataType functionWithUserData, const void* userData)
    {
        RegisterEntry(reinterpret_cast<AnyFunction>(functionWithUserData), userData, true);
    }

    // The user data is not compared.
    void Unregister(FunctionType function) { UnregisterEntry(reinterpret_cast<AnyFunction>(function)); }
    void Unregister(FunctionWithUserDataType function) { UnregisterEntry(reinterpret_cast<AnyFunction>(function)); }

    // The count is read again after every call, so an entry registered by a
    // callback runs in the same pass.
    void Invoke(Args... args)
    {
        for (uint32_t i = 0; i < m_NumRegistered; ++i)
        {
            const Entry entry = m_Callbacks[i];
            if (entry.hasUserData)
                reinterpret_cast<FunctionWithUserDataType>(entry.function)(entry.userData, args...);
            else
                reinterpret_cast<FunctionType>(entry.function)(args...);
        }
    }
};
