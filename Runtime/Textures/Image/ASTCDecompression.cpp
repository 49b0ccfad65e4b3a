/*
 * Decodes ASTC images to 8-bit RGBA through the astcenc library, clipped to the destination's
 * pitch and rows. Each call fetches the shared context for its block footprint, then decodes
 * either straight into the destination or into a temporary image that is copied over row by row.
 * Decodes of the same footprint wait for each other, while different footprints can run side by
 * side. A refused context, a failed allocation or a codec error makes the call return false.
 */
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Textures/Image/TextureDecompression.h"
#include "Runtime/Textures/Image/TextureDecompressionFamilies.h"

#include <astcenc.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
// One decompress-only codec context per footprint, made on first use and
// kept for the process. A context decodes one image at a time.
struct ASTCContextSlot
{
    // Set only once context is valid. The release store pairs with the acquire load, so a thread
    // that sees true also sees the pointer without locking.
    std::atomic<bool> ready{false};
    astcenc_context* context = nullptr;
    Mutex decodeMutex;
};

const int kASTCFootprints[6] = {4, 5, 6, 8, 10, 12};

ASTCContextSlot& GetASTCContextSlot(int footprint)
{
    static ASTCContextSlot slots[6];
    // The position in the list is the slot index, so 8 gives slot 3. The footprint must be one of
    // the six listed.
    const int index = static_cast<int>(std::find(kASTCFootprints, kASTCFootprints + 6, footprint) - kASTCFootprints);
    return slots[index];
}

Mutex& ASTCPreparationMutex()
{
    static Mutex mutex;
    return mutex;
}

// Null when the codec refused to make a context; the error has been
// reported then.
astcenc_context* EnsureASTCTablesPrepared(int footprint)
{
    ASTCContextSlot& slot = GetASTCContextSlot(footprint);
    if (slot.ready.load(std::memory_order_acquire))
        return slot.context;
    Mutex::AutoLock lock(ASTCPreparationMutex());
    // Checked again because another thread may have made the context while this one waited; the
    // mutex already orders the memory, so relaxed is enough.
    if (slot.ready.load(std::memory_order_relaxed))
        return slot.context;
    astcenc_config config;
    astcenc_error status = astcenc_config_init(ASTCENC_PRF_LDR, footprint, footprint, 1, ASTCENC_PRE_FASTEST,
                                               ASTCENC_FLG_DECOMPRESS_ONLY, &config);
    if (status != ASTCENC_SUCCESS)
    {
        ASTCencInternalError(__FILE__, __LINE__);
        return nullptr;
    }
    status = astcenc_context_alloc(&config, 1, &slot.context);
    if (status != ASTCENC_SUCCESS)
    {
        ASTCencInternalError(__FILE__, __LINE__);
        // ready stays false, so the next call tries again.
        slot.context = nullptr;
        return nullptr;
    }
    slot.ready.store(true, std::memory_order_release);
    return slot.context;
}
} // namespace

bool DecompressASTCWithKit(int width, int height, int footprint, const uint8_t* source, size_t sourceBytes,
                           int destPitch, int destRows, uint8_t* dest)
{
    astcenc_context* context = EnsureASTCTablesPrepared(footprint);
    if (context == nullptr)
        return false;
    // Only the block rows that reach the destination are decoded.
    const int rows = std::min(height, destRows);
    const int columns = std::min(width, destPitch);
    const size_t imageRowBytes = static_cast<size_t>(width) * 4;
    // Partial blocks count as whole ones: 10 rows at footprint 4 give (10 + 3) / 4 = 3. Blocks
    // across follow the full image width even when the destination is narrower, because the source
    // stores whole block rows. Every ASTC block takes 16 bytes, whatever its footprint.
    const size_t blockRows = (static_cast<size_t>(rows) + footprint - 1) / footprint;
    const size_t blocksAcross = (static_cast<size_t>(width) + footprint - 1) / footprint;
    const size_t blockBytes = std::min(sourceBytes, blockRows * blocksAcross * 16);

    // A destination as wide as the image takes the decoded rows directly.
    const bool direct = destPitch == width;
    uint8_t* image = dest;
    if (!direct)
    {
        image = static_cast<uint8_t*>(MallocWithLabel(imageRowBytes * rows, 16, kMemTempAlloc,
                                                      kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (image == nullptr)
            return false;
    }
    void* slices[1] = {image};
    astcenc_image kitImage = {static_cast<unsigned>(width), static_cast<unsigned>(rows), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};

    bool decoded = true;
    {
        ASTCContextSlot& slot = GetASTCContextSlot(footprint);
        Mutex::AutoLock lock(slot.decodeMutex);
        if (astcenc_decompress_image(context, source, blockBytes, &kitImage, &swizzle, 0) != ASTCENC_SUCCESS)
        {
            ASTCencInternalError(__FILE__, __LINE__);
            decoded = false;
        }
        // Readies the context for the next image, also after a failed decode, and so stays under
        // the lock. A failed reset is reported but does not change the result.
        if (astcenc_decompress_reset(context) != ASTCENC_SUCCESS)
            ASTCencInternalError(__FILE__, __LINE__);
    }
    if (!direct)
    {
        // Pitch counts pixels: with width 6 and pitch 8, each row copies 24 bytes and starts 32
        // bytes after the last, leaving the two pixels on the right as they were. After a failed
        // decode nothing is copied.
        if (decoded)
            for (int y = 0; y < rows; ++y)
                std::memcpy(dest + static_cast<size_t>(y) * destPitch * 4, image + y * imageRowBytes,
                            static_cast<size_t>(columns) * 4);
        FreeWithLabel(image, kMemTempAlloc);
    }
    return decoded;
}
