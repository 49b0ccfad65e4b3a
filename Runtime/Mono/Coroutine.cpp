/*
 * Drives managed enumerators as coroutines by counting references on a native record. Creation
 * runs the first step at once; a step calls MoveNext, then Current, and the yielded value decides
 * what holds a reference and resumes the record later. CleanupCoroutine gives a reference back,
 * and the last one ends the record, though its memory stays while a managed handle points to it.
 * Stopping cancels queued resumptions first, then calls Stop, which undoes the other kinds of
 * wait. No caller may touch a record after a cleanup that could have been the last.
 */
#include "Runtime/Mono/Coroutine.h"

#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <cstring>
#include <unordered_set>
#include <vector>

namespace
{
// Resumption modes of the delayed-call manager: the next frame after Update
// (and LateUpdate), the fixed-step pass, the end-of-frame pass.
constexpr int32_t kCoroutineNextFrameMode = kRunAfterUpdate | kNotBeforeNextFrame;
constexpr int32_t kCoroutineFixedUpdateMode = kRunAfterFixedStep;
constexpr int32_t kCoroutineEndOfFrameMode = 0x20;

// The yielded wait keeps its seconds in the first field.
float CoroutineFirstFieldFloat(ScriptingObjectPtr object)
{
    // Copies the bytes just behind the object header, so this holds only for a class whose first
    // field is a float.
    float value = 0.0f;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + kScriptingObjectHeaderSize, sizeof(value));
    return value;
}

InstanceID CoroutineContextID(const Coroutine& coroutine)
{
    // A stopped coroutine has no behaviour, and its messages and calls then carry context 0.
    return coroutine.behaviour != nullptr ? coroutine.behaviour->GetInstanceID() : 0;
}

void CoroutineLog(const std::string& text, int32_t mode, InstanceID context)
{
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, mode, context);
}

DelayedCallManager* CoroutineCallManager()
{
    return static_cast<DelayedCallManager*>(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager));
}

// Cancels the behaviour's queued resumptions the predicate accepts (all when
// none), running their cleanups.
void CancelCoroutineResumptions(MonoBehaviour& behaviour, DelayedCallPredicate predicate, void* predicateArg)
{
    // The behaviour's id and the callback address narrow the cancel to coroutine resumptions.
    // Without a manager nothing is cancelled.
    if (DelayedCallManager* manager = CoroutineCallManager())
        manager->CancelCallDelayed(behaviour.GetInstanceID(), &ContinueCoroutine, predicate, predicateArg);
}

CoroutineDownloadWaitHooks& CoroutineDownloadHooks()
{
    // Empty until SetCoroutineDownloadWaitHooks fills it. While the wait hook is null, a yielded
    // download falls through to the later cases of ProcessYieldedValue.
    static CoroutineDownloadWaitHooks hooks;
    return hooks;
}

bool CoroutineStartedAs(const Coroutine& coroutine, const char* name)
{
    // Coroutines started from an enumerator have no start method, so a name never matches them.
    return coroutine.startMethod != nullptr && std::strcmp(ScriptingMethodGetName(coroutine.startMethod), name) == 0;
}

bool CoroutineNamePredicate(void* coroutine, void* name)
{
    return CoroutineStartedAs(*static_cast<Coroutine*>(coroutine), static_cast<const char*>(name));
}

bool CoroutineEnumeratorPredicate(void* coroutine, void* enumerator)
{
    return static_cast<Coroutine*>(coroutine)->enumerator == enumerator;
}

bool CoroutineRecordPredicate(void* coroutine, void* record)
{
    return coroutine == record;
}

