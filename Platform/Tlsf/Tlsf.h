#pragma once

#include <cstddef>

// A two-level segregated-fit allocator over one caller-owned memory block:
// O(1) allocation and free with 32 second-level size classes per power of two.
// A heap is not thread-safe; its owner locks.
namespace tlsf
{
struct Heap;

// Smallest block a heap can be built in; smaller blocks are refused.
constexpr size_t kMinimumHeapBytes = 6576;

// Builds a heap inside [memory, memory + bytes). Null when the block is too
// small or misaligned (it must be 8-byte aligned). The heap's bookkeeping lives
// inside the block.
Heap* CreateHeap(void* memory, size_t bytes);
// Forgets the heap; the memory stays the caller's.
void DestroyHeap(Heap* heap);

// Null when the heap cannot serve the request. Alignment is a power of two.
void* Allocate(Heap* heap, size_t size);
void* AllocateAligned(Heap* heap, size_t alignment, size_t size);
// Null ptr allocates; size 0 frees and returns null. On failure returns null
// and leaves the old block untouched.
void* Reallocate(Heap* heap, void* ptr, size_t size);
void Free(Heap* heap, void* ptr);

// Usable bytes of an allocation (at least what was asked).
size_t BlockSize(const void* ptr);

// Whether ptr lies inside the heap's memory block.
bool Contains(const Heap* heap, const void* ptr);

// Verifies the heap's lists and block chain; true when consistent.
bool CheckIntegrity(const Heap* heap);

// Calls visitor for every block of the heap in address order.
using Walker = void (*)(void* ptr, size_t size, bool used, void* user);
void Walk(const Heap* heap, Walker visitor, void* user);
}
