/*
 * Keeps one pending coroutine callback per operation and settles it either by resuming or by
 * cleaning up alone. The callback pointer doubles as the pending mark: both paths return early
 * when it is null and clear it at the end.
 */
#include "Runtime/Assets/AsyncOperation.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/BaseObject.h"

void AsyncOperation::SetCoroutineCallback(CoroutineCallback callback, Object* target, void* userData,
                                          CleanupCallback cleanup)
{
    m_CoroutineCallback = callback;
    m_TargetInstanceID = target != nullptr ? target->GetInstanceID() : 0;
    m_UserData = userData;
    m_CleanupCallback = cleanup;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    // The lookup yields null for a target that is gone; the resume is then skipped, but the
    // cleanup below still runs so the user data is handled.
    if (Object* target = Object::IDToPointer(m_TargetInstanceID))
        m_CoroutineCallback(target, m_UserData);
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
    m_CoroutineCallback = nullptr;
}

void AsyncOperation::CleanupCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
    m_CoroutineCallback = nullptr;
}

void SetAsyncOperationPriorityFromScript(AsyncOperation& operation, int32_t priority)
{
    if (priority < 0)
    {
        LogMessage("Priority can't be set to negative value", 0, "", __LINE__, kLogModeError);
        priority = 0;
    }
    operation.SetPriority(priority);
}
