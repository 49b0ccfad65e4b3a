#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <string>

namespace
{
const char* FramebufferStatusName(GLenum status)
{
    switch (status)
    {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "INCOMPLETE_MISSING_ATTACHMENT";
#ifdef GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS:
        return "INCOMPLETE_DIMENSIONS";
#endif
    case 0x8CDA: // GL_FRAMEBUFFER_INCOMPLETE_FORMATS
        return "INCOMPLETE_FORMATS";
    case 0x8CDB: // GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER
        return "INCOMPLETE_DRAW_BUFFER";
    case 0x8CDC: // GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER
        return "INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
        return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    default:
        return "unknown error";
    }
}

const char* AttachmentTypeName(GLint type)
{
    if (type == GL_RENDERBUFFER)
        return "GL_RENDERBUFFER";
    if (type == GL_TEXTURE)
        return "GL_TEXTURE";
    return "GL_NONE";
}
} // namespace

uint32_t GLApi::CreateFramebuffer()
{
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    return name;
}

void GLApi::DeleteFramebuffer(uint32_t& name, uint32_t fallback)
{
    if (name == 0 || name == kGLUnknownName)
        return;
    if (fallback == name)
        fallback = 0;
    if (m_DrawFramebuffer == name)
        BindFramebuffer(0, fallback);
    if (m_ReadFramebuffer == name)
        BindFramebuffer(1, fallback);
    const GLuint glName = name;
    glDeleteFramebuffers(1, &glName);
    name = kGLUnknownName;
}

bool GLApi::CheckFramebufferStatus(uint32_t name, bool report)
{
    const uint32_t previous = m_DrawFramebuffer;
    BindFramebuffer(0, name);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    const bool complete = status == GL_FRAMEBUFFER_COMPLETE;
    if (!complete && report)
    {
        std::string text =
            std::string("Framebuffer fail: ") + FramebufferStatusName(status) + "\nDetailed description:\n";
        auto describe = [this, &text](GLenum attachment, const std::string& label)
        {
            GLint object = 0, type = GL_NONE;
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                                  &object);
            if (object == 0)
                return;
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                                  &type);
            text += label + " Type:" + AttachmentTypeName(type) + " Value:" + std::to_string(object) + "\n";
        };
        for (int32_t i = 0; i < GetGraphicsCaps().maxRenderTargets; ++i)
            describe(GL_COLOR_ATTACHMENT0 + i, "GL_COLOR_ATTACHMENT" + std::to_string(i));
        describe(GL_DEPTH_ATTACHMENT, "GL_DEPTH_ATTACHMENT");
        describe(GL_STENCIL_ATTACHMENT, "GL_STENCIL_ATTACHMENT");
        LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError);
    }
    BindFramebuffer(0, previous);
    return complete;
}

void GLApi::DrawBuffers(int32_t count, const uint32_t* buffers)
{
    // Desktop GL takes a single buffer through glDrawBuffer.
    if (IsGLESLevel(GetGLCaps().level) || count > 1 || glDrawBuffer == nullptr)
        glDrawBuffers(count, buffers);
    else
        glDrawBuffer(buffers[0]);
}
