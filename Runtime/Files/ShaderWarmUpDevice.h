#pragma once

// What the shader variant warm-up and the screenshot capture draw through:
// the graphics device, its dynamic vertex buffer and the shared vertex
// formats. The graphics library adapts its device to ShaderWarmUpDevice and
// installs the adapter when the device is created; the helpers below work on
// whatever is installed. The records shared with the device live here so
// that both sides use one definition.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/RectInt.h"

#include <atomic>
#include <cstdint>

class ImageReference;
class VertexDeclaration; // the device's, opaque here

// The renderer id a device stores. The device factory accepts exactly 8, 11,
// 16 and 17; 4 is what an unknown rendering API maps to.
enum GfxDeviceRenderer : int32_t
{
    kGfxRendererNull = 4, // nothing is rendered
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
};

// Draw topologies of the dynamic vertex buffer.
enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// Which vertex channel feeds which shader input (36 bytes; the command
// stream copies it bytewise).
struct ShaderChannelBindings
{
    static constexpr int kInputCount = 28;

    uint32_t inputMask = 0;              // bit = shader input that is bound
    uint32_t channelMask = 0;            // bit = source vertex channel that is used
    int8_t channelForInput[kInputCount]; // -1 = unbound

    ShaderChannelBindings()
    {
        for (int8_t& channel : channelForInput)
            channel = -1;
    }
    // Input -1 records only that the channel is used. Numbers outside the
    // masks are ignored.
    void Bind(int32_t channel, int32_t input)
    {
        if (channel < 0 || channel >= 32)
            return;
        if (input >= 0 && input < kInputCount)
        {
            channelForInput[input] = static_cast<int8_t>(channel);
            inputMask |= 1u << input;
        }
        channelMask |= 1u << channel;
    }
};
static_assert(sizeof(ShaderChannelBindings) == 36);

// Owned by the caller; start with both pointers null and id -1. A handle may
// be reused across frames: one from an earlier frame is replaced.
struct DynamicVBOChunkHandle
{
    void* vbPtr = nullptr;
    void* ibPtr = nullptr;
    int32_t id = -1;
    // The frame number (low 31 bits) for a buffer made on the main thread;
    // 0x80000000 for one made on another thread.
    int32_t frame = 0;
};

// A caller's sub-range of a chunk (five uint32: stride, first vertex byte,
// vertex count, first index byte, index count).
struct DynamicVBODrawRange
{
    uint32_t stride;
    uint32_t firstVertexByte;
    uint32_t vertexCount;
    uint32_t firstIndexByte;
    uint32_t indexCount;
};

struct DynamicVBOChunk; // the device-side record of a chunk

// Per-frame geometry: get a chunk, write at most the requested counts into
// it, release it with the counts written, then draw it any number of times
// within the frame. Chunk ids restart every frame (NextFrame).
class DynamicVBO
{
public:
    DynamicVBO();
    virtual ~DynamicVBO() = default;
    // On success handle.vbPtr addresses room for maxVertices x stride bytes
    // and handle.ibPtr for maxIndices 16-bit indices.
    virtual bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int32_t renderMode,
                          DynamicVBOChunkHandle* handle) = 0;
    virtual void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t verticesWritten, uint32_t indicesWritten) = 0;
    // With no ranges and a count of 0 the whole chunk is drawn once.
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& channels,
                           uint32_t availableChannels, VertexDeclaration* declaration,
                           const DynamicVBODrawRange* ranges, int32_t rangeCount) = 0;
    // A new frame started; frame is the number NextFrame returned (16 bits).
    // Restarts the chunk ids of buffers made off the main thread.
    virtual void NewFrame(uint16_t frame);
    // The record behind a handle; with create, made when missing. A buffer
    // that keeps no records answers null.
    virtual DynamicVBOChunk* GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create);

    // Once per frame on the main thread: restarts the main-thread chunk ids
    // and returns the number of the frame that ends, then counts on.
    static uint32_t NextFrame();
    // The current frame number.
    static uint32_t GetFrameNumber();

    bool IsCreatedOffMainThread() const { return m_CreatedOffMainThread; }
    bool GetLastChunkSucceeded() const { return m_LastChunkSucceeded; }

protected:
    bool m_LastChunkSucceeded = false;

private:
    bool m_CreatedOffMainThread;
};

// Chunk numbering shared by every dynamic vertex buffer; visible here so
// that a chunk's id is taken inline, on every chunk's path.
namespace DynamicVBOChunkIds
{
extern uint32_t g_Frame;
extern std::atomic<int32_t> g_MainThreadCounter;
extern int32_t g_OffMainThreadCounter; // used by the one render thread only
constexpr int32_t kOffMainThreadFrameTag = int32_t(0x80000000u);
} // namespace DynamicVBOChunkIds

// A fresh handle with null pointers: the next id of the buffer's kind
// (main-thread ids are taken atomically: job threads take them too) and the
// frame tag.
inline DynamicVBOChunkHandle AllocateChunkHandle(const DynamicVBO& vbo)
{
    using namespace DynamicVBOChunkIds;
    DynamicVBOChunkHandle handle;
    if (vbo.IsCreatedOffMainThread())
    {
        handle.id = g_OffMainThreadCounter++;
        handle.frame = kOffMainThreadFrameTag;
    }
    else
    {
        handle.id = g_MainThreadCounter.fetch_add(1);
        handle.frame = int32_t(g_Frame & 0x7FFFFFFFu);
    }
    return handle;
}

