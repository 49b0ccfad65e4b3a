#pragma once

#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/Player/PlayerSubsystems.h"

class GfxDevice;

// The device as the player's start-up, loop and shutdown drive it.
class PlayerGfxDeviceAdapter : public PlayerGfxDevice
{
public:
    explicit PlayerGfxDeviceAdapter(GfxDevice& device) : m_Device(device) {}

    // Both back ends present at the end of the frame that rendered.
    int32_t GetPresentTiming() const override { return 1; }
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    bool IsValidState() const override;
    bool HandleInvalidState() override;
    bool IsInsideFrame() const override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void SetInvertProjection(bool invert) override;
    bool GetSRGBWrite() const override;
    void SetSRGBWrite(bool enabled) override;
    void SetActiveDisplay(int32_t display) override;
    void FinishRendering() override;
    bool HandlesPendingFences() const override;
    void WaitForPendingFences() override;
    void UpdateAsyncUploads() override;
    int32_t GetRendererType() const override;
    void FinishSubmittedWork() override;
    void DynamicVertexBufferFrameEnd(uint32_t frame) override;

private:
    GfxDevice& m_Device;
};

// The device as the shader warm-up and the screenshot capture use it.
class ShaderWarmUpDeviceAdapter : public ShaderWarmUpDevice
{
public:
    explicit ShaderWarmUpDeviceAdapter(GfxDevice& device) : m_Device(device) {}

    bool IsInsideFrame() const override;
    void BeginFrame() override;
    void EndFrame() override;
    bool IsValidState() override;
    int32_t GetRenderer() const override;
    DynamicVBO& GetDynamicVBO() override;
    const Matrix4x4f& GetWorldMatrix() const override;
    const Matrix4x4f& GetViewMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    void SetSRGBWrite(bool enabled) override;
    bool GetSRGBWrite() const override;
    RectInt GetViewport() const override;
    bool NeedsHalfTexelOffset() const override;
    bool IsActiveColorSurfaceBackBuffer() const override;
    void SetClippingPlaneShaderProps() override;

private:
    GfxDevice& m_Device;
};

// The full-screen projection (depth -1..100) for the lifetime of the object,
// the device's matrices restored after.
class FullScreenMatrices
{
public:
    explicit FullScreenMatrices(GfxDevice& device) : m_Adapter(device), m_Saved(m_Adapter)
    {
        LoadFullScreenOrthoMatrix(false, m_Adapter, -1.0f, 100.0f);
    }

private:
    ShaderWarmUpDeviceAdapter m_Adapter;
    DeviceMatricesState m_Saved;
};

// Installs an adapter over the device (null removes it); one of each kind
// lives at a time.
void InstallShaderWarmUpDeviceAdapter(GfxDevice* device);
void InstallPlayerGfxDeviceAdapter(GfxDevice* device);
