/*
 * Each command method takes the same path: Begin pads the stream, writes the id, reserves a zeroed
 * argument block and returns its offset, and Put then copies values to fixed places inside that
 * block. Slots that are not written therefore read as 0. Positions are kept as offsets, not
 * pointers, because growing the stream may move its storage. The two draw commands for renderers
 * and meshes also raise the buffer's node count.
 */
#pragma once

// Appends commands to a command buffer's stream in its byte format, as a
// recorder would: ids on 4 bytes, 8-aligned arguments where the command
// asks, pointer slots zero. Test code only.

#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstring>
#include <vector>

// Keeps no position of its own; writing continues at the current end of the buffer's stream. The
// buffer must outlive the writer.
class CommandStreamWriter
{
public:
    explicit CommandStreamWriter(RenderingCommandBuffer& buffer) : m_Buffer(buffer) {}

    // The id, then argBytes zero bytes; returns where the arguments start.
    size_t Begin(int32_t id, bool aligned8, size_t argBytes)
    {
        Pad(4);
        Put(Stream().size(), id, true);
        // Alignment is applied after the id, to the arguments. An id at offset 8 ends at 12 and
        // its arguments start at 16; an id at 4 ends at 8 and needs no gap.
        if (aligned8)
            Pad(8);
        const size_t args = Stream().size();
        Grow(argBytes);
        return args;
    }
    // Without append, the bytes from at onward must already be reserved. With append, at must be
    // the old end of the stream, which is where the new bytes begin. The value is copied as raw
    // bytes, so T must be trivially copyable and its exact type sets the width written.
    template <class T> void Put(size_t at, const T& value, bool append = false)
    {
        if (append)
            Grow(sizeof value);
        std::memcpy(Stream().data() + at, &value, sizeof value);
    }
    void PutRef(size_t at, const RenderTargetRef& ref) { Put(at, ref); }
    void Raw(const std::vector<uint8_t>& bytes)
    {
        const size_t at = Stream().size();
        Grow(bytes.size());
        // Skipped when empty, as memcpy must not be given a null pointer even for zero bytes.
        if (!bytes.empty())
            std::memcpy(Stream().data() + at, bytes.data(), bytes.size());
    }

