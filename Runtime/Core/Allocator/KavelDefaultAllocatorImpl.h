#pragma once

// The member definitions of KavelDefaultAllocator, for the translation units
// that instantiate it (the engine's own instance is made in
// KavelDefaultAllocator.cpp).
#include "Runtime/Core/Allocator/KavelDefaultAllocator.h"

#include "Runtime/Core/Allocator/AllocationHeader.h"

#include <cstring>

// Address map nodes: bits 25-31 of the address pick the root entry, 18-24 the
// second level, 13-17 the third, 9-12 the leaf word and 4-8 the bit. Each
// node counts the registrations below it.
template <class LLAlloc> struct KavelDefaultAllocator<LLAlloc>::WideNode
{
    size_t count;
    void* child[128];
};
template <class LLAlloc> struct KavelDefaultAllocator<LLAlloc>::NarrowNode
{
    size_t count;
    void* child[32];
};
template <class LLAlloc> struct KavelDefaultAllocator<LLAlloc>::LeafNode
{
    size_t count;
    uint64_t words[16];
};
template <class LLAlloc> struct KavelDefaultAllocator<LLAlloc>::MapIndex
{
    uint32_t upper, root, second, third, word, bit;
};

template <class LLAlloc>
typename KavelDefaultAllocator<LLAlloc>::MapIndex KavelDefaultAllocator<LLAlloc>::IndexOf(const void* ptr)
{
    static_assert(sizeof(WideNode) == 1032 && sizeof(NarrowNode) == 264 && sizeof(LeafNode) == 136);
    const uint64_t address = reinterpret_cast<uintptr_t>(ptr);
    const uint32_t low = static_cast<uint32_t>(address);
    return {static_cast<uint32_t>(address >> 32),
            (low >> 25) & 127,
            (low >> 18) & 127,
            (low >> 13) & 31,
            (low >> 9) & 15,
            (low >> 4) & 31};
}

template <class LLAlloc> KavelDefaultAllocator<LLAlloc>::KavelDefaultAllocator(const char* name) : BaseAllocator(name)
{
}

template <class LLAlloc> KavelDefaultAllocator<LLAlloc>::~KavelDefaultAllocator()
{
    // Live blocks stay valid system memory; only the map goes.
    Mutex::AutoLock lock(m_Mutex);
    for (int i = 0; i < m_WindowCount; ++i)
        if (m_Windows[i].root != nullptr)
            FreeTree(m_Windows[i].root);
    if (m_Windows != m_InlineWindows)
        LLAlloc::Free(m_Windows);
}

template <class LLAlloc> void KavelDefaultAllocator<LLAlloc>::FreeTree(void* rootNode)
{
    WideNode* root = static_cast<WideNode*>(rootNode);
    for (void* s : root->child)
    {
        if (s == nullptr)
            continue;
        for (void* t : static_cast<WideNode*>(s)->child)
        {
            if (t == nullptr)
                continue;
            for (void* leaf : static_cast<NarrowNode*>(t)->child)
                LLAlloc::Free(leaf);
            LLAlloc::Free(t);
        }
        LLAlloc::Free(s);
    }
    LLAlloc::Free(root);
}

template <class LLAlloc> void* KavelDefaultAllocator<LLAlloc>::NewNode(size_t bytes)
{
    void* node = LLAlloc::Calloc(1, bytes);
    if (node != nullptr)
        Add(m_OverheadBytes, bytes);
    return node;
}

template <class LLAlloc> void KavelDefaultAllocator<LLAlloc>::FreeNode(void* node, size_t bytes)
{
    Sub(m_OverheadBytes, bytes);
    LLAlloc::Free(node);
}

template <class LLAlloc>
typename KavelDefaultAllocator<LLAlloc>::Window* KavelDefaultAllocator<LLAlloc>::FindWindow(uint32_t upper) const
{
    if (upper == 0)
        return &m_Windows[0];
    for (int i = 1; i < m_WindowCount; ++i)
        if (m_Windows[i].root != nullptr && m_Windows[i].upper == upper)
            return &m_Windows[i];
    return nullptr;
}

