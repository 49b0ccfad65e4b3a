/*
 * Generates mips for queued render surfaces through raw pointers, so a surface must be forgotten
 * before it is destroyed.
 */
#include "Runtime/GfxDevice/opengles/MipGenerationQueueGLES.h"

#include "Runtime/GfxDevice/opengles/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"

#include <algorithm>

void MipGenerationQueueGLES::Process(GLApi& api, FramebufferDeviceGLES& textures)
{
    for (RenderSurfaceGLES* surface : m_Surfaces)
        api.GenerateMipmap(textures.GetTextureName(surface->textureID), surface->dim);
    m_Surfaces.clear();
}

void MipGenerationQueueGLES::Forget(const RenderSurfaceGLES* surface)
{
    // An empty array has no storage for erase to move within.
    if (m_Surfaces.empty())
        return;
    // remove closes the gaps in order and erase cuts the tail, so a surface queued twice goes
    // completely.
    m_Surfaces.erase(std::remove(m_Surfaces.begin(), m_Surfaces.end(), surface), m_Surfaces.end());
}
