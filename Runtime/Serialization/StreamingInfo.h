#pragma once

#include <cstdint>
#include <string>

// Where a resource's bytes lie outside the serialized file: an offset and
// size in the file at path.
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string path;

    static const char* GetTypeString() { return "StreamingInfo"; }
    static constexpr bool kMightContainReferences = false;

    // The path string aligns the stream after itself, which is the alignment
    // the layout asks for after the whole value.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset, "offset");
        transfer.Transfer(size, "size");
        transfer.Transfer(path, "path");
    }
};