// Cancels the queued resumptions of every coroutine the predicate accepts
// (running their cleanups), then stops the oldest one of them still running.
void StopOldestCoroutineMatching(MonoBehaviour& behaviour, DelayedCallPredicate matches, void* predicateArg)
{
    // Coroutines kept alive only by the queue end in this cancel and leave the list. What the walk
    // below still finds is held by something else, such as a nested coroutine, an operation or a
    // step now running.
    CancelCoroutineResumptions(behaviour, matches, predicateArg);
    CoroutineList& list = behaviour.GetCoroutines();
    for (Coroutine* c = list.Back(); c != nullptr; c = list.Newer(*c))
    {
        if (matches(c, predicateArg))
        {
            // Stop unlinks the record and may free it, so the walk cannot go on from it.
            c->Stop();
            return;
        }
    }
}

// The operation's completion has no result to report.
void ContinueCoroutineAfterOperation(Object* target, void* coroutine)
{
    ContinueCoroutine(target, coroutine);
}

// The records a managed handle holds (main thread only).
std::unordered_set<Coroutine*>& HeldByManaged()
{
    static std::unordered_set<Coroutine*> held;
    return held;
}

void FreeCoroutine(Coroutine* coroutine)
{
    // Erased before the delete so that the set never keeps a dangling pointer. For a record
    // without a handle the erase does nothing.
    HeldByManaged().erase(coroutine);
    KavelDelete(coroutine, kMemNewDelete);
}

// Forgets the operation's completion (without its cleanup) and releases it.
void ForgetCoroutineOperation(Coroutine& coroutine)
{
    AsyncOperation* operation = coroutine.asyncOperation;
    coroutine.asyncOperation = nullptr;
    // The cleanup is passed as null too: the record's count is already 0 here and must not be
    // lowered again. The release below pairs with the AddRef made when the operation was yielded.
    operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    operation->Release();
}
} // namespace

// ---- The list -------------------------------------------------------------

void CoroutineLinks::RemoveFromList()
{
    // A null link marks a record that is in no list, which makes a second removal harmless. Stop
    // and CleanupCoroutine both remove the record and rely on this.
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    next = nullptr;
    previous = nullptr;
}

void CoroutineList::PushFront(Coroutine& coroutine)
{
    coroutine.RemoveFromList();
    // The list is a ring through m_Head: the newest record follows the head and the oldest
    // precedes it, so Back reads the head's previous link.
    coroutine.previous = &m_Head;
    coroutine.next = m_Head.next;
    m_Head.next->previous = &coroutine;
    m_Head.next = &coroutine;
}

Coroutine* CoroutineList::Back() const
{
    return IsEmpty() ? nullptr : static_cast<Coroutine*>(m_Head.previous);
}

Coroutine* CoroutineList::Newer(const Coroutine& coroutine) const
{
    return coroutine.previous == &m_Head ? nullptr : static_cast<Coroutine*>(coroutine.previous);
}

// ---- Steps ----------------------------------------------------------------

bool Coroutine::Run()
{
    // A resumption means whatever it waited for is over.
    waitingForDownload = false;
    // Keeps the record alive while managed code runs, since that code may stop this very coroutine
    // and drop the other references.
    ++refCount;
    bool moved = false;
    ScriptingInvocation invocation(GetScriptingClassTable().method_SetupCoroutine_InvokeMoveNext);
    invocation.objectInstanceID = CoroutineContextID(*this);
    invocation.AddObject(enumerator);
    // The managed helper writes the result of MoveNext through this pointer.
    invocation.AddIntPtr(reinterpret_cast<intptr_t>(&moved));
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception, false);

    // Read before the cleanup, which may free the record. A count of 1 means only the reference
    // taken above was left, so the record has ended: no member may be read any more, and false
    // tells the caller so.
    const int32_t count = refCount;
    CleanupCoroutine(this);
    if (count == 1)
        return false;
    // After an exception nothing is queued, so the coroutine ends once its caller gives its
    // reference back.
    if (exception != nullptr)
        return true;
    if (!moved)
    {
        if (Coroutine* waiter = continueWhenFinished)
        {
            // Both links are cut before the waiter runs. It may start a new wait in that step, and
            // CleanupCoroutine would otherwise find the old link and drop the waiter's reference a
            // second time.
            continueWhenFinished = nullptr;
            waiter->waitingFor = nullptr;
            if (waiter->behaviour != nullptr)
                waiter->Run();
            // Gives back the reference the waiter took when it began to wait for this coroutine. A
            // waiter stopped in the meantime is not run but is still released.
            CleanupCoroutine(waiter);
        }
        return true;
    }
    // The step itself may have stopped the coroutine, which clears behaviour; the yielded value is
    // then ignored.
    if (behaviour != nullptr)
        ProcessCurrent();
    return true;
}