// Whether the handle names a chunk the buffer may still use this frame.
inline bool IsChunkHandleValid(const DynamicVBO& vbo, const DynamicVBOChunkHandle& handle)
{
    if (handle.id == -1)
        return false;
    if (vbo.IsCreatedOffMainThread())
        return true;
    return handle.frame < 0 || uint32_t(handle.frame) == (DynamicVBOChunkIds::g_Frame & 0x7FFFFFFFu);
}

class ShaderWarmUpDevice
{
public:
    virtual ~ShaderWarmUpDevice() = default;

    // The inside-frame flag: set by BeginFrame, cleared by EndFrame.
    virtual bool IsInsideFrame() const = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    // Whether the device can render now.
    virtual bool IsValidState() = 0;
    virtual int32_t GetRenderer() const = 0;
    // Created on first use and kept by the device.
    virtual DynamicVBO& GetDynamicVBO() = 0;

    virtual const Matrix4x4f& GetWorldMatrix() const = 0;
    virtual const Matrix4x4f& GetViewMatrix() const = 0;
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;
    // Also refreshes the derived view-projection matrix.
    virtual void SetViewMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;

    // Reads the rectangle (x, y, width, height) of the current target into the
    // image, its corner at (destX, destY). False when nothing was read; a
    // device that cannot read back always answers false.
    virtual bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
    {
        (void)image, (void)x, (void)y, (void)width, (void)height, (void)destX, (void)destY;
        return false;
    }
    // sRGB conversion of frame-buffer writes. A device without sRGB frame
    // buffers ignores the switch and answers false.
    virtual void SetSRGBWrite(bool enabled) { (void)enabled; }
    virtual bool GetSRGBWrite() const { return false; }

    // What screen-space projections need: the viewport, whether texels map
    // to pixels with a half-texel shift, and whether the back buffer is the
    // active colour target.
    virtual RectInt GetViewport() const { return RectInt{0, 0, 0, 0}; }
    virtual bool NeedsHalfTexelOffset() const { return false; }
    virtual bool IsActiveColorSurfaceBackBuffer() const { return true; }
    // Stores the six planes of projection x view as the clip-plane built-ins.
    virtual void SetClippingPlaneShaderProps() {}
};

// The current device; null before one is installed. Null uninstalls.
ShaderWarmUpDevice* GetShaderWarmUpDevice();
void SetShaderWarmUpDevice(ShaderWarmUpDevice* device);

// Saves the device's world, view and projection matrices and restores them
// (projection, view, world, then the clip-plane built-ins) when it goes out
// of scope.
class DeviceMatricesState
{
public:
    explicit DeviceMatricesState(ShaderWarmUpDevice& device);
    ~DeviceMatricesState();
    DeviceMatricesState(const DeviceMatricesState&) = delete;
    DeviceMatricesState& operator=(const DeviceMatricesState&) = delete;

private:
    ShaderWarmUpDevice& m_Device;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// Saves the device's view and projection matrices and restores them
// (projection, view, then the clip-plane built-ins) when it goes out of scope.
class DeviceViewProjMatricesState
{
public:
    explicit DeviceViewProjMatricesState(ShaderWarmUpDevice& device);
    ~DeviceViewProjMatricesState();
    DeviceViewProjMatricesState(const DeviceViewProjMatricesState&) = delete;
    DeviceViewProjMatricesState& operator=(const DeviceViewProjMatricesState&) = delete;

private:
    ShaderWarmUpDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// Orthographic projection over the unit square (0..1 both ways) with the
// given depth range, shifted by half a pixel of the viewport on a device
// that needs it unless noHalfTexelOffset.
void GetFullScreenOrthoMatrix(Matrix4x4f& out, bool noHalfTexelOffset, const ShaderWarmUpDevice& device, float zNear,
                              float zFar);
// Sets that projection and an identity view.
void LoadFullScreenOrthoMatrix(bool noHalfTexelOffset, ShaderWarmUpDevice& device, float zNear, float zFar);

// A shared vertex layout: the graphics library's VertexFormat
// (Runtime/Meshes/VertexFormat.h), opaque to foundation code.
class VertexFormat;

// What foundation code asks of a format. The graphics library installs the
// answers when it resolves the static formats; before that there are none.
struct VertexFormatQueries
{
    uint32_t (*getAvailableChannels)(const VertexFormat& format);
    // The device declaration for the wanted channels; cached by the format.
    VertexDeclaration* (*getVertexDeclaration)(VertexFormat& format, uint32_t wantedChannels);
};
const VertexFormatQueries* GetVertexFormatQueries();
void SetVertexFormatQueries(const VertexFormatQueries* queries);

// A vertex format named by its channel mask in a static initializer, before
// any device exists; graphics start-up gives each one its shared format.
class StaticVertexFormat
{
public:
    explicit StaticVertexFormat(uint32_t channelMask);
    StaticVertexFormat(const StaticVertexFormat&) = delete;
    StaticVertexFormat& operator=(const StaticVertexFormat&) = delete;

    uint32_t GetChannelMask() const { return m_ChannelMask; }
    // Null until resolved.
    VertexFormat* GetVertexFormat() const { return m_Format; }

    // Gives every registered record the format the device makes for its mask.
    using FormatForMask = VertexFormat* (*)(uint32_t channelMask);
    static void ResolveAll(FormatForMask formatForMask);

private:
    uint32_t m_ChannelMask;
    VertexFormat* m_Format = nullptr;
    StaticVertexFormat* m_Next;
};