    void SetRenderTarget(const RenderTargetRef& ref, int32_t mip = 0, int32_t face = -1, int32_t slice = 0)
    {
        // A target reference fills the first 12 bytes; the last 8 of the 32 stay zero.
        const size_t at = Begin(kRenderCommandSetRenderTarget, true, 32);
        PutRef(at, ref);
        Put(at + 12, mip);
        Put(at + 16, face);
        Put(at + 20, slice);
    }
    void SetRenderTargetMulti(const std::vector<RenderTargetRef>& colors, const RenderTargetRef& depth)
    {
        const size_t at = Begin(kRenderCommandSetRenderTargetMulti, true, 272);
        Put(at, int32_t(colors.size()));
        // The references are split into three arrays of eight slots each: ids from 4, types from
        // 36, names from 68. Colour 2 has its parts at 12, 44 and 76. The count is written as
        // given, while at most eight entries are stored.
        for (size_t i = 0; i < colors.size() && i < 8; ++i)
        {
            Put(at + 4 + 4 * i, colors[i].instanceID);
            Put(at + 36 + 4 * i, colors[i].type);
            Put(at + 68 + 4 * i, colors[i].nameID);
        }
        PutRef(at + 100, depth);
        Put(at + 116, int32_t(-1));
    }
    void Blit(const RenderTargetRef& source, const RenderTargetRef& dest, int32_t material = 0, int16_t pass = -1)
    {
        // The pass is a 16-bit value at 28; the bytes behind it stay zero.
        const size_t at = Begin(kRenderCommandBlit, true, 64);
        PutRef(at, source);
        PutRef(at + 12, dest);
        Put(at + 24, material);
        Put(at + 28, pass);
    }
    void ClearTarget(const ColorRGBA& color, uint32_t flags, float depth = 1.0f, int32_t stencil = 0)
    {
        const size_t at = Begin(kRenderCommandClearTarget, false, 28);
        Put(at, color);
        Put(at + 16, flags);
        Put(at + 20, depth);
        Put(at + 24, stencil);
    }
    void GetTemporary(int32_t name, int32_t width, int32_t height, int32_t format = 0, int32_t depthBits = 0,
                      int32_t filter = 0)
    {
        const size_t at = Begin(kRenderCommandGetTemporaryTexture, true, 40);
        // The eight values fill 32 bytes in order, which leaves the last 8 of the 40 zero.
        const int32_t values[] = {name, width, height, format, depthBits, filter, 0, 1};
        for (size_t i = 0; i < 8; ++i)
            Put(at + 4 * i, values[i]);
    }
    // Begin runs before Put is entered, so the offset already points into the reserved block.
    void ReleaseTemporary(int32_t name) { Put(Begin(kRenderCommandReleaseTemporaryTexture, false, 4), name); }
    void SetFloat(int32_t name, float value)
    {
        const size_t at = Begin(kRenderCommandSetFloatProperty, false, 8);
        Put(at, name);
        Put(at + 4, value);
    }
    void SetFloatArray(int32_t name, const std::vector<float>& values)
    {
        // The block grows with the array: three values need 8 + 12 = 20 bytes.
        const size_t at = Begin(kRenderCommandSetFloatArrayProperty, false, 8 + 4 * values.size());
        Put(at, name);
        Put(at + 4, int32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            Put(at + 8 + 4 * i, values[i]);
    }
    void SetTextureProperty(int32_t name, const RenderTargetRef& ref)
    {
        const size_t at = Begin(kRenderCommandSetTextureProperty, true, 24);
        Put(at, name);
        PutRef(at + 4, ref);
    }
    void SetShadowMapSampling(const RenderTargetRef& ref, int32_t mode)
    {
        const size_t at = Begin(kRenderCommandSetShadowMapSampling, true, 24);
        PutRef(at, ref);
        Put(at + 12, mode);
    }
    // A block of `blockBytes` bytes after the fixed part (none for 0).
    void DrawProcedural(int32_t material, int32_t pass, int32_t vertexCount, int32_t blockBytes = 0)
    {
        const size_t at = Begin(kRenderCommandDrawProcedural, true, 104);
        Matrix4x4f identity;
        identity.SetIdentity();
        Put(at, identity);
        Put(at + 64, material);
        Put(at + 68, pass);
        Put(at + 72, int32_t(kPrimitiveTriangles));
        Put(at + 76, vertexCount);
        Put(at + 80, int32_t(1));
        Put(at + 84, blockBytes);
        // The size field keeps the exact number while the space is rounded up to a multiple of 4,
        // so 5 bytes take up 8. The block's content is zeros.
        if (blockBytes > 0)
            Grow((size_t(blockBytes) + 3) / 4 * 4);
    }
    void DrawRenderer(int32_t renderer, int32_t material, int16_t subMesh, int16_t pass)
    {
        const size_t at = Begin(kRenderCommandDrawRenderer, true, 40);
        Put(at, renderer);
        Put(at + 4, material);
        Put(at + 8, subMesh);
        Put(at + 10, pass);
        // The node count is kept beside the stream and does not follow from the bytes, so it is
        // raised by hand for each such draw.
        m_Buffer.SetNodeCount(m_Buffer.GetNodeCount() + 1);
    }
    // The block is a flattened property sheet (none when empty).
    void DrawMesh(const Matrix4x4f& matrix, int32_t mesh, int32_t material, int16_t subMesh, int16_t pass,
                  const std::vector<uint8_t>& block)
    {
        const size_t at = Begin(kRenderCommandDrawMesh, true, 104);
        Put(at, matrix);
        Put(at + 64, mesh);
        Put(at + 68, material);
        Put(at + 72, subMesh);
        Put(at + 74, pass);
        // Stores the unpadded size; the padding after the block is not part of it.
        Put(at + 76, int32_t(block.size()));
        Raw(block);
        Pad(4);
        m_Buffer.SetNodeCount(m_Buffer.GetNodeCount() + 1);
    }
    void PluginEvent(void (*callback)(int32_t), int32_t eventId)
    {
        const size_t at = Begin(kRenderCommandPluginEvent, true, 16);
        // The function pointer takes the first 8 bytes on a 64-bit platform, which is why the
        // event id sits at 8.
        Put(at, callback);
        Put(at + 8, eventId);
    }

private:
    dynamic_array<uint8_t>& Stream() { return m_Buffer.GetStream(); }
    void Grow(size_t bytes) { Stream().resize_initialized(Stream().size() + bytes, 0); }
    void Pad(size_t multiple)
    {
        const size_t size = Stream().size();
        // Rounds the size up and grows by the difference: from 13 with a multiple of 8 it adds 3,
        // from 16 it adds nothing.
        Grow((size + multiple - 1) / multiple * multiple - size);
    }

    RenderingCommandBuffer& m_Buffer;
};
