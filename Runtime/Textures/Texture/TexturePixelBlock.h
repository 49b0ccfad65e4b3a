#pragma once

#include <cstddef>
#include <cstdint>

// The pixels of an array or volume texture: one block owned by the texture,
// 32-byte aligned, under the Texture label.
class TexturePixelBlock
{
public:
    TexturePixelBlock() = default;
    ~TexturePixelBlock() { Free(); }
    TexturePixelBlock(const TexturePixelBlock&) = delete;
    TexturePixelBlock& operator=(const TexturePixelBlock&) = delete;

    // A new block of allocation bytes, every byte set to fill; false (the
    // old block kept) when the memory is not there.
    bool Allocate(size_t allocation, uint8_t fill);
    void Free();
    uint8_t* GetData() const { return m_Data; }
    size_t GetAllocatedSize() const { return m_Allocated; }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Allocated = 0;
};
