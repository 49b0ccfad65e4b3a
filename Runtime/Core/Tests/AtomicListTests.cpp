/*
 * Checks an atomic stack, an atomic queue and a pointer-plus-tag cell, first on one thread with
 * exact results and then, for the stack and the queue, with eight threads at once. Nodes are
 * linked through _next and carry integers in their data slots. The stack returns the very node
 * that was pushed, while the queue returns its previous dummy filled with the next payload, so the
 * queue's nodes come from the heap and change owner. In the stress runs, thread indexes 0 to 3
 * produce and 4 to 7 consume, and the totals are checked once all threads have ended.
 */
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/AtomicTaggedPointer.h"
#include "Runtime/Core/Threads/SpinWaitPause.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// The change counter is the high word of the stack's 128-bit unit.
uint64_t ChangeCounter(const AtomicStack& stack)
{
    // A plain byte copy, not an atomic load, so call it only while no other thread uses the stack.
    // It also relies on the 128-bit unit sitting at the start of the object.
    uint64_t words[2];
    std::memcpy(words, &stack, sizeof(words));
    return words[1];
}

// Carries an integer in a pointer-sized data slot; the result is never dereferenced, and Value()
// turns it back.
void* Payload(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

uintptr_t Value(const void* payload)
{
    return reinterpret_cast<uintptr_t>(payload);
}

// Destroys the stack object. The nodes in these tests belong to the test itself, as locals or
// vector elements, and each test empties its stacks before they go.
struct StackDeleter
{
    void operator()(AtomicStack* s) const { DestroyAtomicStack(s); }
};
struct QueueDeleter
{
    void operator()(AtomicQueue* q) const { DestroyAtomicQueue(q); }
};
using StackPtr = std::unique_ptr<AtomicStack, StackDeleter>;
using QueuePtr = std::unique_ptr<AtomicQueue, QueueDeleter>;

// Makes a heap node that ends its own chain, with the payload in data[0] and the other slots null.
// The label given here must be used again in FreeWithLabel. A queue keeps one such node as its
// dummy and releases it when destroyed, so a local variable would not do.
AtomicNode* NewNode(uintptr_t payload)
{
    AtomicNode* node = static_cast<AtomicNode*>(
        MallocWithLabel(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionNone, "", __LINE__));
    node->_next = nullptr;
    node->data[0] = Payload(payload);
    node->data[1] = node->data[2] = nullptr;
    return node;
}

// Runs body(index) on count engine threads and waits for all of them.
void RunOnThreads(int count, const std::function<void(int)>& body)
{
    struct Job
    {
        // Each Job has its own heap allocation because its thread holds a raw pointer to it while
        // the vector may still grow and move its elements.
        Thread thread;
        const std::function<void(int)>* body;
        int index;
    };
    std::vector<std::unique_ptr<Job>> jobs;
    for (int i = 0; i < count; ++i)
    {
        jobs.push_back(std::make_unique<Job>());
        // The body is shared by address, not copied. That holds because this function does not
        // return before every thread has finished with it.
        jobs.back()->body = &body;
        jobs.back()->index = i;
        jobs.back()->thread.SetName("AtomicStress");
        jobs.back()->thread.Run(
            [](void* data) -> void*
            {
                // The entry point captures nothing, so the function and the index both arrive
                // through the Job. They are set before Run() because the thread may start at once.
                Job* job = static_cast<Job*>(data);
                (*job->body)(job->index);
                return nullptr;
            },
            jobs.back().get());
    }
    for (auto& job : jobs)
        job->thread.WaitForExit(false);
}

// Used when a stack or queue has nothing to give. Yielding matters where eight threads outnumber
// the processors: the thread that would supply the next node needs time to run.
void Backoff()
{
    SpinWaitPause();
    sched_yield();
}

// Bounded so that the ThreadSanitizer build stays well inside its time.
#if defined(KAVEL_SANITIZER_TSAN)
constexpr int kStressTransfers = 200000;
#else
// Split evenly among the producers: 1000000 / 4 gives 250000 each. The tests compute their total
// from that share, so a count that does not divide evenly would still agree.
constexpr int kStressTransfers = 1000000;
#endif
constexpr int kProducers = 4;
constexpr int kConsumers = 4;
} // namespace

TEST(AtomicStack, EmptyPopsAnswerNullAndLeaveTheCounter)
{
    StackPtr stack(CreateAtomicStack());
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->PopAll(), nullptr);
    // The counter moves once per change that takes effect. Here it goes from 0 to 1 on the push
    // and to 2 on the pop, and the failed pops before and after add nothing.
    EXPECT_EQ(ChangeCounter(*stack), 0u);

    AtomicNode node{};
    stack->Push(&node);
    EXPECT_EQ(ChangeCounter(*stack), 1u);
    EXPECT_EQ(stack->Pop(), &node);
    EXPECT_EQ(ChangeCounter(*stack), 2u);
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->PopAll(), nullptr);
    EXPECT_EQ(ChangeCounter(*stack), 2u);
}

