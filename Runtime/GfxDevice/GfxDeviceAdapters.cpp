#include "Runtime/GfxDevice/GfxDeviceAdapters.h"

#include "Runtime/Camera/ScreenSpace.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <optional>

void PlayerGfxDeviceAdapter::ResetFrameStats()
{
    m_Device.ResetFrameStats();
}

void PlayerGfxDeviceAdapter::BeginFrameStats()
{
    m_Device.BeginFrameStats();
}

bool PlayerGfxDeviceAdapter::IsValidState() const
{
    return m_Device.IsValidState();
}

bool PlayerGfxDeviceAdapter::HandleInvalidState()
{
    return m_Device.HandleInvalidState();
}

bool PlayerGfxDeviceAdapter::IsInsideFrame() const
{
    return m_Device.IsInsideFrame();
}

void PlayerGfxDeviceAdapter::BeginFrame()
{
    m_Device.BeginFrame();
}

void PlayerGfxDeviceAdapter::EndFrame()
{
    m_Device.EndFrame();
}

void PlayerGfxDeviceAdapter::PresentFrame()
{
    m_Device.PresentFrame(nullptr);
}

void PlayerGfxDeviceAdapter::SetInvertProjection(bool invert)
{
    m_Device.SetInvertProjection(invert);
}

bool PlayerGfxDeviceAdapter::GetSRGBWrite() const
{
    return m_Device.GetSRGBWrite();
}

void PlayerGfxDeviceAdapter::SetSRGBWrite(bool enabled)
{
    m_Device.SetSRGBWrite(enabled);
}

void PlayerGfxDeviceAdapter::SetActiveDisplay(int32_t display)
{
    m_Device.SetActiveDisplay(display);
}

void PlayerGfxDeviceAdapter::FinishRendering()
{
    m_Device.EndAllGeometryJobs();
    if (m_Device.NeedsPendingJobFenceWait())
        m_Device.WaitForPendingJobFences();
}

bool PlayerGfxDeviceAdapter::HandlesPendingFences() const
{
    // The player's loop waits for the pending fences unless the device answers true.
    return m_Device.NeedsPendingJobFenceWait();
}

void PlayerGfxDeviceAdapter::WaitForPendingFences()
{
    m_Device.WaitForPendingJobFences();
}

void PlayerGfxDeviceAdapter::UpdateAsyncUploads()
{
    AsyncUploadManager::UpdateFrame(m_Device);
}

int32_t PlayerGfxDeviceAdapter::GetRendererType() const
{
    return m_Device.GetRenderer();
}

void PlayerGfxDeviceAdapter::FinishSubmittedWork()
{
    m_Device.FinishRendering();
}

void PlayerGfxDeviceAdapter::DynamicVertexBufferFrameEnd(uint32_t)
{
    // The loop's count and the buffers' frame number advance together; the
    // buffers' own number is the one their handles carry.
    m_Device.AdvanceDynamicVBOFrame(DynamicVBO::NextFrame());
}

bool ShaderWarmUpDeviceAdapter::IsInsideFrame() const
{
    return m_Device.IsInsideFrame();
}

void ShaderWarmUpDeviceAdapter::BeginFrame()
{
    m_Device.BeginFrame();
}

void ShaderWarmUpDeviceAdapter::EndFrame()
{
    m_Device.EndFrame();
}

bool ShaderWarmUpDeviceAdapter::IsValidState()
{
    return m_Device.IsValidState();
}

int32_t ShaderWarmUpDeviceAdapter::GetRenderer() const
{
    return m_Device.GetRenderer();
}

DynamicVBO& ShaderWarmUpDeviceAdapter::GetDynamicVBO()
{
    return m_Device.GetDynamicVBO();
}

const Matrix4x4f& ShaderWarmUpDeviceAdapter::GetWorldMatrix() const
{
    return m_Device.GetWorldMatrix();
}

const Matrix4x4f& ShaderWarmUpDeviceAdapter::GetViewMatrix() const
{
    return m_Device.GetViewMatrix();
}

const Matrix4x4f& ShaderWarmUpDeviceAdapter::GetProjectionMatrix() const
{
    return m_Device.GetProjectionMatrix();
}

void ShaderWarmUpDeviceAdapter::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_Device.SetWorldMatrix(matrix);
}

void ShaderWarmUpDeviceAdapter::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_Device.SetViewMatrix(matrix);
}

void ShaderWarmUpDeviceAdapter::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Device.SetProjectionMatrix(matrix);
}

bool ShaderWarmUpDeviceAdapter::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX,
                                              int destY)
{
    return m_Device.ReadbackImage(image, x, y, width, height, destX, destY);
}

void ShaderWarmUpDeviceAdapter::SetSRGBWrite(bool enabled)
{
    m_Device.SetSRGBWrite(enabled);
}

bool ShaderWarmUpDeviceAdapter::GetSRGBWrite() const
{
    return m_Device.GetSRGBWrite();
}

namespace
{
// The adapters live as long as the devices they stand for: the process.
std::optional<ShaderWarmUpDeviceAdapter> g_ShaderWarmUpAdapter;
std::optional<PlayerGfxDeviceAdapter> g_PlayerAdapter;
} // namespace

void InstallShaderWarmUpDeviceAdapter(GfxDevice* device)
{
    SetShaderWarmUpDevice(nullptr);
    g_ShaderWarmUpAdapter.reset();
    if (device == nullptr)
        return;
    g_ShaderWarmUpAdapter.emplace(*device);
    SetShaderWarmUpDevice(&*g_ShaderWarmUpAdapter);
}

void InstallPlayerGfxDeviceAdapter(GfxDevice* device)
{
    SetPlayerGfxDevice(nullptr);
    g_PlayerAdapter.reset();
    if (device == nullptr)
        return;
    g_PlayerAdapter.emplace(*device);
    SetPlayerGfxDevice(&*g_PlayerAdapter);
}

RectInt ShaderWarmUpDeviceAdapter::GetViewport() const
{
    return m_Device.GetViewport();
}

bool ShaderWarmUpDeviceAdapter::NeedsHalfTexelOffset() const
{
    return GetGraphicsCaps().halfTexelOffset;
}

bool ShaderWarmUpDeviceAdapter::IsActiveColorSurfaceBackBuffer() const
{
    const RenderSurfaceHandle surface = m_Device.GetActiveRenderColorSurface(0);
    return surface == nullptr || surface->backBuffer != 0;
}

void ShaderWarmUpDeviceAdapter::SetClippingPlaneShaderProps()
{
    ::SetClippingPlaneShaderProps(m_Device);
}
