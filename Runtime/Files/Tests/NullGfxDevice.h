/*
 * Answers device calls with fixed values: outside a frame, state valid, and one matrix shared by
 * the three getters, which the setters leave untouched.
 */
#pragma once

#include "Runtime/Files/ShaderWarmUpDevice.h"

#include <cstdlib>

// A graphics device that draws nothing, for tests that need one installed;
// they override what they observe.
class NullGfxDevice : public ShaderWarmUpDevice
{
public:
    bool IsInsideFrame() const override { return false; }
    void BeginFrame() override {}
    void EndFrame() override {}
    bool IsValidState() override { return true; }
    int32_t GetRenderer() const override { return kGfxRendererNull; }
    // There is no buffer to return a reference to, so a test whose code gets here must override
    // this or the process ends.
    DynamicVBO& GetDynamicVBO() override { std::abort(); }
    const Matrix4x4f& GetWorldMatrix() const override { return m_Matrix; }
    const Matrix4x4f& GetViewMatrix() const override { return m_Matrix; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Matrix; }
    void SetWorldMatrix(const Matrix4x4f&) override {}
    void SetViewMatrix(const Matrix4x4f&) override {}
    void SetProjectionMatrix(const Matrix4x4f&) override {}

private:
    Matrix4x4f m_Matrix{};
};