TEST(AtomicStack, PushAllKeepsTheChainOrderAboveEarlierNodes)
{
    StackPtr stack(CreateAtomicStack());
    AtomicNode below{}, first{}, middle{}, last{};
    stack->Push(&below);
    // The caller links the inner nodes and names both ends. PushAll joins last to the previous
    // head, which is why below comes out right after last.
    first._next = &middle;
    middle._next = &last;
    stack->PushAll(&first, &last);
    // One for the single push and one for PushAll: a chain of three counts as one change.
    EXPECT_EQ(ChangeCounter(*stack), 2u);

    EXPECT_EQ(stack->Pop(), &first);
    EXPECT_EQ(stack->Pop(), &middle);
    EXPECT_EQ(stack->Pop(), &last);
    EXPECT_EQ(stack->Pop(), &below);
    EXPECT_EQ(stack->Pop(), nullptr);
}

TEST(AtomicStack, PopAllTakesTheWholeChainNewestFirst)
{
    StackPtr stack(CreateAtomicStack());
    AtomicNode a{}, b{}, c{};
    stack->Push(&a);
    stack->Push(&b);
    stack->Push(&c);
    AtomicNode* chain = stack->PopAll();
    // An ASSERT, since the next line dereferences the chain.
    ASSERT_EQ(chain, &c);
    EXPECT_EQ(chain->_next, &b);
    EXPECT_EQ(b._next, &a);
    EXPECT_EQ(a._next, nullptr);
    EXPECT_EQ(stack->Pop(), nullptr);
    // Three pushes and one PopAll make four; the Pop on the emptied stack adds nothing.
    EXPECT_EQ(ChangeCounter(*stack), 4u);
}

TEST(AtomicQueue, DequeueHandsBackTheOldDummyWithTheNewDummysPayload)
{
    QueuePtr queue(CreateAtomicQueue());
    // An empty queue still holds one node, its dummy, so emptiness does not mean that there are no
    // nodes.
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);

    AtomicNode* a = NewNode(11);
    AtomicNode* b = NewNode(22);
    queue->Enqueue(a);
    EXPECT_FALSE(queue->IsEmpty());
    // The node created with the queue comes back, carrying a's payload; a is the dummy now.
    AtomicNode* first = queue->Dequeue();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, a);
    EXPECT_EQ(Value(first->data[0]), 11u);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);

    queue->Enqueue(b);
    AtomicNode* second = queue->Dequeue();
    // The dummy left by the previous call comes back with b's payload: a node returns one dequeue
    // after its own value did. Callers must therefore read data from the returned node and not
    // from the one they enqueued.
    EXPECT_EQ(second, a);
    EXPECT_EQ(Value(second->data[0]), 22u);
    EXPECT_TRUE(queue->IsEmpty());

    // b stays as the dummy and goes with the queue.
    FreeWithLabel(first, kMemThread);
    // Three nodes were in play: the queue's first dummy, a and b. The caller frees the two it was
    // handed; freeing b as well would release it twice.
    FreeWithLabel(second, kMemThread);
}

TEST(AtomicQueue, EnqueueAllAppendsTheChainInOrder)
{
    QueuePtr queue(CreateAtomicQueue());
    std::vector<AtomicNode*> nodes;
    for (uintptr_t v = 1; v <= 4; ++v)
        nodes.push_back(NewNode(v));
    queue->Enqueue(nodes[0]);
    nodes[1]->_next = nodes[2];
    nodes[2]->_next = nodes[3];
    // The chain ends at nodes[3], whose _next is still null from NewNode.
    queue->EnqueueAll(nodes[1], nodes[3]);

    std::vector<AtomicNode*> taken;
    // The first pass returns the queue's initial dummy carrying 1, and the fourth returns nodes[2]
    // carrying 4. nodes[3] stays behind as the dummy, so the list to free is taken, not nodes.
    for (uintptr_t expected = 1; expected <= 4; ++expected)
    {
        AtomicNode* node = queue->Dequeue();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Value(node->data[0]), expected);
        taken.push_back(node);
    }
    EXPECT_EQ(queue->Dequeue(), nullptr);
    for (AtomicNode* node : taken)
        FreeWithLabel(node, kMemThread);
}

