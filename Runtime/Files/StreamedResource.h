#pragma once

#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <string>

// Where a resource's bytes lie in a file of their own (audio clips keep their
// sample data this way): the file's path, a 64-bit offset and a byte count.
struct StreamedResource
{
    KAVEL_DECLARE_TRANSFER_STRUCT(StreamedResource)
    static constexpr bool kMightContainReferences = false;

    std::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    bool operator==(const StreamedResource& other) const
    {
        return m_Source == other.m_Source && m_Offset == other.m_Offset && m_Size == other.m_Size;
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }
};
