/*
 * Captures device state, the active target, the current camera and two camera texture properties
 * around a nested render, and puts them back afterwards. Save only reads the outside state and
 * fills the members. Restore applies them in a fixed order, with the camera's own set-up first and
 * the raw device values after it. Both take an optional pass context, and without one the texture
 * properties are left out.
 */
#include "Runtime/Camera/CameraRenderStateBackup.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ScreenSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <cstring>

void CameraRenderStateBackup::Save(GfxDevice& device, const ShaderPassContext* passContext)
{
    m_Viewport = device.GetViewport();
    RenderTexture* active = RenderTexture::GetActive();
    // Held as an id, with 0 for no target, so that Restore looks the texture up again instead of
    // keeping a pointer across the render.
    m_ActiveTexture = active != nullptr ? active->GetInstanceID() : 0;
    m_SRGBWrite = device.GetSRGBWrite();
    const RenderManager* manager = GetRenderManagerPtr();
    m_CurrentCamera = manager != nullptr ? manager->GetCurrentCameraID() : 0;
    m_World = device.GetWorldMatrix();
    m_View = device.GetViewMatrix();
    m_Projection = device.GetProjectionMatrix();
    for (int32_t i = 0; i < 2; ++i)
    {
        m_Names[i].Init(i == 0 ? "_CameraDepthTexture" : "_CameraDepthNormalsTexture");
        int32_t count = 0;
        const void* value = passContext != nullptr
                                ? passContext->m_Properties.FindValue(kShaderPropertyTexture, m_Names[i], count)
                                : nullptr;
        m_HasTexture[i] = value != nullptr;
        // Copied out by value, since the sheet's entry may be replaced before Restore runs.
        if (value != nullptr)
            std::memcpy(&m_Textures[i], value, sizeof(TexturePropertyValue));
    }
}

void CameraRenderStateBackup::Restore(GfxDevice& device, ShaderPassContext* passContext)
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCameraID(m_CurrentCamera);
    // This set-up must come before the saved values are applied: whatever target, viewport or
    // matrices it sets are then overwritten below.
    if (Camera* camera = PPtr<Camera>(m_CurrentCamera).Dereference(); camera != nullptr && passContext != nullptr)
        camera->SetupRender(*passContext, camera->GetCameraMatrices(), 0);
    RenderTexture::SetActive(PPtr<RenderTexture>(m_ActiveTexture).Dereference());
    device.SetSRGBWrite(m_SRGBWrite);
    device.SetViewport(m_Viewport);
    device.SetProjectionMatrix(m_Projection);
    device.SetViewMatrix(m_View);
    device.SetWorldMatrix(m_World);
    SetClippingPlaneShaderProps(device);
    if (passContext == nullptr)
        return;
    for (int32_t i = 0; i < 2; ++i)
    {
        if (m_HasTexture[i])
            passContext->m_Properties.SetTextureEntry(m_Names[i], m_Textures[i]);
        else if (passContext->m_Properties.HasProperty(m_Names[i]))
            // Absent before: left with no texture, as no entry can be taken out.
            passContext->m_Properties.SetTextureByID(m_Names[i], TextureID(), 0);
    }
}
