// The decompressor wrappers on arbitrary input and destination sizes: LZMA
// decoded in one call and as a stream must agree, and nothing writes past the
// destination (the sanitizer watches the exact-size buffers).
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Files/Archive/Compressor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Returns a value only so that a static initializer can call it, which runs the setup once per
// process, before the first decompressor is created.
bool SetUpDecompressorFuzzing()
{
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetUpDecompressorFuzzing();
    (void)ready;
    // Four header bytes come first: one for the type, three for the capacity. An input of exactly
    // four is still tried, with an empty source.
    if (size < 4)
        return 0;
    const uint32_t type = data[0] % 4;
    // Bytes 1 and 2 form a big-endian number of 16-byte units and byte 3 adds single bytes: 1, 0,
    // 5 gives 256 * 16 + 5 = 4101. The range is 0 to 1048815, so the buffers stay near 1 MiB at
    // most.
    const uint32_t capacity = (uint32_t(data[1]) << 8 | data[2]) * 16 + data[3];
    const uint8_t* source = data + 4;
    const uint32_t sourceSize = uint32_t(size - 4);
    IDecompressor* decompressor = CreateDecompressor(type, kMemFile);
    if (decompressor == nullptr)
        return 0;

    std::vector<uint8_t> whole(capacity);
    // Both sizes are passed as what is available and checked afterwards as what was used, so the
    // originals are kept apart for comparison.
    uint32_t inSize = sourceSize;
    uint32_t wholeSize = capacity;
    const bool wholeOk = decompressor->Decompress(source, inSize, whole.data(), wholeSize);
    if (wholeOk && (wholeSize > capacity || inSize > sourceSize))
        std::abort();

    if (type == kCompressionLzma)
    {
        void* state = nullptr;
        if (decompressor->BeginStream(state))
        {
            SetLzmaStreamUncompressedSize(state, capacity);
            std::vector<uint8_t> streamed;
            uint32_t inPos = 0;
            // The step limit bounds the time spent on one input. At 97 bytes a step it allows at
            // most 397312 bytes of output, so a large capacity may not be filled.
            for (int step = 0; step < 4096 && streamed.size() < capacity; ++step)
            {
                // Becomes 0 once the source is used up; the loop goes on, as the decoder may still
                // have output to hand over.
                uint32_t in = std::min<uint32_t>(sourceSize - inPos, 61);
                std::vector<uint8_t> out(std::min<uint32_t>(capacity - uint32_t(streamed.size()), 97));
                uint32_t produced = uint32_t(out.size());
                if (!decompressor->DecompressStream(state, source + inPos, in, out.data(), produced, false))
                    break;
                // Must come before the position moves and the output is appended: a larger count
                // would make the next subtraction wrap and the copy run past the chunk.
                if (in > sourceSize - inPos || produced > out.size())
                    std::abort();
                inPos += in;
                streamed.insert(streamed.end(), out.begin(), out.begin() + produced);
                // A call that neither takes nor gives bytes would repeat unchanged, so the stream
                // ends here.
                if (in == 0 && produced == 0)
                    break;
            }
            decompressor->EndStream(state);
            // Where both decoded, the bytes they agree to have produced match.
            if (wholeOk)
            {
                // Only the shared prefix is compared, since the stream can stop early on a refused
                // chunk or the step limit.
                const size_t common = std::min<size_t>(streamed.size(), wholeSize);
                if (common > 0 && std::memcmp(streamed.data(), whole.data(), common) != 0)
                    std::abort();
            }
        }
    }
    KavelDelete(decompressor, kMemFile);
    return 0;
}
