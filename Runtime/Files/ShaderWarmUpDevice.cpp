#include "Runtime/Files/ShaderWarmUpDevice.h"

namespace
{
constinit ShaderWarmUpDevice* g_ShaderWarmUpDevice = nullptr;
// Records link themselves in from static initializers: plain static storage.
constinit StaticVertexFormat* g_StaticVertexFormats = nullptr;
} // namespace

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
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
}

void LoadFullScreenOrthoMatrix(ShaderWarmUpDevice& device, float zNear, float zFar)
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, zNear, zFar);
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
}

StaticVertexFormat::StaticVertexFormat(uint32_t channelMask) : m_ChannelMask(channelMask), m_Next(g_StaticVertexFormats)
{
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