template <class LLAlloc>
typename KavelDefaultAllocator<LLAlloc>::Window* KavelDefaultAllocator<LLAlloc>::FindOrAddWindow(uint32_t upper)
{
    if (Window* window = FindWindow(upper))
        return window;
    for (int i = 1; i < m_WindowCount; ++i)
    {
        if (m_Windows[i].root == nullptr)
        {
            m_Windows[i].upper = upper;
            return &m_Windows[i];
        }
    }
    // Every window is taken by another upper word: add one.
    const int count = m_WindowCount * 2;
    Window* windows = static_cast<Window*>(LLAlloc::Calloc(count, sizeof(Window)));
    if (windows == nullptr)
        return nullptr;
    std::memcpy(windows, m_Windows, sizeof(Window) * m_WindowCount);
    if (m_Windows != m_InlineWindows)
        LLAlloc::Free(m_Windows);
    Window* added = &windows[m_WindowCount];
    m_Windows = windows;
    m_WindowCount = count;
    added->upper = upper;
    return added;
}

template <class LLAlloc> bool KavelDefaultAllocator<LLAlloc>::RegisterAddress(const void* ptr)
{
    const MapIndex at = IndexOf(ptr);
    Window* window = FindOrAddWindow(at.upper);
    if (window == nullptr)
        return false;

    // Make the missing nodes first, so that a failure leaves the map unchanged.
    WideNode* root = static_cast<WideNode*>(window->root);
    const bool newRoot = root == nullptr;
    if (newRoot && (root = static_cast<WideNode*>(NewNode(sizeof(WideNode)))) == nullptr)
        return false;
    WideNode* second = static_cast<WideNode*>(root->child[at.root]);
    const bool newSecond = second == nullptr;
    if (newSecond && (second = static_cast<WideNode*>(NewNode(sizeof(WideNode)))) == nullptr)
    {
        if (newRoot)
            FreeNode(root, sizeof(WideNode));
        return false;
    }
    NarrowNode* third = static_cast<NarrowNode*>(second->child[at.second]);
    const bool newThird = third == nullptr;
    if (newThird && (third = static_cast<NarrowNode*>(NewNode(sizeof(NarrowNode)))) == nullptr)
    {
        if (newSecond)
            FreeNode(second, sizeof(WideNode));
        if (newRoot)
            FreeNode(root, sizeof(WideNode));
        return false;
    }
    LeafNode* leaf = static_cast<LeafNode*>(third->child[at.third]);
    if (leaf == nullptr && (leaf = static_cast<LeafNode*>(NewNode(sizeof(LeafNode)))) == nullptr)
    {
        if (newThird)
            FreeNode(third, sizeof(NarrowNode));
        if (newSecond)
            FreeNode(second, sizeof(WideNode));
        if (newRoot)
            FreeNode(root, sizeof(WideNode));
        return false;
    }

    window->root = root;
    root->child[at.root] = second;
    second->child[at.second] = third;
    third->child[at.third] = leaf;
    leaf->words[at.word] |= uint64_t(1) << at.bit;
    ++root->count;
    ++second->count;
    ++third->count;
    ++leaf->count;
    return true;
}

template <class LLAlloc> void KavelDefaultAllocator<LLAlloc>::UnregisterAddress(const void* ptr)
{
    const MapIndex at = IndexOf(ptr);
    Window* window = FindWindow(at.upper);
    if (window == nullptr || window->root == nullptr)
        return;
    WideNode* root = static_cast<WideNode*>(window->root);
    WideNode* second = static_cast<WideNode*>(root->child[at.root]);
    if (second == nullptr)
        return;
    NarrowNode* third = static_cast<NarrowNode*>(second->child[at.second]);
    if (third == nullptr)
        return;
    LeafNode* leaf = static_cast<LeafNode*>(third->child[at.third]);
    const uint64_t bit = uint64_t(1) << at.bit;
    if (leaf == nullptr || (leaf->words[at.word] & bit) == 0)
        return;

    leaf->words[at.word] &= ~bit;
    if (--leaf->count == 0)
    {
        FreeNode(leaf, sizeof(LeafNode));
        third->child[at.third] = nullptr;
    }
    if (--third->count == 0)
    {
        FreeNode(third, sizeof(NarrowNode));
        second->child[at.second] = nullptr;
    }
    if (--second->count == 0)
    {
        FreeNode(second, sizeof(WideNode));
        root->child[at.root] = nullptr;
    }
    if (--root->count == 0)
    {
        FreeNode(root, sizeof(WideNode));
        window->root = nullptr;
    }
}

