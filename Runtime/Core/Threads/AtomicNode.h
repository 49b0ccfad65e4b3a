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
    // both sides go through atomic accesses.
    AtomicNode* Next() const { return __atomic_load_n(&_next, __ATOMIC_RELAXED); }
    void Link(AtomicNode* next) { __atomic_store_n(&_next, next, __ATOMIC_RELAXED); }
};

static_assert(sizeof(AtomicNode) == 32, "queue nodes are 32 bytes");
