#include "Runtime/Core/Misc/MainThreadMessageQueue.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/AtomicQueue.h"

// A node carries its message in payload word 0. Nodes move between the queue
// (whose own dummy node has label Thread) and the pool, so a node may be freed
// with the other of the two labels; both are regular labels, which allows it.

namespace
{
RuntimeStatic<MainThreadMessageQueue> g_Queue(kMemMessageLoop, 16, "", "", kRuntimeStaticCreateOnInitialize, 0);

AtomicNode* NewNode()
{
    void* p = MallocWithLabel(sizeof(AtomicNode), 16, kMemMessageLoop, kAllocateOptionNone, "", __LINE__);
    return p ? new (p) AtomicNode{nullptr, {nullptr, nullptr, nullptr}} : nullptr;
}

MainThreadMessage* MessageOf(const AtomicNode* node)
{
    return static_cast<MainThreadMessage*>(node->data[0]);
}

void DestroyMessage(MainThreadMessage* message)
{
    message->~MainThreadMessage();
    FreeWithLabel(message, kMemMessageLoop);
}
} // namespace

MainThreadMessageQueue::MainThreadMessageQueue() : m_Queue(CreateAtomicQueue())
{
    for (int i = 0; i < kPreallocatedNodes; ++i)
    {
        if (AtomicNode* node = NewNode())
            m_FreeNodes.Push(node);
    }
}

MainThreadMessageQueue::~MainThreadMessageQueue()
{
    if (m_Queue != nullptr)
    {
        // Messages nobody drained are destroyed unrun: their owner is gone.
        while (AtomicNode* node = m_Queue->Dequeue())
        {
            DestroyMessage(MessageOf(node));
            FreeWithLabel(node, kMemMessageLoop);
        }
        DestroyAtomicQueue(m_Queue);
    }
    while (AtomicNode* node = m_FreeNodes.Pop())
        FreeWithLabel(node, kMemMessageLoop);
}

void MainThreadMessageQueue::Post(MainThreadMessage* message)
{
    if (message == nullptr)
        return;
    AtomicNode* node = nullptr;
    if (m_Queue != nullptr)
    {
        node = m_FreeNodes.Pop();
        if (node == nullptr)
            node = NewNode();
    }
    if (node == nullptr)
    {
        // Out of memory was reported; the message cannot be queued and is dropped.
        DestroyMessage(message);
        return;
    }
    node->data[0] = message;
    m_Queue->Enqueue(node);
}

void MainThreadMessageQueue::Drain()
{
    if (m_Queue == nullptr)
        return;
    // Messages that a message posts while it runs are run by the same drain.
    while (AtomicNode* node = m_Queue->Dequeue())
    {
        MainThreadMessage* message = MessageOf(node);
        // Back to the pool first, so that a message posting from Run reuses it.
        m_FreeNodes.Push(node);
        message->Run();
        DestroyMessage(message);
    }
}

MainThreadMessageQueue* GetMainThreadMessageQueue()
{
    return g_Queue.Get();
}