void Coroutine::ProcessCurrent()
{
    ScriptingInvocationNoArgs invocation(enumerator, current);
    invocation.objectInstanceID = CoroutineContextID(*this);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr value = invocation.Invoke(&exception);
    if (exception != nullptr)
        return;
    if (value != nullptr)
    {
        ProcessYieldedValue(value);
        return;
    }
    // A yielded null waits for the next frame. The reference belongs to the queued call.
    ++refCount;
    QueueResumption(kCoroutineNextFrameMode, 0.0f);
}

void Coroutine::QueueResumption(int32_t mode, float delay)
{
    // The caller has already taken the reference that CleanupCoroutine gives back. Queuing under
    // the behaviour's id is what lets CancelCoroutineResumptions find the call.
    GetDelayedCallManager().CallDelayed(&ContinueCoroutine, behaviour->GetInstanceID(), this, &CleanupCoroutine, mode,
                                        delay, 0.0f);
}

void Coroutine::ProcessYieldedValue(ScriptingObjectPtr value)
{
    const ScriptingClassTable& table = GetScriptingClassTable();
    ScriptingClassPtr klass = ScriptingObjectGetClass(value);
    // The wait classes are compared exactly, so a class derived from one of them is handled by a
    // later case.
    if (klass == table.klass_WaitForSeconds)
    {
        ++refCount;
        QueueResumption(kCoroutineNextFrameMode, CoroutineFirstFieldFloat(value));
    }
    else if (klass == table.klass_WaitForFixedUpdate)
    {
        ++refCount;
        QueueResumption(kCoroutineFixedUpdateMode, 0.0f);
    }
    else if (klass == table.klass_WaitForEndOfFrame)
    {
        ++refCount;
        QueueResumption(kCoroutineEndOfFrameMode, -1.0f);
    }
    else if (ScriptingClassIsSubclassOf(klass, GetScriptingManager().GetCommonClasses().iEnumerator))
    {
        // This reference is held by the nested coroutine, or by the resumption
        // when the nested one ended at once.
        ++refCount;
        // The nested coroutine runs its first step inside this call, before it is linked to this
        // one. If it ends there, or cannot start, the result is null and this coroutine goes on in
        // the next frame.
        if (Coroutine* nested = CreateCoroutine(*behaviour, value, nullptr))
        {
            nested->continueWhenFinished = this;
            waitingFor = nested;
        }
        else
            QueueResumption(kCoroutineNextFrameMode, 0.0f);
    }
    else if (klass == table.klass_Coroutine)
    {
        auto* other = static_cast<Coroutine*>(GetPlainHandle(value));
        // Nothing to wait for: the next step runs at once, in the same frame and inside this call,
        // without an extra reference.
        if (other == nullptr || other->done)
            ContinueCoroutine(behaviour, this);
        else if (other->continueWhenFinished != nullptr)
            CoroutineLog("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can "
                         "wait for another coroutine!",
                         kLogModeLog, CoroutineContextID(*this));
        else
        {
            // Held by the other coroutine's link. It is given back when that coroutine finishes or
            // ends early, or when this one is stopped.
            ++refCount;
            other->continueWhenFinished = this;
            waitingFor = other;
        }
    }
    else if (table.klass_WWW != nullptr && CoroutineDownloadHooks().wait != nullptr &&
             ScriptingClassIsSubclassOf(klass, table.klass_WWW))
    {
        // A disposed download has nothing to wait for.
        if (void* download = GetPlainHandle(value))
        {
            ++refCount;
            waitingForDownload = true;
            CoroutineDownloadHooks().wait(download, *behaviour, *this);
        }
    }
    else if (table.klass_AsyncOperation != nullptr && ScriptingClassIsSubclassOf(klass, table.klass_AsyncOperation))
    {
        // Taken ahead of the branches because each of them hands it on, either to a queued
        // resumption or to the operation's callback.
        ++refCount;
        auto* operation = static_cast<AsyncOperation*>(GetPlainHandle(value));
        if (operation == nullptr || operation->IsDone())
            QueueResumption(kCoroutineNextFrameMode, 0.0f);
        else if (operation->HasCoroutineCallback())
        {
            CoroutineLog("This asynchronous operation is already being yielded from another coroutine. An "
                         "asynchronous operation can only be yielded once.",
                         kLogModeError, 0);
            QueueResumption(kCoroutineNextFrameMode, 0.0f);
        }
        else
        {
            operation->SetCoroutineCallback(&ContinueCoroutineAfterOperation, behaviour, this, &CleanupCoroutine);
            // A finished wait leaves its operation in the field, so the one from an earlier yield
            // is released here.
            if (asyncOperation != nullptr)
                asyncOperation->Release();
            asyncOperation = operation;
            operation->AddRef();
        }
    }
    else
    {
        ++refCount;
        QueueResumption(kCoroutineNextFrameMode, 0.0f);
    }
}

