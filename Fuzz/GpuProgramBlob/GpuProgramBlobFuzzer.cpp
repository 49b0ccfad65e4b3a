// The GPU program parameter blob reader on arbitrary shader asset data: the
// type peek and the full read must agree on the magic, and every list the
// record holds must stay within what the blob could describe.
#include "Fuzz/FuzzKeywordRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Files/GpuProgramParameterBlob.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace
{
bool SetupGpuBlobFuzzer()
{
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    static FuzzKeywordRuntime runtime;
    SetIShaderRuntime(&runtime);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetupGpuBlobFuzzer();
    (void)ready;
    const uint32_t type = PeekGpuProgramBlobType(data, data + size);
    GpuProgramParameterBlob* blob = ReadGpuProgramParameterBlob(data, data + size);
    if (blob != nullptr)
    {
        if (blob->programType != type || blob->code.size() > size)
            std::abort();
        const size_t lists = blob->globalVectorParams.size() + blob->globalMatrixParams.size() +
                             blob->textureParams.size() + blob->bufferParams.size() + blob->kind1Params.size() +
                             blob->constantBuffers.size();
        // Each entry takes at least 12 bytes of the blob (a constant buffer
        // with an empty name and no parameters).
        if (lists * 12 > size)
            std::abort();
        delete blob;
    }
    return 0;
}
