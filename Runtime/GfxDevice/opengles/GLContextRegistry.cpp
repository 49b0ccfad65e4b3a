/*
 * Keeps a framebuffer cache and default vertex array per platform context handle. MakeCurrent
 * selects or creates the record, and the default getters answer from it, returning 0 while none is
 * current. Surface purges are queued for the other records.
 */
#include "Runtime/GfxDevice/opengles/GLContextRegistry.h"

#include "Runtime/Shaders/GraphicsCaps.h"

GLContextData::GLContextData(uintptr_t handle_, GLApi& api_, FramebufferDeviceGLES& device)
    : handle(handle_), api(api_), framebuffers(api_, device), defaultVertexArray(0)
{
    if (GetGLCaps().requiresDefaultVertexArray && api.glGenVertexArrays != nullptr)
        api.glGenVertexArrays(1, &defaultVertexArray);
}

GLContextData& GLContextRegistry::MakeCurrent(GLApi& api, uintptr_t handle)
{
    // If 0x50 registers first, handle 1 then selects its record; with no main yet, 1 is registered
    // as an ordinary key and becomes main.
    if (handle == kMainContext && m_Main != nullptr)
        m_Current = m_Main;
    else if (m_Current == nullptr || m_Current->handle != handle)
    {
        // An unknown handle inserts a null entry, filled below; records are heap-allocated, so
        // m_Main and m_Current survive later insertions.
        std::unique_ptr<GLContextData>& entry = m_Contexts[handle];
        if (entry == nullptr)
        {
            entry = std::make_unique<GLContextData>(handle, api, m_Device);
            if (m_Main == nullptr)
                m_Main = entry.get();
        }
        m_Current = entry.get();
    }
    // Runs after m_Current is set, because the defaults this registry supplies come from it.
    api.ResetState(this);
    return *m_Current;
}

uint32_t GLContextRegistry::GetDefaultFramebuffer()
{
    return m_Current != nullptr ? m_Current->framebuffers.GetDefaultFramebuffer() : 0;
}

uint32_t GLContextRegistry::GetDefaultVertexArray(GLApi& api)
{
    if (m_Current == nullptr)
        return 0;
    // A context whose objects were lost (or replaced) needs a new array.
    if (GetGLCaps().requiresDefaultVertexArray && api.glIsVertexArray != nullptr &&
        !api.glIsVertexArray(m_Current->defaultVertexArray))
        api.glGenVertexArrays(1, &m_Current->defaultVertexArray);
    return m_Current->defaultVertexArray;
}

void GLContextRegistry::QueueSurfacePurgeInOthers(RenderSurfaceGLES* surface)
{
    // With no current context, every record gets the purge.
    for (auto& [handle, data] : m_Contexts)
        if (data.get() != m_Current)
            data->framebuffers.QueueSurfacePurge(surface);
}

void GLContextRegistry::ReleaseAll()
{
    for (auto& [handle, data] : m_Contexts)
    {
        data->framebuffers.Release();
        data->api.BindVertexArray(data->defaultVertexArray);
    }
    // Records and m_Main stay registered, so MakeCurrent can select them again.
    m_Current = nullptr;
}
