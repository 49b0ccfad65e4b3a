/*
 * Manages framebuffer and renderbuffer objects, and copies pixels between framebuffers with an
 * optional multisample resolve. Binding goes mostly through BindFramebuffer, which keeps
 * m_DrawFramebuffer and m_ReadFramebuffer in step with GL; index 0 is the draw side and index 1
 * the read side. Methods that need a binding for a moment save the cached names first and bind
 * them again at the end. The delete methods write kGLUnknownName into the caller's variable, which
 * makes a repeated delete harmless.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslation.h"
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
    // These cases use plain numbers, so they compile even where the GL headers do not define the
    // names.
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

// GL falls back to framebuffer 0 by itself when a bound framebuffer is deleted, which would leave
// the cached names stale. Binding the fallback first keeps cache and GL equal.
void GLApi::DeleteFramebuffer(uint32_t& name, uint32_t fallback)
{
    if (name == 0 || name == kGLUnknownName)
        return;
    // A framebuffer cannot replace itself: deleting 5 with fallback 5 binds 0 instead.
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

// Binds the framebuffer for the check and puts the previous draw binding back on success and
// failure alike. The attachment list is built only when the check fails and report is set.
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
            // object starts at 0, so an empty attachment, or a query that wrote nothing, adds no
            // line to the report.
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
    // This has to follow the attachment queries above, because they read whatever framebuffer is
    // bound at that moment.
    BindFramebuffer(0, previous);
    return complete;
}

// The single-buffer path reads buffers[0], so the array needs at least one entry there.
void GLApi::DrawBuffers(int32_t count, const uint32_t* buffers)
{
    // Desktop GL takes a single buffer through glDrawBuffer.
    if (IsGLESLevel(GetGLCaps().level) || count > 1 || glDrawBuffer == nullptr)
        glDrawBuffers(count, buffers);
    else
        glDrawBuffer(buffers[0]);
}

// Copies a rectangle from source to destination, scaling and resolving samples as needed. With 4
// samples, 1920x1080 to 960x540 and no hasMultisampleBlitScaled, it first resolves 1920x1080 into
// intermediate and then scales that copy to 960x540. With equal sizes, a single-sampled source or
// that capability, one blit does it and intermediate is not used.
void GLApi::BlitFramebuffer(uint32_t source, int32_t readBufferIndex, uint32_t destination, uint32_t intermediate,
                            int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                            int32_t destinationX, int32_t destinationY, int32_t destinationWidth,
                            int32_t destinationHeight, int32_t blitMaskIndex)
{
    const GraphicsCapsGL& gl = GetGLCaps();
    const uint32_t savedDraw = m_DrawFramebuffer, savedRead = m_ReadFramebuffer;
    // Read before any rebinding, because GL keeps the read buffer selection per framebuffer and
    // the value belongs to savedRead.
    const GLint savedReadBuffer = GetInteger(GL_READ_BUFFER);
    BindFramebuffer(0, source);
    // GL_SAMPLES describes the framebuffer bound for drawing, which is why source is bound to the
    // draw side first.
    const GLint samples = GetInteger(GL_SAMPLES);

    const bool sameSize = sourceWidth == destinationWidth && sourceHeight == destinationHeight;
    // Equal sizes need no filtering, and a plain multisample resolve requires matching rectangles.
    // The scaled resolve filter is an extension enum; the two-step path below ignores this value
    // and names its own filters.
    const GLenum filter = sameSize ? GL_NEAREST : (samples > 1 ? GL_SCALED_RESOLVE_FASTEST_EXT : GL_LINEAR);
    if (gl.rebindFramebuffersBeforeBlit)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, savedRead);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, savedDraw);
    }
    BindFramebuffer(1, source);
    bool readBufferChanged = false;
    // Index 1 leaves the source's current read buffer alone. For other values, source 0 uses index
    // 2 whatever was passed, since the default framebuffer has no colour attachments to name.
    if (readBufferIndex != 1)
    {
        glReadBuffer(GetGLDrawBuffer(source == 0 ? 2 : readBufferIndex));
        readBufferChanged = true;
    }
    const GLbitfield mask = GetGLBlitMask(blitMaskIndex);
    const int32_t sx1 = sourceX + sourceWidth, sy1 = sourceY + sourceHeight;
    const int32_t dx1 = destinationX + destinationWidth, dy1 = destinationY + destinationHeight;
    if (samples <= 1 || sameSize || gl.hasMultisampleBlitScaled)
    {
        BindFramebuffer(0, destination);
        glBlitFramebuffer(sourceX, sourceY, sx1, sy1, destinationX, destinationY, dx1, dy1, mask, filter);
    }
    else
    {
        // Resolve at the source size first, then scale the resolved copy.
        BindFramebuffer(0, intermediate);
        // The resolved pixels keep their source coordinates, so intermediate must reach at least
        // sx1 by sy1, not just the rectangle's size.
        glBlitFramebuffer(sourceX, sourceY, sx1, sy1, sourceX, sourceY, sx1, sy1, mask, GL_NEAREST);
        BindFramebuffer(1, intermediate);
        BindFramebuffer(0, destination);
        glBlitFramebuffer(sourceX, sourceY, sx1, sy1, destinationX, destinationY, dx1, dy1, mask, GL_LINEAR);
    }
    // savedRead must be bound before glReadBuffer, or the saved selection would be applied to
    // another framebuffer.
    BindFramebuffer(1, savedRead);
    if (readBufferChanged)
        glReadBuffer(static_cast<GLenum>(savedReadBuffer));
    BindFramebuffer(0, savedDraw);
}

// Width and height are the same on both sides, so the blit takes the direct path and the 0 passed
// as intermediate is not used. Without blit support nothing is copied.
void GLApi::CopyFramebuffer(uint32_t source, int32_t readBufferIndex, uint32_t destination, int32_t width,
                            int32_t height, int32_t blitMaskIndex)
{
    if (!GetGLCaps().hasFramebufferBlit)
        return;
    BlitFramebuffer(source, readBufferIndex, destination, 0, 0, 0, width, height, 0, 0, width, height, blitMaskIndex);
}

// Describes the framebuffer bound at the time of the call. Slots 0 to 4 hold red, green, blue,
// alpha and depth bits, 5 stencil bits, 6 and 7 samples and sample buffers, 8 and 9 the coverage
// counts. Slots whose capability is missing stay 0.
void GLApi::GetFramebufferInfo(int32_t info[10])
{
    for (int i = 0; i < 10; ++i)
        info[i] = 0;
    const uint32_t bits[5] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS};
    for (int i = 0; i < 5; ++i)
        info[i] = GetInteger(bits[i]);
    if (GetGraphicsCaps().hasStencil)
        info[5] = GetInteger(GL_STENCIL_BITS);
    if (GetGraphicsCaps().hasMultisampledRenderTextures)
    {
        info[6] = GetInteger(GL_SAMPLES);
        info[7] = GetInteger(GL_SAMPLE_BUFFERS);
    }
    if (GetGLCaps().hasCoverageSample)
    {
        info[8] = GetInteger(GL_COVERAGE_SAMPLES_NV);
        info[9] = GetInteger(GL_COVERAGE_BUFFERS_NV);
    }
}

// Storage becomes single-sampled when samples is 1 or less, or when multisampling or its entry
// point is missing, so the sample count obtained can be lower than the one requested.
uint32_t GLApi::CreateRenderbuffer(int32_t samples, GLFormat format, int32_t width, int32_t height)
{
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    const GLenum internalFormat = m_TranslationView->GetGLFormatDesc(format).internalFormat;
    if (samples > 1 && GetGraphicsCaps().hasMultisampledRenderTextures && glRenderbufferStorageMultisample != nullptr)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

void GLApi::DeleteRenderbuffer(uint32_t& name)
{
    if (name == 0 || name == kGLUnknownName)
        return;
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    const GLuint glName = name;
    glDeleteRenderbuffers(1, &glName);
    name = kGLUnknownName;
}
