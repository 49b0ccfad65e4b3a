// Feeds fuzzed bytes to the kit as a package (byte 0 even: pushed into a
// linker, linked whole and made into a handle) or as linked data (byte 0
// odd). Damaged data must be refused with a code, never read past its end.

#include "Platform/ProceduralKit/ProceduralKit.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void EnumerateInputs(KitHandle* handle)
{
    SubstanceInputDesc desc;
    for (uint32_t i = 0; KitGetInputDesc(handle, i, &desc) == kKitOk; ++i)
    {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    KitCallbacks callbacks = {};
    callbacks.malloc = [](void*, size_t bytes, size_t) { return std::malloc(bytes); };
    KitContext* context = nullptr;
    if (KitContextInit(&context, callbacks) != kKitOk)
        return 0;
    KitHandle* handle = nullptr;
    if (data[0] & 1)
    {
        if (substanceHandleInit(&handle, context, data + 1, size - 1, 0) == kKitOk)
        {
            EnumerateInputs(handle);
            KitReleaseHandle(handle);
        }
    }
    else
    {
        KitLinkerContext* linker = nullptr;
        KitLinkerHandle* link = nullptr;
        KitLinkerContextInit(&linker, kKitLinkerVersion, 27);
        KitLinkerHandleInit(&link, linker);
        // Twice, so the second push renames.
        if (substanceLinkerHandlePushAssemblyMemory(link, data + 1, size - 1) == kKitOk &&
            substanceLinkerHandlePushAssemblyMemory(link, data + 1, size - 1) == kKitOk)
        {
            const void* linked = nullptr;
            size_t linkedSize = 0;
            if (substanceLinkerHandleLink(link, &linked, &linkedSize) == kKitOk &&
                substanceHandleInit(&handle, context, linked, linkedSize, 0) == kKitOk)
            {
                EnumerateInputs(handle);
                KitReleaseHandle(handle);
            }
        }
        KitLinkerHandleRelease(link);
        KitLinkerContextRelease(linker);
    }
    KitContextRelease(context);
    return 0;
}
