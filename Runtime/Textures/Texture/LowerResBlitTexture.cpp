/*
 * Constructs the texture and, before destruction, erases its id from the texture map if there is
 * one.
 */
#include "Runtime/Textures/Texture/LowerResBlitTexture.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"

LowerResBlitTexture::LowerResBlitTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
}

void LowerResBlitTexture::CleanupBeforeDestroy()
{
    if (TextureIdMap* map = GetTextureIdMap())
        map->erase(m_TexID);
}