void Coroutine::Stop()
{
    // Kept aside because the field is cleared first, while cancelling a download still needs the
    // owner.
    MonoBehaviour* owner = behaviour;
    RemoveFromList();
    behaviour = nullptr;
    if (Coroutine* other = waitingFor)
    {
        // Unlinked on both sides before the cleanup, so the other coroutine cannot resume this one
        // or release the same reference again. The cleanup comes last because it may free this
        // record.
        waitingFor = nullptr;
        other->continueWhenFinished = nullptr;
        CleanupCoroutine(this);
    }
    else if (asyncOperation != nullptr && asyncOperation->HasCoroutineCallback())
    {
        // The operation's completion holds a reference: it must not run (or
        // clean up) for this coroutine any more once that reference is gone.
        asyncOperation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        CleanupCoroutine(this);
    }
    else if (waitingForDownload && owner != nullptr && CoroutineDownloadHooks().cancel != nullptr)
    {
        // The poll's cleanup drops the reference it held; last, as it may end the record.
        waitingForDownload = false;
        CoroutineDownloadHooks().cancel(*owner, *this);
    }
}

// ---- Start ------------------------------------------------------------------

Coroutine* CreateCoroutine(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr startMethod)
{
    const CommonScriptingClasses& common = GetScriptingManager().GetCommonClasses();
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    if (enumerator != nullptr)
    {
        moveNext = ScriptingObjectGetVirtualMethod(enumerator, common.IEnumerator_MoveNext);
        current = ScriptingObjectGetVirtualMethod(enumerator, common.IEnumerator_Current);
    }
    // A null enumerator leaves both methods null and is reported in the same way.
    if (moveNext == nullptr || current == nullptr)
    {
        const std::string text = startMethod != nullptr ? FormatString("Coroutine '%s' couldn't be started!",
                                                                       ScriptingMethodGetName(startMethod))
                                                        : std::string("Coroutine couldn't be started!");
        CoroutineLog(text, kLogModeLog, behaviour.GetInstanceID());
        return nullptr;
    }

    Coroutine* coroutine = KavelNew<Coroutine>(kMemNewDelete);
    if (coroutine == nullptr)
        return nullptr;
    coroutine->enumerator = enumerator;
    // The record keeps a raw pointer to the enumerator, and the handle lasts exactly as long as
    // that pointer: CleanupCoroutine drops both.
    coroutine->enumeratorHandle = ScriptingGCHandleNew(enumerator);
    coroutine->startMethod = startMethod;
    coroutine->moveNext = moveNext;
    coroutine->current = current;
    coroutine->behaviour = &behaviour;
    // Listed before the first step, so that a script which stops its coroutines during that step
    // also reaches this one.
    behaviour.GetCoroutines().PushFront(*coroutine);

    coroutine->Run();
    // Read before the cleanup, which may free the record. After a first step that ends or throws,
    // only the creation reference is left, the count is 1 and the caller gets null; a step that
    // began a wait makes it 2 and the record is returned.
    const int32_t count = coroutine->refCount;
    CleanupCoroutine(coroutine);
    return count >= 2 ? coroutine : nullptr;
}

