#pragma once

#include "Runtime/Core/Threads/AtomicStack.h"

// A message for the main thread. Allocate it with label MessageLoop: the queue
// runs it (Run), destroys it and frees it with that label.
class MainThreadMessage
{
public:
    virtual ~MainThreadMessage() = default;
    virtual void Run() = 0;
};

class AtomicQueue;

// Lock-free: any thread posts, the main thread drains once per frame.
class MainThreadMessageQueue
{
public:
    MainThreadMessageQueue();
    ~MainThreadMessageQueue();
    MainThreadMessageQueue(const MainThreadMessageQueue&) = delete;
    MainThreadMessageQueue& operator=(const MainThreadMessageQueue&) = delete;

    // Takes ownership of the message. Any thread.
    void Post(MainThreadMessage* message);
    // Runs, destroys and frees every queued message, in posting order. Main thread only.
    void Drain();

    static constexpr int kPreallocatedNodes = 8;

private:
    AtomicQueue* m_Queue;    // queued messages, one per node
    AtomicStack m_FreeNodes; // nodes to post with
};

// The queue (a runtime static): null before the runtime-static initialization pass.
MainThreadMessageQueue* GetMainThreadMessageQueue();
