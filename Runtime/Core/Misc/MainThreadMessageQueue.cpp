#include "Runtime/Core/Misc/MainThreadMessageQueue.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"

#include <atomic>
#include <cstdint>

// A 32-byte queue node: the link and the payload (the message).
struct alignas(16) MainThreadMessageNode
{
    MainThreadMessageNode* next;
    MainThreadMessage* message;
    void* unused[2];
};
static_assert(sizeof(MainThreadMessageNode) == 32);

namespace
{
RuntimeStatic<MainThreadMessageQueue> g_Queue(kMemMessageLoop, 16, "", "", kRuntimeStaticCreateOnInitialize, 0);

MainThreadMessageNode* NewNode()
{
    void* p = MallocWithLabel(sizeof(MainThreadMessageNode), 16, kMemMessageLoop, kAllocateOptionNone, "", __LINE__);
    return p ? new (p) MainThreadMessageNode{nullptr, nullptr, {nullptr, nullptr}} : nullptr;
}

std::atomic_ref<MainThreadMessageNode*> Link(MainThreadMessageNode* node)
{
    return std::atomic_ref<MainThreadMessageNode*>(node->next);
}

MainThreadMessageNode* StackTop(unsigned __int128 head)
{
    return reinterpret_cast<MainThreadMessageNode*>(static_cast<uintptr_t>(head));
}

// The new top with the previous head's counter plus one.
unsigned __int128 MakeStackHead(MainThreadMessageNode* top, unsigned __int128 previous)
{
    const unsigned __int128 counter = (previous >> 64) + 1;
    return (counter << 64) | static_cast<unsigned __int128>(reinterpret_cast<uintptr_t>(top));
}

void DestroyMessage(MainThreadMessage* message)
{
    message->~MainThreadMessage();
    FreeWithLabel(message, kMemMessageLoop);
}
} // namespace

MainThreadMessageQueue::MainThreadMessageQueue() : m_FreeNodes(0), m_Head(NewNode()), m_Tail(m_Head)
{
    for (int i = 0; i < kPreallocatedNodes; ++i)
    {
        if (MainThreadMessageNode* node = NewNode())
            ReturnNode(node);
    }
}

MainThreadMessageQueue::~MainThreadMessageQueue()
{
    // Messages nobody drained are destroyed unrun: their owner is gone.
    MainThreadMessageNode* node = m_Head;
    while (node != nullptr)
    {
        MainThreadMessageNode* next = Link(node).load(std::memory_order_acquire);
        if (next != nullptr && next->message != nullptr)
            DestroyMessage(next->message);
        FreeWithLabel(node, kMemMessageLoop);
        node = next;
    }
    while (MainThreadMessageNode* free = TakeNode())
        FreeWithLabel(free, kMemMessageLoop);
}

// The node pool is a stack popped by any producer and pushed by the consumer:
// the counter beside the top makes a pop that raced a pop-and-push fail its
// compare-and-swap instead of linking a stale node.
MainThreadMessageNode* MainThreadMessageQueue::TakeNode()
{
    unsigned __int128 expected = __atomic_load_n(&m_FreeNodes, __ATOMIC_ACQUIRE);
    for (;;)
    {
        MainThreadMessageNode* top = StackTop(expected);
        if (top == nullptr)
            return nullptr;
        const unsigned __int128 desired = MakeStackHead(Link(top).load(std::memory_order_relaxed), expected);
        if (__atomic_compare_exchange_n(&m_FreeNodes, &expected, desired, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return top;
    }
}

void MainThreadMessageQueue::ReturnNode(MainThreadMessageNode* node)
{
    unsigned __int128 expected = __atomic_load_n(&m_FreeNodes, __ATOMIC_RELAXED);
    for (;;)
    {
        Link(node).store(StackTop(expected), std::memory_order_relaxed);
        const unsigned __int128 desired = MakeStackHead(node, expected);
        if (__atomic_compare_exchange_n(&m_FreeNodes, &expected, desired, false, __ATOMIC_RELEASE, __ATOMIC_RELAXED))
            return;
    }
}

void MainThreadMessageQueue::Post(MainThreadMessage* message)
{
    if (message == nullptr)
        return;
    MainThreadMessageNode* node = TakeNode();
    if (node == nullptr)
        node = NewNode();
    if (node == nullptr)
    {
        // Out of memory was reported; the message cannot be queued and is dropped.
        DestroyMessage(message);
        return;
    }
    node->message = message;
    Link(node).store(nullptr, std::memory_order_relaxed);
    MainThreadMessageNode* previous =
        std::atomic_ref<MainThreadMessageNode*>(m_Tail).exchange(node, std::memory_order_acq_rel);
    Link(previous).store(node, std::memory_order_release);
}

void MainThreadMessageQueue::Drain()
{
    for (;;)
    {
        MainThreadMessageNode* head = m_Head;
        MainThreadMessageNode* next = Link(head).load(std::memory_order_acquire);
        if (next == nullptr)
            return;
        // The next node becomes the dummy; the old dummy goes back to the pool.
        MainThreadMessage* message = next->message;
        next->message = nullptr;
        m_Head = next;
        ReturnNode(head);
        message->Run();
        DestroyMessage(message);
    }
}

MainThreadMessageQueue* GetMainThreadMessageQueue()
{
    return g_Queue.Get();
}