Coroutine* TryStartCoroutine(MonoBehaviour& behaviour, ScriptingObjectPtr result, ScriptingMethodPtr method)
{
    ScriptingTypePtr type = ScriptingMethodGetReturnType(method);
    ScriptingClassPtr iEnumerator = GetScriptingManager().GetCommonClasses().iEnumerator;
    // The declared return type has to be the interface itself; a method declared to return a class
    // that implements it starts nothing.
    if (type == nullptr || iEnumerator == nullptr || ScriptingClassFromType(type) != iEnumerator)
        return nullptr;
    return CreateCoroutine(behaviour, result, method);
}

Coroutine* StartCoroutineByName(MonoBehaviour& behaviour, const char* name, ScriptingObjectPtr argument)
{
    if (!behaviour.IsActive())
    {
        CoroutineLog(FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!",
                                  name, behaviour.GetName()),
                     kLogModeError, behaviour.GetInstanceID());
        return nullptr;
    }
    if (ScriptingMethodPtr method = behaviour.FindMethod(name))
        return behaviour.CallMethodStartingCoroutine(method, argument);
    CoroutineLog(FormatString("Coroutine '%s' couldn't be started!", name), kLogModeError, behaviour.GetInstanceID());
    return nullptr;
}

ScriptingObjectPtr StartCoroutineFromEnumerator(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator)
{
    if (!behaviour.IsActive())
    {
        CoroutineLog(FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!",
                                  behaviour.GetName()),
                     kLogModeError, behaviour.GetInstanceID());
        return nullptr;
    }
    // A coroutine that already ended in its first step arrives here as null, and the script gets a
    // null handle.
    return CreateManagedCoroutine(CreateCoroutine(behaviour, enumerator, nullptr));
}

ScriptingObjectPtr CreateManagedCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return nullptr;
    ScriptingObjectPtr handle = ScriptingObjectNew(GetScriptingClassTable().klass_Coroutine);
    // The coroutine keeps running without a handle and is freed as soon as its count reaches 0.
    if (handle == nullptr)
        return nullptr;
    // The handle is not part of refCount. The flag only keeps the memory when the count reaches 0,
    // so that the handle can still be asked whether the coroutine is done.
    coroutine->referencedByManaged = true;
    coroutine->managedHandle = handle;
    HeldByManaged().insert(coroutine);
    SetPlainHandle(handle, coroutine);
    return handle;
}

// ---- Resumption and references -------------------------------------------

void SetCoroutineDownloadWaitHooks(const CoroutineDownloadWaitHooks& hooks)
{
    CoroutineDownloadHooks() = hooks;
}

int32_t ContinueCoroutine(Object* object, void* userData)
{
    auto* coroutine = static_cast<Coroutine*>(userData);
    // Stop clears behaviour, so a resumption that arrives after it fails this test and runs no
    // step.
    if (object == nullptr || object != coroutine->behaviour)
    {
        CoroutineLog("Coroutine continue failure", kLogModeError, 0);
        return 1;
    }
    // 0 reports that the record ended during the step and must not be used again.
    return coroutine->Run() ? 1 : 0;
}