template <class LLAlloc> bool KavelDefaultAllocator<LLAlloc>::IsRegistered(const void* ptr) const
{
    const MapIndex at = IndexOf(ptr);
    const Window* window = FindWindow(at.upper);
    if (window == nullptr || window->root == nullptr)
        return false;
    const WideNode* second = static_cast<const WideNode*>(static_cast<const WideNode*>(window->root)->child[at.root]);
    if (second == nullptr)
        return false;
    const NarrowNode* third = static_cast<const NarrowNode*>(second->child[at.second]);
    if (third == nullptr)
        return false;
    const LeafNode* leaf = static_cast<const LeafNode*>(third->child[at.third]);
    return leaf != nullptr && (leaf->words[at.word] >> at.bit & 1) != 0;
}

template <class LLAlloc> void* KavelDefaultAllocator<LLAlloc>::Allocate(size_t size, int alignment)
{
    const size_t align = static_cast<size_t>(alignment);
    void* raw = LLAlloc::Malloc(AllocationHeader::RawSize(size, align));
    if (raw == nullptr)
        return nullptr;
    void* user = AllocationHeader::Write(raw, size, AllocationHeader::PaddingFor(raw, align));

    Mutex::AutoLock lock(m_Mutex);
    // An unregistered block could not be told apart from a foreign one when
    // freed, so a failed registration fails the allocation.
    if (!RegisterAddress(user))
    {
        LLAlloc::Free(raw);
        return nullptr;
    }
    Add(m_UsedBytes, size);
    Add(m_OverheadBytes, kAllocationOverhead);
    Add(m_ReservedBytes, size + kAllocationOverhead);
    AddCount(1);
    UpdatePeak();
    return user;
}

template <class LLAlloc> void KavelDefaultAllocator<LLAlloc>::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    const size_t size = AllocationHeader::BlockSize(ptr);
    {
        Mutex::AutoLock lock(m_Mutex);
        Sub(m_UsedBytes, size);
        Sub(m_OverheadBytes, kAllocationOverhead);
        Sub(m_ReservedBytes, size + kAllocationOverhead);
        AddCount(-1);
        UnregisterAddress(ptr);
    }
    LLAlloc::Free(AllocationHeader::Raw(ptr));
}

template <class LLAlloc> void* KavelDefaultAllocator<LLAlloc>::Reallocate(void* ptr, size_t size, int alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);

    const size_t align = static_cast<size_t>(alignment);
    const size_t oldSize = AllocationHeader::BlockSize(ptr);
    const size_t oldPadding = AllocationHeader::Padding(ptr);

    // Held across realloc: the map must never name an address that realloc
    // has already handed back to the system.
    // The kept bytes must survive the resize at their old offset too, which
    // lies further in when the old alignment was the larger one.
    const size_t kept = oldSize < size ? oldSize : size;
    size_t rawSize = AllocationHeader::RawSize(size, align);
    if (oldPadding + AllocationHeader::kHeaderSize + kept > rawSize)
        rawSize = oldPadding + AllocationHeader::kHeaderSize + kept;

    Mutex::AutoLock lock(m_Mutex);
    void* raw = LLAlloc::Realloc(AllocationHeader::Raw(ptr), rawSize);
    if (raw == nullptr)
        return nullptr;

    const size_t padding = AllocationHeader::PaddingFor(raw, align);
    uint8_t* bytes = static_cast<uint8_t*>(raw);
    if (padding != oldPadding)
        std::memmove(bytes + padding + AllocationHeader::kHeaderSize,
                     bytes + oldPadding + AllocationHeader::kHeaderSize, kept);
    void* user = AllocationHeader::Write(raw, size, padding);

    Sub(m_UsedBytes, oldSize);
    Sub(m_ReservedBytes, oldSize);
    const bool registered = user == ptr || RegisterAddress(user);
    if (user != ptr)
        UnregisterAddress(ptr);
    if (!registered)
    {
        // Only when the system cannot spare a map node. A block without its
        // map entry could never be freed safely, so it goes now.
        Sub(m_OverheadBytes, kAllocationOverhead);
        Sub(m_ReservedBytes, kAllocationOverhead);
        AddCount(-1);
        LLAlloc::Free(raw);
        return nullptr;
    }
    Add(m_UsedBytes, size);
    Add(m_ReservedBytes, size);
    UpdatePeak();
    return user;
}

template <class LLAlloc> bool KavelDefaultAllocator<LLAlloc>::Contains(const void* ptr) const
{
    Mutex::AutoLock lock(m_Mutex);
    return IsRegistered(ptr);
}

template <class LLAlloc> size_t KavelDefaultAllocator<LLAlloc>::GetBlockSize(const void* ptr) const
{
    return AllocationHeader::BlockSize(ptr);
}
