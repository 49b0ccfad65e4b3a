#pragma once

// UTF-16 strings of references on the C heap, and a hash for them.
#include "Benchmarks/SystemAllocator.h"

#include <cstdint>
#include <string>

using CHeapU16String = std::basic_string<char16_t, std::char_traits<char16_t>, sys::Allocator<char16_t>>;

struct CHeapU16Hash
{
    size_t operator()(const CHeapU16String& s) const
    {
        uint64_t h = 1469598103934665603ull;
        for (char16_t c : s)
            h = (h ^ c) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};
