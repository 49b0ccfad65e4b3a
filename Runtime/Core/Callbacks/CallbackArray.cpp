/*
 * Appends and removes entries in the fixed array that CallbackArray::Invoke walks, keeping the
 * used ones packed at indices 0 to m_NumRegistered - 1 in registration order.
 */
#include "Runtime/Core/Callbacks/CallbackArray.h"

#include "Runtime/Core/Logging/LogAssert.h"

void CallbackArrayBase::RegisterEntry(AnyFunction function, const void* userData, bool hasUserData)
{
    if (m_NumRegistered >= kMaxCallback)
    {
        LogMessage("Callback registration failed. Increase kMaxCallback.", 0, "", __LINE__, kLogModeScriptingError);
        return;
    }
    Entry& entry = m_Callbacks[m_NumRegistered];
    entry.function = function;
    entry.userData = userData;
    entry.hasUserData = hasUserData;
    ++m_NumRegistered;
}

void CallbackArrayBase::UnregisterEntry(AnyFunction function)
{
    for (uint32_t i = 0; i < m_NumRegistered; ++i)
    {
        if (m_Callbacks[i].function != function)
            continue;
        // Shifting down, rather than moving the last entry into the gap, preserves call order:
        // removing B from A, B, C leaves A, C.
        for (uint32_t j = i + 1; j < m_NumRegistered; ++j)
            m_Callbacks[j - 1] = m_Callbacks[j];
        --m_NumRegistered;
        m_Callbacks[m_NumRegistered] = Entry();
        return;
    }
}