TEST(AtomicTaggedPointer, StoreLoadClearAndExchangeForTag)
{
    AtomicTaggedPointer tagged;
    int object = 0;
    EXPECT_EQ(tagged.LoadPointer(), nullptr);
    EXPECT_EQ(tagged.LoadTag(), 0u);

    tagged.Store(&object, 7);
    void* pointer = nullptr;
    uint64_t tag = 0;
    tagged.Load(pointer, tag);
    EXPECT_EQ(pointer, &object);
    EXPECT_EQ(tag, 7u);

    // Swaps in a null pointer together with the new tag and returns the old pointer, without
    // comparing anything first.
    EXPECT_EQ(tagged.ExchangeForTag(9), &object);
    EXPECT_EQ(tagged.LoadPointer(), nullptr);
    EXPECT_EQ(tagged.LoadTag(), 9u);

    // All 64 bits of the tag survive, so none of them are shared with the pointer.
    tagged.Store(&object, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(tagged.LoadTag(), 0xFFFFFFFFFFFFFFFFull);
    tagged.Clear();
    EXPECT_EQ(tagged.LoadPointer(), nullptr);
    EXPECT_EQ(tagged.LoadTag(), 0u);
}

TEST(AtomicTaggedPointer, TakeIfEqualNeedsBothPointerAndTag)
{
    int object = 0, other = 0;
    struct Case
    {
        void* expectedPointer;
        uint64_t expectedTag;
        bool taken;
    };
    // The stored pair is always (&object, 5). A null expected pointer is compared like any other
    // value and does not match everything.
    const Case cases[] = {
        {&object, 5, true},
        {&object, 4, false}, // stale tag
        {&other, 5, false},
        {nullptr, 5, false},
    };
    for (const Case& c : cases)
    {
        AtomicTaggedPointer tagged;
        tagged.Store(&object, 5);
        void* result = tagged.TakeIfEqual(c.expectedPointer, c.expectedTag);
        void* pointer = nullptr;
        uint64_t tag = 0;
        tagged.Load(pointer, tag);
        if (c.taken)
        {
            EXPECT_EQ(result, &object);
            EXPECT_EQ(pointer, nullptr);
            // A successful take empties the pointer and raises the tag from 5 to 6, so the same
            // expected pair cannot succeed a second time. A refused take changes neither half.
            EXPECT_EQ(tag, 6u);
        }
        else
        {
            EXPECT_EQ(result, nullptr) << c.expectedTag;
            EXPECT_EQ(pointer, &object) << c.expectedTag;
            EXPECT_EQ(tag, 5u) << c.expectedTag;
        }
    }
}

TEST(AtomicTaggedPointer, SwapPointerIfTagKeepsTheTag)
{
    int object = 0, replacement = 0;
    AtomicTaggedPointer tagged;
    tagged.Store(&object, 3);

    void* old = nullptr;
    EXPECT_TRUE(tagged.SwapPointerIfTag(&replacement, 3, old));
    EXPECT_EQ(old, &object);
    EXPECT_EQ(tagged.LoadPointer(), &replacement);
    EXPECT_EQ(tagged.LoadTag(), 3u);

    // Set to something other than the current pointer, which is &replacement, so that the check
    // below shows that a refused swap leaves old unwritten.
    old = &object;
    EXPECT_FALSE(tagged.SwapPointerIfTag(&object, 2, old));
    EXPECT_EQ(old, &object);
    EXPECT_EQ(tagged.LoadPointer(), &replacement);
    EXPECT_EQ(tagged.LoadTag(), 3u);
}

// Producers take nodes from a free stack, fill them and push them on a work
// stack; consumers pop them, add up the payloads and give the nodes back. The
// few nodes are recycled constantly, so a pop that misses a concurrent pop and
// re-push of its head (the ABA case) would lose or duplicate nodes.
TEST(AtomicStack, ManyProducersAndConsumersPassEveryNodeOnce)
{
    constexpr int kNodes = 64;
    constexpr int kPerProducer = kStressTransfers / kProducers;
    constexpr uint64_t kTotal = uint64_t(kPerProducer) * kProducers;
    // Declared before the stacks and kept until all threads have ended, so a pop that looks at a
    // head another thread has just taken still reads a live node.
    std::vector<AtomicNode> nodes(kNodes);
    StackPtr freeNodes(CreateAtomicStack());
    StackPtr work(CreateAtomicStack());
    for (AtomicNode& node : nodes)
        freeNodes->Push(&node);

    std::atomic<uint64_t> consumed{0};
    std::atomic<uint64_t> sum{0};
    RunOnThreads(kProducers + kConsumers,
                 [&](int index)
                 {
                     if (index < kProducers)
                     {
                         for (int i = 0; i < kPerProducer; ++i)
                         {
                             AtomicNode* node;
                             // With all 64 nodes in flight the free stack is empty, and the
                             // producer waits for a consumer to return one.
                             while ((node = freeNodes->Pop()) == nullptr)
                                 Backoff();
                             // Gives each transfer its own value from 1 to kTotal. With 250000 per
                             // producer, producer 0 sends 1 to 250000 and producer 1 starts at
                             // 250001.
                             node->data[0] = Payload(uintptr_t(index) * kPerProducer + i + 1);
                             work->Push(node);
                         }
                         return;
                     }
                     uint64_t localSum = 0;
                     while (consumed.load(std::memory_order_relaxed) < kTotal)
                     {
                         AtomicNode* node = work->Pop();
                         if (node == nullptr)
                         {
                             Backoff();
                             continue;
                         }
                         // Read before the node is pushed back, since a producer may pop it and
                         // overwrite data[0] at once.
                         localSum += Value(node->data[0]);
                         freeNodes->Push(node);
                         // Relaxed order is enough, as this count just ends the loops; the results
                         // are read after RunOnThreads has waited for the threads.
                         consumed.fetch_add(1, std::memory_order_relaxed);
                     }
                     sum.fetch_add(localSum);
                 });

    EXPECT_EQ(consumed.load(), kTotal);
    // The sum of 1 to kTotal, 500000500000 for a million transfers. A count that is right with a
    // sum that is wrong would mean one value was lost and another seen twice.
    EXPECT_EQ(sum.load(), kTotal * (kTotal + 1) / 2);
    EXPECT_EQ(work->Pop(), nullptr);
    int returned = 0;
    for (AtomicNode* n = freeNodes->PopAll(); n != nullptr; n = n->_next)
        ++returned;
    EXPECT_EQ(returned, kNodes);
}

// Every node passes once from a producer to a consumer. Besides the count and
// the sum, each consumer must see every producer's values in the order they
// were enqueued.
TEST(AtomicQueue, ManyProducersAndConsumersPassEveryNodeOnceInOrder)
{
    constexpr int kPerProducer = kStressTransfers / kProducers;
    constexpr uint64_t kTotal = uint64_t(kPerProducer) * kProducers;
    QueuePtr queue(CreateAtomicQueue());
    // One list per consumer, so the lists need no lock.
    std::vector<std::vector<AtomicNode*>> taken(kConsumers);
    std::atomic<uint64_t> consumed{0};
    std::atomic<uint64_t> sum{0};
    std::atomic<int> orderErrors{0};

    RunOnThreads(kProducers + kConsumers,
                 [&](int index)
                 {
                     if (index < kProducers)
                     {
                         for (int i = 0; i < kPerProducer; ++i)
                         {
                             // Values start at 1 because lastSeen starts at 0 and a value must
                             // exceed the last one seen.
                             AtomicNode* node = NewNode(uintptr_t(i) + 1);
                             node->data[1] = Payload(uintptr_t(index));
                             queue->Enqueue(node);
                         }
                         return;
                     }
                     std::vector<AtomicNode*>& mine = taken[index - kProducers];
                     // An even share, not a limit: a faster consumer takes more and its list
                     // grows.
                     mine.reserve(kPerProducer);
                     uintptr_t lastSeen[kProducers] = {};
                     uint64_t localSum = 0;
                     while (consumed.load(std::memory_order_relaxed) < kTotal)
                     {
                         AtomicNode* node = queue->Dequeue();
                         if (node == nullptr)
                         {
                             Backoff();
                             continue;
                         }
                         const uintptr_t value = Value(node->data[0]);
                         const uintptr_t producer = Value(node->data[1]);
                         // The range test comes first because producer indexes lastSeen. Gaps are
                         // normal, as other consumers take the values between, so 3 then 7 passes
                         // while 7 then 3, or 7 twice, counts as an error.
                         if (producer >= kProducers || value <= lastSeen[producer])
                             orderErrors.fetch_add(1);
                         else
                             lastSeen[producer] = value;
                         localSum += value;
                         // Freed only after every thread is done: a racing consumer may still read it.
                         mine.push_back(node);
                         consumed.fetch_add(1, std::memory_order_relaxed);
                     }
                     sum.fetch_add(localSum);
                 });

    EXPECT_EQ(consumed.load(), kTotal);
    EXPECT_EQ(orderErrors.load(), 0);
    // Each producer sends 1 to kPerProducer, so the sum of one run is multiplied by four:
    // 125000500000 at 250000 each. The leading cast keeps the product in 64 bits.
    EXPECT_EQ(sum.load(), uint64_t(kProducers) * kPerProducer * (kPerProducer + 1) / 2);
    EXPECT_TRUE(queue->IsEmpty());
    // These lists include the queue's first dummy but not the last node enqueued, which is now the
    // dummy and is left to the queue.
    for (auto& list : taken)
        for (AtomicNode* node : list)
            FreeWithLabel(node, kMemThread);
}
