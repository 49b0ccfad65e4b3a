// Parses fuzzed bytes as a generated-data cache file. A file whose sizes do
// not agree with the mip chain it describes must be refused; an accepted one
// holds that whole chain.

#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Textures/Procedural/GeneratedDataCache.h"
#include "Runtime/Textures/Procedural/SubstancePackage.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = (InitializeQuietFuzzRuntime(), true);
    (void)initialized;
    ProceduralOutputResult result;
    if (!ParseCacheFile(data, size, result))
        return 0;
    bool known;
    const TextureFormat format = KitFormatToEngineFormat(result.format, &known);
    const int32_t mips = result.mipCount ? result.mipCount : FullProceduralMipCount(result.width, result.height);
    const uint64_t chain = ProceduralChainBytes(result.width, result.height, format, mips);
    // Touch the last byte the upload would read.
    volatile uint8_t last = result.pixels[chain - 1];
    (void)last;
    FreeSubstanceMemory(result.pixels);
    return 0;
}
