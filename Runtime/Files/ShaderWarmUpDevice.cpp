/*
 * Holds the process-wide state behind dynamic vertex chunks, warm-up drawing and static vertex
 * formats, plus scoped guards that put the device's matrices back. The installed device and the
 * format queries are plain pointers, null until set. Chunk ids come from two counters: NextFrame
 * restarts the main-thread one and advances the frame number, NewFrame restarts the other. A
 * main-thread handle is valid only while its tag matches that frame number.
 */
#include "Runtime/Files/ShaderWarmUpDevice.h"

#include "Runtime/Core/Threads/ThreadId.h"

#include <atomic>

namespace
{
constinit ShaderWarmUpDevice* g_ShaderWarmUpDevice = nullptr;
// Records link themselves in from static initializers: plain static storage.
constinit StaticVertexFormat* g_StaticVertexFormats = nullptr;
} // namespace

constinit uint32_t DynamicVBOChunkIds::g_Frame = 0;
constinit std::atomic<int32_t> DynamicVBOChunkIds::g_MainThreadCounter{0};
constinit int32_t DynamicVBOChunkIds::g_OffMainThreadCounter = 0;

DynamicVBO::DynamicVBO() : m_CreatedOffMainThread(!IsMainThread()) {}

void DynamicVBO::NewFrame(uint16_t)
{
    DynamicVBOChunkIds::g_OffMainThreadCounter = 0;
}

DynamicVBOChunk* DynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle&, bool)
{
    return nullptr;
}

uint32_t DynamicVBO::NextFrame()
{
    DynamicVBOChunkIds::g_MainThreadCounter.store(0);
    // Post-increment: when frame 7 ends, 7 is returned and handles taken from then on carry 8, so
    // main-thread handles tagged 7 stop being valid.
    return DynamicVBOChunkIds::g_Frame++;
}

uint32_t DynamicVBO::GetFrameNumber()
{
    return DynamicVBOChunkIds::g_Frame;
}

ShaderWarmUpDevice* GetShaderWarmUpDevice()
{
    return g_ShaderWarmUpDevice;
}

void SetShaderWarmUpDevice(ShaderWarmUpDevice* device)
{
    g_ShaderWarmUpDevice = device;
}

DeviceMatricesState::DeviceMatricesState(ShaderWarmUpDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
      m_Projection(device.GetProjectionMatrix())
{
}

DeviceMatricesState::~DeviceMatricesState()
{
    // Projection goes first because SetViewMatrix also refreshes the derived view-projection
    // matrix, which would otherwise be built from the projection being replaced.
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    m_Device.SetClippingPlaneShaderProps();
}

DeviceViewProjMatricesState::DeviceViewProjMatricesState(ShaderWarmUpDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

DeviceViewProjMatricesState::~DeviceViewProjMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetClippingPlaneShaderProps();
}

void GetFullScreenOrthoMatrix(Matrix4x4f& out, bool noHalfTexelOffset, const ShaderWarmUpDevice& device, float zNear,
                              float zFar)
{
    float dx = 0.0f, dy = 0.0f;
    if (device.NeedsHalfTexelOffset() && !noHalfTexelOffset)
    {
        const RectInt viewport = device.GetViewport();
        // A viewport 200 pixels wide gives 0.5 / 200 = 0.0025; an empty one gives no shift instead
        // of a division by zero.
        dx = viewport.width != 0 ? 0.5f / static_cast<float>(viewport.width) : 0.0f;
        dy = viewport.height != 0 ? 0.5f / static_cast<float>(viewport.height) : 0.0f;
        // The back buffer's rows run the other way.
        if (device.IsActiveColorSurfaceBackBuffer())
            dy = -dy;
    }
    out.SetOrtho(dx, 1.0f + dx, dy, 1.0f + dy, zNear, zFar);
}

void LoadFullScreenOrthoMatrix(bool noHalfTexelOffset, ShaderWarmUpDevice& device, float zNear, float zFar)
{
    Matrix4x4f projection;
    GetFullScreenOrthoMatrix(projection, noHalfTexelOffset, device, zNear, zFar);
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
}

StaticVertexFormat::StaticVertexFormat(uint32_t channelMask) : m_ChannelMask(channelMask), m_Next(g_StaticVertexFormats)
{
    // Pushes the record onto the front of the list. Nothing unlinks it, so a record must live as
    // long as ResolveAll may still run.
    g_StaticVertexFormats = this;
}

void StaticVertexFormat::ResolveAll(FormatForMask formatForMask)
{
    for (StaticVertexFormat* format = g_StaticVertexFormats; format != nullptr; format = format->m_Next)
        format->m_Format = formatForMask(format->m_ChannelMask);
}

namespace
{
constinit const VertexFormatQueries* g_VertexFormatQueries = nullptr;
} // namespace

const VertexFormatQueries* GetVertexFormatQueries()
{
    return g_VertexFormatQueries;
}

void SetVertexFormatQueries(const VertexFormatQueries* queries)
{
    g_VertexFormatQueries = queries;
}
