/*
 * Creates, fills, maps, clears, copies and deletes GL buffer objects. Most calls pass the name
 * through BindBuffer and hand the target it returns straight to the GL call, so the buffer is
 * bound before GL touches its storage. The bindings are mirrored in m_BufferBindings and in the
 * indexed arrays such as m_UniformBuffers, which the binding methods of the class use to skip
 * redundant calls. Deletion therefore has to clean those mirrors as well as GL itself.
 */
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLCaps.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <cstring>

uint32_t GLApi::CreateBuffer(int32_t targetIndex, int64_t size, const void* data, uint32_t usageHint)
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    const uint32_t target = BindBuffer(name, targetIndex);
    glBufferData(target, size, data, usageHint);
    return name;
}

// Gives an existing name a new data store, so the old contents and size are gone while the name
// stays valid for its holders.
void GLApi::RecreateBuffer(uint32_t name, int32_t targetIndex, int64_t size, const void* data, uint32_t usageHint)
{
    glBufferData(BindBuffer(name, targetIndex), size, data, usageHint);
}

void GLApi::UploadBufferSubData(uint32_t name, int32_t targetIndex, int64_t offset, int64_t size, const void* data)
{
    glBufferSubData(BindBuffer(name, targetIndex), offset, size, data);
}

void* GLApi::MapBuffer(uint32_t name, int32_t targetIndex, int64_t offset, int64_t size, uint32_t access)
{
    return glMapBufferRange(BindBuffer(name, targetIndex), offset, size, access);
}

void GLApi::UnmapBuffer(uint32_t name, int32_t targetIndex)
{
    glUnmapBuffer(BindBuffer(name, targetIndex));
}

// GL accepts this only for a range mapped with GL_MAP_FLUSH_EXPLICIT_BIT, and offset counts from
// the start of the mapping. After MapBuffer at offset 256, a flush at offset 16 starts at buffer
// byte 272.
void GLApi::FlushMappedBuffer(uint32_t name, int32_t targetIndex, int64_t offset, int64_t size)
{
    glFlushMappedBufferRange(BindBuffer(name, targetIndex), offset, size);
}

void GLApi::ClearBuffer(uint32_t name, int32_t targetIndex)
{
    const uint32_t zero = 0;
    glClearBufferData(BindBuffer(name, targetIndex), GL_R32UI, GL_RED, GL_UNSIGNED_INT, &zero);
}

void GLApi::ClearBufferSubData(uint32_t name, int32_t targetIndex, int64_t size)
{
    const GraphicsCapsGL& gl = GetGLCaps();
    if (gl.hasClearBufferObject)
    {
        const uint32_t zero = 0;
        glClearBufferSubData(BindBuffer(name, targetIndex), GL_R32UI, 0, size, GL_RED, GL_UNSIGNED_INT, &zero);
    }
    else if (gl.hasMapBufferRange)
    {
        const uint32_t target = BindBuffer(name, targetIndex);
        // Invalidating lets the driver supply fresh memory instead of waiting for draws that still
        // use the old contents.
        void* memory = glMapBufferRange(target, 0, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        if (memory != nullptr)
            std::memset(memory, 0, static_cast<size_t>(size / 4) * 4);
        glUnmapBuffer(target);
    }
}

void GLApi::CopyBufferSubData(uint32_t source, uint32_t destination, int64_t sourceOffset, int64_t destinationOffset,
                              int64_t size)
{
    // Source and destination sit on two separate copy targets, so both can be bound at once
    // without disturbing the vertex or index bindings.
    BindBuffer(destination, kGLBufferCopyWrite);
    if (!m_CacheEnabled || m_BufferBindings[kGLBufferCopyRead] != source)
    {
        m_BufferBindings[kGLBufferCopyRead] = source;
        glBindBuffer(GL_COPY_READ_BUFFER, source);
    }
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, sourceOffset, destinationOffset, size);
}

void GLApi::DeleteBuffer(uint32_t& name)
{
    if (name == 0 || name == kGLUnknownName)
        return;
    const GraphicsCapsGL& gl = GetGLCaps();
    const GraphicsCaps& caps = GetGraphicsCaps();
    struct Generic
    {
        int32_t index;
        bool present;
    };
    const Generic generic[] = {
        {kGLBufferArray, true},
        {kGLBufferElementArray, true},
        {kGLBufferQuery, gl.hasQueryBufferObject},
        {kGLBufferParameter, gl.hasIndirectParameters},
        {kGLBufferCopyRead, gl.hasCopyBuffer},
        {kGLBufferCopyWrite, gl.hasCopyBuffer},
        {kGLBufferDispatchIndirect, caps.hasComputeShaders},
        {kGLBufferDrawIndirect, gl.hasDrawIndirect},
    };
    // Absent targets are skipped, since binding to an enum the context does not know raises a GL
    // error.
    for (const Generic& g : generic)
        if (g.present && m_BufferBindings[g.index] == name)
        {
            m_BufferBindings[g.index] = 0;
            glBindBuffer(m_TranslationView->GetBufferTarget(g.index), 0);
        }
    // A buffer may sit in several slots at once, so the scan goes on after a match.
    auto unbindIndexed = [this, name](uint32_t* bindings, int32_t count, GLenum target)
    {
        for (int32_t i = 0; i < count; ++i)
            if (bindings[i] == name)
            {
                bindings[i] = 0;
                glBindBufferBase(target, i, 0);
            }
    };
    unbindIndexed(m_UniformBuffers, kGLMaxUniformBufferBindings, GL_UNIFORM_BUFFER);
    unbindIndexed(m_TransformFeedbackBuffers, kGLMaxTransformFeedbackBindings, GL_TRANSFORM_FEEDBACK_BUFFER);
    unbindIndexed(m_StorageBuffers, kGLMaxStorageBufferBindings, GL_SHADER_STORAGE_BUFFER);
    unbindIndexed(m_AtomicCounterBuffers, kGLMaxAtomicCounterBindings, GL_ATOMIC_COUNTER_BUFFER);
    glDeleteBuffers(1, &name);
    // The caller's variable now holds the marker tested at the top, so a second delete through it
    // does nothing.
    name = kGLUnknownName;
}
