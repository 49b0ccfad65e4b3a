#include "Platform/Tlsf/Tlsf.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

namespace tlsf
{
namespace
{
// Every block starts with a 16-byte header and every payload is 16-byte
// aligned, as the memory manager promises 16-byte blocks to its callers.
constexpr size_t kAlignLog2 = 4;
constexpr size_t kAlign = size_t(1) << kAlignLog2;
constexpr size_t kSlLog2 = 5;
constexpr size_t kSlCount = size_t(1) << kSlLog2;
// Sizes below kSmallBlock share first-level row 0, split linearly by kAlign.
constexpr size_t kFlShift = kSlLog2 + kAlignLog2;
constexpr size_t kSmallBlock = size_t(1) << kFlShift;
// Blocks stay below 4 GiB; a larger memory block is used up to that size.
constexpr size_t kFlMaxLog2 = 31;
constexpr size_t kFlCount = kFlMaxLog2 - kFlShift + 2;
constexpr size_t kMaxBlockSize = (size_t(1) << (kFlMaxLog2 + 1)) - kAlign;

constexpr size_t kFreeBit = 1;
constexpr size_t kPrevFreeBit = 2;
constexpr size_t kFlagMask = kAlign - 1;

constexpr uint32_t kMagic = 0x544c5346; // "TLSF"

// Boundary tag. prevPhys is kept valid for every block, so freeing finds its
// physical neighbours in O(1). The free-list links live in the payload and
// only mean something while the block is free, which is why the smallest
// payload is two pointers.
struct Block
{
    Block* prevPhys;
    size_t sizeFlags;
    Block* nextFree;
    Block* prevFree;
};
constexpr size_t kHeaderBytes = offsetof(Block, nextFree);
constexpr size_t kMinPayload = sizeof(Block) - kHeaderBytes;
static_assert(kHeaderBytes == kAlign && kMinPayload == kAlign);
} // namespace

struct Heap
{
    uint32_t magic;
    uint32_t flBitmap;
    uint32_t slBitmap[kFlCount];
    const char* memoryBegin;
    const char* memoryEnd;
    Block* first;
    Block* sentinel; // zero-sized used block that ends the physical chain
    Block* lists[kFlCount][kSlCount];
};

namespace
{
constexpr size_t kControlBytes = (sizeof(Heap) + kAlign - 1) & ~(kAlign - 1);
// Worst case: 8 bytes lost aligning the start, one minimal block, the sentinel.
static_assert(kControlBytes + 8 + kHeaderBytes + kMinPayload + kHeaderBytes <= kMinimumHeapBytes);

size_t SizeOf(const Block* b)
{
    return b->sizeFlags & ~kFlagMask;
}
bool IsFree(const Block* b)
{
    return (b->sizeFlags & kFreeBit) != 0;
}
bool IsPrevFree(const Block* b)
{
    return (b->sizeFlags & kPrevFreeBit) != 0;
}
void SetSize(Block* b, size_t size)
{
    b->sizeFlags = size | (b->sizeFlags & kFlagMask);
}
void SetFlag(Block* b, size_t bit, bool on)
{
    b->sizeFlags = on ? (b->sizeFlags | bit) : (b->sizeFlags & ~bit);
}

char* Payload(const Block* b)
{
    return const_cast<char*>(reinterpret_cast<const char*>(b)) + kHeaderBytes;
}
Block* FromPayload(const void* p)
{
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderBytes);
}
Block* NextPhys(const Block* b)
{
    return reinterpret_cast<Block*>(Payload(b) + SizeOf(b));
}

size_t AlignUp(size_t v, size_t a)
{
    return (v + a - 1) & ~(a - 1);
}

// Payload size for a request: at least the free-list links, a multiple of kAlign.
size_t AdjustRequest(size_t size)
{
    return size < kMinPayload ? kMinPayload : AlignUp(size, kAlign);
}

struct Index
{
    size_t fl;
    size_t sl;
};

Index MappingInsert(size_t size)
{
    if (size < kSmallBlock)
        return {0, size >> kAlignLog2};
    const size_t log2 = std::bit_width(size) - 1;
    return {log2 - (kFlShift - 1), (size >> (log2 - kSlLog2)) ^ kSlCount};
}

// Rounds the request up to the next class start so that any block of the
// class found is large enough (good fit in O(1)).
Index MappingSearch(size_t size)
{
    if (size >= kSmallBlock)
        size += (size_t(1) << (std::bit_width(size) - 1 - kSlLog2)) - 1;
    return MappingInsert(size);
}

void InsertFree(Heap* h, Block* b)
{
    const Index i = MappingInsert(SizeOf(b));
    Block* head = h->lists[i.fl][i.sl];
    b->nextFree = head;
    b->prevFree = nullptr;
    if (head)
        head->prevFree = b;
    h->lists[i.fl][i.sl] = b;
    h->flBitmap |= 1u << i.fl;
    h->slBitmap[i.fl] |= 1u << i.sl;
}

void RemoveFree(Heap* h, Block* b)
{
    const Index i = MappingInsert(SizeOf(b));
    if (b->prevFree)
        b->prevFree->nextFree = b->nextFree;
    else
        h->lists[i.fl][i.sl] = b->nextFree;
    if (b->nextFree)
        b->nextFree->prevFree = b->prevFree;
    if (!h->lists[i.fl][i.sl])
    {
        h->slBitmap[i.fl] &= ~(1u << i.sl);
        if (!h->slBitmap[i.fl])
            h->flBitmap &= ~(1u << i.fl);
    }
}

// Takes a free block of at least `size` payload bytes off its list, or null.
Block* TakeFree(Heap* h, size_t size)
{
    Index i = MappingSearch(size);
    if (i.fl < kFlCount)
    {
        uint32_t slMap = h->slBitmap[i.fl] & (~0u << i.sl);
        if (!slMap)
        {
            const uint32_t flMap = h->flBitmap & (~0u << (i.fl + 1));
            if (flMap)
            {
                i.fl = std::countr_zero(flMap);
                slMap = h->slBitmap[i.fl];
            }
        }
        if (slMap)
        {
            Block* b = h->lists[i.fl][std::countr_zero(slMap)];
            RemoveFree(h, b);
            return b;
        }
    }
    // No larger class has a block; the head of the request's own class may
    // still fit (this is what lets the last big block be handed out whole).
    const Index exact = MappingInsert(size);
    Block* b = h->lists[exact.fl][exact.sl];
    if (b && SizeOf(b) >= size)
    {
        RemoveFree(h, b);
        return b;
    }
    return nullptr;
}

// Absorbs the physically next block (header included) into b.
void Absorb(Block* b, Block* next)
{
    SetSize(b, SizeOf(b) + kHeaderBytes + SizeOf(next));
    NextPhys(b)->prevPhys = b;
}

// Marks a block free, merges it with free neighbours and lists the result.
void ReleaseBlock(Heap* h, Block* b)
{
    SetFlag(b, kFreeBit, true);
    if (IsPrevFree(b))
    {
        Block* prev = b->prevPhys;
        RemoveFree(h, prev);
        Absorb(prev, b);
        b = prev;
    }
    Block* next = NextPhys(b);
    if (IsFree(next))
    {
        RemoveFree(h, next);
        Absorb(b, next);
        next = NextPhys(b);
    }
    SetFlag(next, kPrevFreeBit, true);
    InsertFree(h, b);
}

// Cuts a used block down to `size` payload bytes and releases the tail when
// it can stand as a block of its own.
void TrimTail(Heap* h, Block* b, size_t size)
{
    const size_t have = SizeOf(b);
    if (have < size + kHeaderBytes + kMinPayload)
        return;
    Block* tail = reinterpret_cast<Block*>(Payload(b) + size);
    tail->prevPhys = b;
    tail->sizeFlags = have - size - kHeaderBytes; // used, previous used
    SetSize(b, size);
    NextPhys(tail)->prevPhys = tail;
    ReleaseBlock(h, tail);
}

// Turns a block just taken off a free list into a used one.
void MarkUsed(Block* b)
{
    SetFlag(b, kFreeBit, false);
    SetFlag(NextPhys(b), kPrevFreeBit, false);
}

bool IsPowerOfTwo(size_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

// A pointer this heap could have handed out: inside the block chain and on
// a payload boundary.
bool IsPayloadOf(const Heap* h, const void* ptr)
{
    const char* p = static_cast<const char*>(ptr);
    return p >= Payload(h->first) && p < reinterpret_cast<const char*>(h->sentinel) &&
           (reinterpret_cast<uintptr_t>(p) & kFlagMask) == 0;
}
} // namespace

Heap* CreateHeap(void* memory, size_t bytes)
{
    const uintptr_t begin = reinterpret_cast<uintptr_t>(memory);
    if (!memory || bytes < kMinimumHeapBytes || (begin & 7) != 0 || bytes > UINTPTR_MAX - begin)
        return nullptr;
    const uintptr_t start = AlignUp(begin, kAlign);
    const uintptr_t end = (begin + bytes) & ~uintptr_t(kFlagMask);

    Heap* h = new (reinterpret_cast<void*>(start)) Heap{};
    h->magic = kMagic;
    h->memoryBegin = static_cast<const char*>(memory);
    h->memoryEnd = h->memoryBegin + bytes;

    Block* first = reinterpret_cast<Block*>(start + kControlBytes);
    size_t payload = end - kHeaderBytes - reinterpret_cast<uintptr_t>(Payload(first));
    if (payload > kMaxBlockSize)
        payload = kMaxBlockSize;
    first->prevPhys = nullptr;
    first->sizeFlags = payload; // used until released below
    Block* sentinel = NextPhys(first);
    sentinel->prevPhys = first;
    sentinel->sizeFlags = 0;
    h->first = first;
    h->sentinel = sentinel;
    ReleaseBlock(h, first);
    return h;
}

void DestroyHeap(Heap* heap)
{
    // Nothing to release; clearing the magic makes stale use show in checks.
    if (heap)
        heap->magic = 0;
}

void* Allocate(Heap* heap, size_t size)
{
    return AllocateAligned(heap, kAlign, size);
}

void* AllocateAligned(Heap* heap, size_t alignment, size_t size)
{
    if (!heap || !IsPowerOfTwo(alignment) || size > kMaxBlockSize || alignment > kMaxBlockSize)
        return nullptr;
    const size_t payload = AdjustRequest(size);
    if (alignment <= kAlign)
    {
        Block* b = TakeFree(heap, payload);
        if (!b)
            return nullptr;
        MarkUsed(b);
        TrimTail(heap, b, payload);
        return Payload(b);
    }

    // Over-aligned: take room for the worst-case gap, then split the gap off
    // the front as a free block of its own (so it must hold a whole block).
    const size_t gapRoom = alignment + kHeaderBytes + kMinPayload;
    if (payload > kMaxBlockSize - gapRoom)
        return nullptr;
    Block* b = TakeFree(heap, payload + gapRoom);
    if (!b)
        return nullptr;
    const uintptr_t raw = reinterpret_cast<uintptr_t>(Payload(b));
    uintptr_t aligned = AlignUp(raw, alignment);
    if (aligned != raw && aligned - raw < kHeaderBytes + kMinPayload)
        aligned += alignment;
    if (aligned != raw)
    {
        // b stays as the free front block; its physical predecessor is used
        // because b was free, so nothing merges.
        const size_t gap = aligned - raw;
        Block* moved = FromPayload(reinterpret_cast<void*>(aligned));
        moved->prevPhys = b;
        moved->sizeFlags = (SizeOf(b) - gap) | kFreeBit | kPrevFreeBit;
        SetSize(b, gap - kHeaderBytes);
        NextPhys(moved)->prevPhys = moved;
        InsertFree(heap, b);
        b = moved;
    }
    MarkUsed(b);
    TrimTail(heap, b, payload);
    return Payload(b);
}

void* Reallocate(Heap* heap, void* ptr, size_t size)
{
    if (!ptr)
        return Allocate(heap, size);
    if (size == 0)
    {
        Free(heap, ptr);
        return nullptr;
    }
    if (!heap || size > kMaxBlockSize || !IsPayloadOf(heap, ptr))
        return nullptr;
    Block* b = FromPayload(ptr);
    if (IsFree(b))
        return nullptr;
    const size_t payload = AdjustRequest(size);
    const size_t have = SizeOf(b);
    if (payload <= have)
    {
        TrimTail(heap, b, payload);
        return ptr;
    }
    Block* next = NextPhys(b);
    if (IsFree(next) && have + kHeaderBytes + SizeOf(next) >= payload)
    {
        RemoveFree(heap, next);
        Absorb(b, next);
        SetFlag(NextPhys(b), kPrevFreeBit, false);
        TrimTail(heap, b, payload);
        return ptr;
    }
    void* moved = Allocate(heap, size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, ptr, have);
    Free(heap, ptr);
    return moved;
}

void Free(Heap* heap, void* ptr)
{
    // Foreign pointers and double frees are ignored rather than allowed to
    // wreck the lists.
    if (!heap || !ptr || !IsPayloadOf(heap, ptr))
        return;
    Block* b = FromPayload(ptr);
    if (IsFree(b))
        return;
    ReleaseBlock(heap, b);
}

size_t BlockSize(const void* ptr)
{
    return ptr ? SizeOf(FromPayload(ptr)) : 0;
}

bool Contains(const Heap* heap, const void* ptr)
{
    const char* p = static_cast<const char*>(ptr);
    return heap && p >= heap->memoryBegin && p < heap->memoryEnd;
}

bool CheckIntegrity(const Heap* heap)
{
    if (!heap || heap->magic != kMagic)
        return false;
    const char* lo = reinterpret_cast<const char*>(heap->first);
    const char* hi = reinterpret_cast<const char*>(heap->sentinel);

    // Physical chain: sizes, back links, flags, and no two free neighbours.
    size_t freeBlocks = 0;
    const Block* prev = nullptr;
    const Block* b = heap->first;
    while (b != heap->sentinel)
    {
        const char* at = reinterpret_cast<const char*>(b);
        if (at < lo || at >= hi || b->prevPhys != prev || SizeOf(b) < kMinPayload)
            return false;
        if (prev && (IsPrevFree(b) != IsFree(prev) || (IsFree(b) && IsFree(prev))))
            return false;
        if (!prev && IsPrevFree(b))
            return false;
        if (SizeOf(b) > static_cast<size_t>(hi - Payload(b)))
            return false;
        freeBlocks += IsFree(b) ? 1 : 0;
        prev = b;
        b = NextPhys(b);
    }
    if (heap->sentinel->prevPhys != prev || SizeOf(heap->sentinel) != 0 || IsFree(heap->sentinel) ||
        IsPrevFree(heap->sentinel) != IsFree(prev))
        return false;

    // Free lists: bitmaps match, members are free, in their class, in range
    // and doubly linked; together they hold exactly the chain's free blocks.
    size_t listed = 0;
    for (size_t fl = 0; fl < kFlCount; ++fl)
    {
        if (((heap->flBitmap >> fl) & 1) != (heap->slBitmap[fl] != 0))
            return false;
        for (size_t sl = 0; sl < kSlCount; ++sl)
        {
            const Block* head = heap->lists[fl][sl];
            if (((heap->slBitmap[fl] >> sl) & 1) != (head != nullptr))
                return false;
            const Block* back = nullptr;
            for (const Block* f = head; f; f = f->nextFree)
            {
                const char* at = reinterpret_cast<const char*>(f);
                if (at < lo || at >= hi || (reinterpret_cast<uintptr_t>(at) & kFlagMask) != 0)
                    return false;
                if (!IsFree(f) || f->prevFree != back || ++listed > freeBlocks)
                    return false;
                const Index i = MappingInsert(SizeOf(f));
                if (i.fl != fl || i.sl != sl)
                    return false;
                back = f;
            }
        }
    }
    if (heap->flBitmap >> kFlCount)
        return false;
    return listed == freeBlocks;
}

void Walk(const Heap* heap, Walker visitor, void* user)
{
    if (!heap || !visitor)
        return;
    for (const Block* b = heap->first; b != heap->sentinel; b = NextPhys(b))
        visitor(Payload(b), SizeOf(b), !IsFree(b), user);
}
} // namespace tlsf
