#pragma once

// A node of the lock-free lists: the first word links it, the other three
// carry the user's payload. Nodes belong to their users; the lists never
// allocate on push or pop. A user's own node type may be larger, as long as
// it starts with the link word.
struct AtomicNode
{
    AtomicNode* _next;
    void* data[3];

    // The link is read by racing poppers while its owner relinks the node, so
    // both sides go through atomic accesses. A popper that lost its race may
    // follow a stale link to a node it would never be handed; release and
    // acquire make even that thread see the node as the linking thread did, so
    // its (dropped) reads are ordered after everything done to the memory
    // before it became a node. On this processor both are plain moves.
    AtomicNode* Next() const { return __atomic_load_n(&_next, __ATOMIC_ACQUIRE); }
    void Link(AtomicNode* next) { __atomic_store_n(&_next, next, __ATOMIC_RELEASE); }
    // A queue's consumer copies the payload of the node after the dummy before
    // it knows whether it won that node; the copy is dropped when it lost, but
    // the owner may be refilling the node meanwhile, so payloads that share a
    // node with a queue are set and read through these.
    void* Data(int i) const { return __atomic_load_n(&data[i], __ATOMIC_RELAXED); }
    void SetData(int i, void* value) { __atomic_store_n(&data[i], value, __ATOMIC_RELAXED); }
    // For fresh memory about to become a queued node: a consumer copies all
    // three payload words, also those its user never sets.
    void Clear()
    {
        Link(nullptr);
        for (int i = 0; i < 3; ++i)
            SetData(i, nullptr);
    }
};

static_assert(sizeof(AtomicNode) == 32, "queue nodes are 32 bytes");
