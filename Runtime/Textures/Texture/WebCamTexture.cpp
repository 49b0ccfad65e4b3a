/*
 * Points a camera texture's id at its newest native frame; without a graphics device the frame is
 * still recorded and only the registration is skipped.
 */
#include "Runtime/Textures/Texture/WebCamTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

void WebCamTexture::SetNativeFrame(uint64_t nativeTexture, WebCamTexture* texture)
{
    if (texture == nullptr)
        return;
    texture->m_NativeTexture = nativeTexture;
    texture->m_NewFrame = true;
    if (GfxDevice* device = GetGfxDevice())
        device->RegisterNativeTexture(texture->m_TexID, static_cast<intptr_t>(nativeTexture), kTexDim2D);
}
