/*
 * Describes one block of output memory to the kit. The constructor stores the buffer, its pitch
 * and its layout, and the kit's virtual calls read them back; nothing here allocates, copies or
 * uploads, so the write and upload steps are empty. The buffer must stay valid for as long as the
 * kit may write through this object.
 */
#pragma once

// Tells the lighting kit where in engine memory to write a system's solved
// output, and with what row pitch.

#include "Platform/LightingKit/LightingKit.h"

#include <cstdint>

class KavelGPUTextureUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    KavelGPUTextureUpdater(int32_t kind, int32_t rowPitch, void* outputBuffer, int32_t width, int32_t height,
                           int32_t colourSpace, int32_t format, int32_t outputIndex)
        : m_Kind(kind), m_RowPitch(rowPitch), m_Width(width), m_Height(height), m_OutputBuffer(outputBuffer),
          m_ColourSpace(colourSpace), m_Format(format), m_OutputIndex(outputIndex)
    {
    }
    void Release() override;
    ~KavelGPUTextureUpdater() override = default;

    // The argument is ignored: each call gives the same buffer.
    void* GetOutputBuffer(Enlighten::s32) override { return m_OutputBuffer; }
    Enlighten::s32 GetRowPitch() override { return m_RowPitch; }
    // No texture stands behind this updater, so the handle is constant zero.
    Geo::u64 GetTextureHandle() override { return 0; }
    // Ready at once, since the buffer is handed in at construction.
    bool IsReady() override { return true; }
    // The runtime manager moves the memory into the engine textures itself.
    void BeginWrite() override {}
    void EndWrite() override {}
    void Upload() override {}
    void Discard() override {}
    // True for the one kind given at construction.
    bool IsKind(Enlighten::s32 kind) override { return m_Kind == kind; }
    Enlighten::s32 GetColourSpace() override { return m_ColourSpace; }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetFormat() const { return m_Format; }
    int32_t GetOutputIndex() const { return m_OutputIndex; }

private:
    int32_t m_Kind;
    int32_t m_RowPitch;
    int32_t m_Width;
    int32_t m_Height;
    void* m_OutputBuffer; // not owned
    int32_t m_ColourSpace;
    int32_t m_Format;
    int32_t m_OutputIndex;
};

// From the kit's allocator.
KavelGPUTextureUpdater* CreateKavelGPUTextureUpdater(int32_t kind, int32_t rowPitch, void* outputBuffer, int32_t width,
                                                     int32_t height, int32_t colourSpace, int32_t format,
                                                     int32_t outputIndex);
