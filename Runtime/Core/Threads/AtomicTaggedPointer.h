#pragma once

#include <cstdint>

// A {pointer, tag} pair read and changed as one 128-bit unit. The job system
// keeps its group heads here: the tag is the group's state counter, so a
// holder of an old tag cannot take or replace a newer chain.
class alignas(16) AtomicTaggedPointer
{
public:
    AtomicTaggedPointer() = default;
    AtomicTaggedPointer(const AtomicTaggedPointer&) = delete;
    AtomicTaggedPointer& operator=(const AtomicTaggedPointer&) = delete;

    // {null, 0}.
    void Clear();
    void Load(void*& pointer, uint64_t& tag) const;
    void* LoadPointer() const;
    uint64_t LoadTag() const;
    void Store(void* pointer, uint64_t tag);
    // Sets {null, tag}; answers the old pointer.
    void* ExchangeForTag(uint64_t tag);
    // While the tag equals expectedTag, replaces the pointer (the tag stays) and
    // hands back the old one in oldPointer; false as soon as the tag differs.
    bool SwapPointerIfTag(void* pointer, uint64_t expectedTag, void*& oldPointer);
    // When both match, sets {null, tag + 1} and answers the old pointer; else null
    // and nothing changes.
    void* TakeIfEqual(void* expectedPointer, uint64_t expectedTag);

private:
    // Low word the pointer, high word the tag.
    unsigned __int128 m_Value = 0;
};

static_assert(sizeof(AtomicTaggedPointer) == 16, "one 128-bit unit");
