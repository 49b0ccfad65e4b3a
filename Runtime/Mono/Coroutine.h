#pragma once

#include "Runtime/Objects/ObjectTypes.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstdint>

class AsyncOperation;
class MonoBehaviour;
class Object;

// The links of a behaviour's coroutine list; the list's head is one too.
struct CoroutineLinks
{
    CoroutineLinks* next = nullptr;
    CoroutineLinks* previous = nullptr;

    bool IsInList() const { return next != nullptr; }
    // Joins the neighbours and clears the links; nothing when unlinked.
    void RemoveFromList();
};

// The engine record of a running script enumerator. Every party that will
// resume or touch it holds one reference: the runner of a step, a queued
// resumption, the coroutine it waits for, an operation's completion. The last
// reference ends it; a managed handle keeps the ended record allocated.
struct Coroutine : CoroutineLinks
{
    ScriptingObjectPtr enumerator = nullptr;
    // Pins the enumerator while the coroutine runs.
    ScriptingGCHandle enumeratorHandle = 0;
    // Null when started from an enumerator.
    ScriptingMethodPtr startMethod = nullptr;
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    // Null once stopped.
    MonoBehaviour* behaviour = nullptr;
    int32_t refCount = 1;
    bool referencedByManaged = false;
    // The managed handle that holds this record, while referencedByManaged.
    ScriptingObjectPtr managedHandle = nullptr;
    bool done = false;
    Coroutine* continueWhenFinished = nullptr;
    Coroutine* waitingFor = nullptr;
    // Holds one reference of the operation.
    AsyncOperation* asyncOperation = nullptr;
    // A download poll holds a reference (see CoroutineDownloadWaitHooks).
    bool waitingForDownload = false;

    // One step; false when the step ended the coroutine and freed its record.
    bool Run();
    void ProcessCurrent();
    void ProcessYieldedValue(ScriptingObjectPtr value);
    // Leaves the behaviour; queued resumptions are the caller's to cancel.
    void Stop();

private:
    void QueueResumption(int32_t mode, float delay);
};

// A behaviour's coroutines, newest first.
class CoroutineList
{
public:
    CoroutineList() { m_Head.next = m_Head.previous = &m_Head; }
    CoroutineList(const CoroutineList&) = delete;
    CoroutineList& operator=(const CoroutineList&) = delete;

    bool IsEmpty() const { return m_Head.next == &m_Head; }
    void PushFront(Coroutine& coroutine);
    // The oldest coroutine, or null.
    Coroutine* Back() const;
    // The next newer coroutine, or null.
    Coroutine* Newer(const Coroutine& coroutine) const;

private:
    CoroutineLinks m_Head;
};

// Creates the record and runs its first step; null when the enumerator lacks
// the enumerator methods or the coroutine ended during that step.
Coroutine* CreateCoroutine(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr startMethod);
// Starts the method's result as a coroutine when the method returns the
// enumerator interface itself.
Coroutine* TryStartCoroutine(MonoBehaviour& behaviour, ScriptingObjectPtr result, ScriptingMethodPtr method);
Coroutine* StartCoroutineByName(MonoBehaviour& behaviour, const char* name, ScriptingObjectPtr argument);
// The managed handle of the started coroutine, or null.
ScriptingObjectPtr StartCoroutineFromEnumerator(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator);
ScriptingObjectPtr CreateManagedCoroutine(Coroutine* coroutine);

// The delayed-call callback of every resumption (1: run the cleanup) and its
// cleanup, which drops one reference.
int32_t ContinueCoroutine(Object* object, void* coroutine);
void CleanupCoroutine(void* coroutine);

void StopCoroutineByName(MonoBehaviour& behaviour, const char* name);
void StopCoroutineByEnumerator(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator);
void StopCoroutineRecord(MonoBehaviour& behaviour, Coroutine* coroutine);
void StopAllCoroutines(MonoBehaviour& behaviour);

// The managed handle of the record is going away.
void ReleaseCoroutineFromManaged(Coroutine* coroutine);
// At engine shutdown, after every behaviour stopped its coroutines: frees
// the ended records that only managed handles still hold (their finalizers
// do not run before the process ends) and detaches those handles.
void FreeCoroutinesHeldByManaged();

// The download layer's part in a yielded `WWW`, installed by the web library
// (which this folder cannot see). `wait` gets the native download of the
// yielded object, with one reference of the coroutine taken for it; its poll
// calls ContinueCoroutine and then CleanupCoroutine once the download is
// done. `cancel` drops the coroutine's polls, running their cleanups. Without
// hooks a yielded `WWW` resumes in the next frame like any other value.
struct CoroutineDownloadWaitHooks
{
    void (*wait)(void* download, MonoBehaviour& behaviour, Coroutine& coroutine) = nullptr;
    void (*cancel)(MonoBehaviour& behaviour, Coroutine& coroutine) = nullptr;
};
void SetCoroutineDownloadWaitHooks(const CoroutineDownloadWaitHooks& hooks);
