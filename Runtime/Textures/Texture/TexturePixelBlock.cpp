/*
 * Allocates, fills and frees the aligned block behind a texture, releasing the old one only once
 * the new one is ready.
 */
#include "Runtime/Textures/Texture/TexturePixelBlock.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

#include <cstring>

bool TexturePixelBlock::Allocate(size_t allocation, uint8_t fill)
{
    // An empty request still takes one byte, so null means failure.
    void* memory = KAVEL_MALLOC_ALIGNED(kMemTexture, allocation == 0 ? 1 : allocation, 32);
    if (memory == nullptr)
        return false;
    std::memset(memory, fill, allocation);
    Free();
    m_Data = static_cast<uint8_t*>(memory);
    m_Allocated = allocation;
    return true;
}

void TexturePixelBlock::Free()
{
    if (m_Data != nullptr)
        KAVEL_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
    m_Allocated = 0;
}