void CleanupCoroutine(void* userData)
{
    auto* coroutine = static_cast<Coroutine*>(userData);
    if (--coroutine->refCount > 0)
        return;

    // A record kept for its managed handle is recognised by this flag: yielding that handle later
    // continues at once, and StopCoroutineRecord ignores it.
    coroutine->done = true;
    // A waiter still linked here means this coroutine ended without finishing, by a stop or an
    // exception. The waiter is not resumed but only loses its reference, so a chain in which A
    // waits for B and B for C ends as a whole when C throws, unless something else holds A or B.
    if (Coroutine* waiter = coroutine->continueWhenFinished)
    {
        coroutine->continueWhenFinished = nullptr;
        waiter->waitingFor = nullptr;
        CleanupCoroutine(waiter);
    }
    if (Coroutine* other = coroutine->waitingFor)
    {
        // The other coroutine lives on and must not keep a pointer to a record that may be freed
        // below.
        other->continueWhenFinished = nullptr;
        coroutine->waitingFor = nullptr;
    }
    coroutine->RemoveFromList();
    if (coroutine->asyncOperation != nullptr)
        ForgetCoroutineOperation(*coroutine);
    ScriptingGCHandleFree(coroutine->enumeratorHandle);
    coroutine->enumeratorHandle = 0;
    coroutine->enumerator = nullptr;
    // With a managed handle the record stays, ended, until ReleaseCoroutineFromManaged or
    // FreeCoroutinesHeldByManaged frees it.
    if (!coroutine->referencedByManaged)
        FreeCoroutine(coroutine);
}

void ReleaseCoroutineFromManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr || !coroutine->referencedByManaged)
        return;
    if (coroutine->refCount > 0)
    {
        // Still in use: only the handle's claim is dropped, and the last CleanupCoroutine then
        // frees the record.
        coroutine->referencedByManaged = false;
        coroutine->managedHandle = nullptr;
        HeldByManaged().erase(coroutine);
        return;
    }
    // CleanupCoroutine unlinks a record when its count reaches 0, so a linked one here is
    // unexpected; it is logged and unlinked so that the list keeps no freed node.
    if (coroutine->IsInList())
    {
        CoroutineLog("coroutine->IsInList()", kLogModeError, 0);
        coroutine->RemoveFromList();
    }
    FreeCoroutine(coroutine);
}

// ---- Stop -----------------------------------------------------------------

void StopCoroutineByName(MonoBehaviour& behaviour, const char* name)
{
    if (name != nullptr)
        StopOldestCoroutineMatching(behaviour, &CoroutineNamePredicate, const_cast<char*>(name));
}

void StopCoroutineByEnumerator(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator)
{
    if (enumerator != nullptr)
        StopOldestCoroutineMatching(behaviour, &CoroutineEnumeratorPredicate, enumerator);
}

void StopCoroutineRecord(MonoBehaviour& behaviour, Coroutine* coroutine)
{
    if (coroutine == nullptr || coroutine->done)
        return;
    // Held across the cancel, whose cleanup may end and free the record.
    ++coroutine->refCount;
    CancelCoroutineResumptions(behaviour, &CoroutineRecordPredicate, coroutine);
    coroutine->Stop();
    CleanupCoroutine(coroutine);
}

void StopAllCoroutines(MonoBehaviour& behaviour)
{
    CoroutineList& list = behaviour.GetCoroutines();
    if (list.IsEmpty())
        return;
    CancelCoroutineResumptions(behaviour, nullptr, nullptr);
    // Stop takes the record out of the list even when it is not freed, so the loop ends. The back
    // is read afresh each time because stopping one coroutine can end others that wait for it.
    while (Coroutine* oldest = list.Back())
        oldest->Stop();
}

void FreeCoroutinesHeldByManaged()
{
    // Gathered first because FreeCoroutine erases from the set, which would break the iteration
    // over it. Records with references left are skipped.
    std::vector<Coroutine*> ended;
    for (Coroutine* coroutine : HeldByManaged())
        if (coroutine->refCount <= 0)
            ended.push_back(coroutine);
    for (Coroutine* coroutine : ended)
    {
        // The managed object may outlive the record; with a null pointer, yielding it counts as
        // already done.
        if (coroutine->managedHandle != nullptr)
            SetPlainHandle(coroutine->managedHandle, nullptr);
        if (coroutine->IsInList())
            coroutine->RemoveFromList();
        FreeCoroutine(coroutine);
    }
}
