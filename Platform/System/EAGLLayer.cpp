/*
 * Gives a layer's renderbuffer its storage and turns its content into a presented frame by reading
 * it back from GL. RenderbufferStorage has to succeed first, because the size it records is the
 * size PresentRenderbuffer reads; a detach or a failed allocation resets that size to 0, which
 * stops presenting. Both work on the renderbuffer bound in the calling thread's current context
 * and reach GL through one table of entry points, resolved on first use.
 */
#include "Platform/System/EAGLLayer.h"

#include "Platform/System/EGLSurfaceless.h"
#include "Platform/System/GLESContext.h"
#include "Platform/System/PresentedFrames.h"
#include "Platform/System/SystemLog.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace sys
{
namespace
{
// The few GL names this needs, without the GL headers of the engine.
constexpr uint32_t kRenderbuffer = 0x8D41;
constexpr uint32_t kRGBA8 = 0x8058;
constexpr uint32_t kFramebuffer = 0x8D40;
constexpr uint32_t kReadFramebuffer = 0x8CA8;
// From version 3 on this query gives the draw framebuffer alone; the read framebuffer has its own
// query below.
constexpr uint32_t kFramebufferBinding = 0x8CA6;
constexpr uint32_t kReadFramebufferBinding = 0x8CAA;
constexpr uint32_t kRenderbufferBinding = 0x8CA7;
constexpr uint32_t kPixelPackBuffer = 0x88EB;
constexpr uint32_t kPixelPackBufferBinding = 0x88ED;
constexpr uint32_t kPackAlignment = 0x0D05;
constexpr uint32_t kColorAttachment0 = 0x8CE0;
constexpr uint32_t kFramebufferComplete = 0x8CD5;
constexpr uint32_t kRGBA = 0x1908;
constexpr uint32_t kUnsignedByte = 0x1401;
constexpr uint32_t kRenderbufferWidth = 0x8D42;
constexpr uint32_t kRenderbufferHeight = 0x8D43;

// LoadGLEntryPoint casts each address to the field's type, so a signature here has to match GL's
// own: a wrong one would still compile and only break at the call.
struct LayerGL
{
    void (*renderbufferStorage)(uint32_t, uint32_t, int32_t, int32_t);
    void (*getIntegerv)(uint32_t, int32_t*);
    void (*getRenderbufferParameteriv)(uint32_t, uint32_t, int32_t*);
    void (*genFramebuffers)(int32_t, uint32_t*);
    void (*deleteFramebuffers)(int32_t, const uint32_t*);
    void (*bindFramebuffer)(uint32_t, uint32_t);
    void (*bindBuffer)(uint32_t, uint32_t);
    void (*framebufferRenderbuffer)(uint32_t, uint32_t, uint32_t, uint32_t);
    uint32_t (*checkFramebufferStatus)(uint32_t);
    void (*pixelStorei)(uint32_t, int32_t);
    void (*readPixels)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*);
    bool complete = false;
};

const LayerGL& GL()
{
    // Filled once per process, on the first call. A failed lookup is not tried again: complete
    // then stays false and both layer methods return false from then on.
    static const LayerGL gl = []
    {
        LayerGL table{};
        bool complete = true;
        LoadGLEntryPoint(table.renderbufferStorage, "glRenderbufferStorage", complete);
        LoadGLEntryPoint(table.getIntegerv, "glGetIntegerv", complete);
        LoadGLEntryPoint(table.getRenderbufferParameteriv, "glGetRenderbufferParameteriv", complete);
        LoadGLEntryPoint(table.genFramebuffers, "glGenFramebuffers", complete);
        LoadGLEntryPoint(table.deleteFramebuffers, "glDeleteFramebuffers", complete);
        LoadGLEntryPoint(table.bindFramebuffer, "glBindFramebuffer", complete);
        LoadGLEntryPoint(table.bindBuffer, "glBindBuffer", complete);
        LoadGLEntryPoint(table.framebufferRenderbuffer, "glFramebufferRenderbuffer", complete);
        LoadGLEntryPoint(table.checkFramebufferStatus, "glCheckFramebufferStatus", complete);
        LoadGLEntryPoint(table.pixelStorei, "glPixelStorei", complete);
        LoadGLEntryPoint(table.readPixels, "glReadPixels", complete);
        table.complete = complete;
        return table;
    }();
    return gl;
}

// Halves round away from zero: 187.5 points at scale 3 are 562.5, so 563 pixels. Zero or negative
// sizes give 1, since a drawable needs at least one pixel each way. An infinite scale counts as 1
// too.
int32_t PixelSize(double points, double scale)
{
    // A scale that is not a number counts as 1.
    const double pixels = std::round(points * (std::isfinite(scale) ? scale : 1.0));
    return pixels >= 1.0 ? static_cast<int32_t>(pixels) : 1;
}
} // namespace

bool EAGLLayer::RenderbufferStorage(bool attach)
{
    const LayerGL& gl = GL();
    // GL calls without a current context are undefined, so this comes before the first of them.
    // This return and the next leave the recorded drawable size as it was.
    if (EAGLContext::GetCurrent() == nullptr || !gl.complete)
        return false;
    int32_t bound = 0;
    gl.getIntegerv(kRenderbufferBinding, &bound);
    if (bound == 0)
        return false;
    if (!attach)
    {
        // The drawable's memory goes; the renderbuffer keeps a pixel.
        gl.renderbufferStorage(kRenderbuffer, kRGBA8, 1, 1);
        m_DrawableWidth = m_DrawableHeight = 0;
        return true;
    }
    const int32_t width = PixelSize(boundsWidth, contentsScale);
    const int32_t height = PixelSize(boundsHeight, contentsScale);
    gl.renderbufferStorage(kRenderbuffer, kRGBA8, width, height);
    int32_t madeWidth = 0;
    int32_t madeHeight = 0;
    // The size is read back instead of asking glGetError: a refused request shows as a different
    // size, and a pending GL error stays there for whoever checks it next.
    gl.getRenderbufferParameteriv(kRenderbuffer, kRenderbufferWidth, &madeWidth);
    gl.getRenderbufferParameteriv(kRenderbuffer, kRenderbufferHeight, &madeHeight);
    if (madeWidth != width || madeHeight != height)
    {
        SystemLog("The layer's drawable of %d x %d could not be made\n", width, height);
        // With the size at 0, PresentRenderbuffer refuses until a later call succeeds.
        m_DrawableWidth = m_DrawableHeight = 0;
        return false;
    }
    m_DrawableWidth = width;
    m_DrawableHeight = height;
    return true;
}

bool EAGLLayer::PresentRenderbuffer()
{
    const LayerGL& gl = GL();
    if (EAGLContext::GetCurrent() == nullptr || !gl.complete || m_DrawableWidth <= 0 || m_DrawableHeight <= 0)
        return false;
    int32_t renderbuffer = 0;
    gl.getIntegerv(kRenderbufferBinding, &renderbuffer);
    if (renderbuffer == 0)
        return false;
    // Reading a frame back costs a whole frame's copies and waits for the
    // rasteriser: only for a frame that is kept or written.
    if (!PresentedFramePixelsWanted())
    {
        // The present still counts as done, though no pixel was read; true here does not mean that
        // the renderbuffer was readable.
        CountUnreadPresent();
        return true;
    }
    // The separate read framebuffer and the pixel-pack buffer came with ES 3. Querying them in an
    // ES 2 context would raise a GL error.
    const bool es3 = EAGLContext::GetCurrent()->API() >= 3;
    int32_t drawFramebuffer = 0;
    int32_t readFramebuffer = 0;
    int32_t packBuffer = 0;
    int32_t packAlignment = 4;
    gl.getIntegerv(kFramebufferBinding, &drawFramebuffer);
    gl.getIntegerv(kPackAlignment, &packAlignment);
    if (es3)
    {
        gl.getIntegerv(kReadFramebufferBinding, &readFramebuffer);
        gl.getIntegerv(kPixelPackBufferBinding, &packBuffer);
        // While a pack buffer is bound, glReadPixels takes its last argument as an offset into
        // that buffer, not as a memory address.
        gl.bindBuffer(kPixelPackBuffer, 0);
    }
    uint32_t scratch = 0;
    gl.genFramebuffers(1, &scratch);
    gl.bindFramebuffer(kFramebuffer, scratch);
    gl.framebufferRenderbuffer(kFramebuffer, kColorAttachment0, kRenderbuffer, static_cast<uint32_t>(renderbuffer));
    bool shown = false;
    if (gl.checkFramebufferStatus(kFramebuffer) == kFramebufferComplete)
    {
        // Four-byte pixels make every row a multiple of 4, so this alignment adds no padding and
        // rowBytes holds. With 8, a row 3 pixels wide would take 16 bytes instead of 12.
        gl.pixelStorei(kPackAlignment, 4);
        const size_t rowBytes = static_cast<size_t>(m_DrawableWidth) * 4;
        const size_t size = rowBytes * static_cast<size_t>(m_DrawableHeight);
        // One allocation holds both copies: the rows as GL returns them, then the same rows
        // flipped. At 320 x 480 a row is 1280 bytes, a copy 614400 and the vector 1228800.
        std::vector<uint8_t> pixels(size * 2);
        uint8_t* bottomUp = pixels.data();
        uint8_t* topDown = bottomUp + size;
        gl.readPixels(0, 0, m_DrawableWidth, m_DrawableHeight, kRGBA, kUnsignedByte, bottomUp);
        // GL's first row is the bottom one. With a height of 3, rows 0, 1 and 2 are taken from
        // rows 2, 1 and 0.
        for (int32_t row = 0; row < m_DrawableHeight; ++row)
            std::memcpy(topDown + rowBytes * row, bottomUp + rowBytes * (m_DrawableHeight - 1 - row), rowBytes);
        shown = PresentFrame(m_DrawableWidth, m_DrawableHeight, topDown, rowBytes);
        gl.pixelStorei(kPackAlignment, packAlignment);
    }
    // Reached for an incomplete framebuffer as well, so the scratch object is deleted and the
    // bindings come back even when nothing was shown.
    gl.bindFramebuffer(kFramebuffer, 0);
    gl.deleteFramebuffers(1, &scratch);
    // From ES 3 on this target sets the draw and the read binding together, so the read
    // framebuffer has to be restored after this call, not before it.
    gl.bindFramebuffer(kFramebuffer, static_cast<uint32_t>(drawFramebuffer));
    if (es3)
    {
        gl.bindFramebuffer(kReadFramebuffer, static_cast<uint32_t>(readFramebuffer));
        gl.bindBuffer(kPixelPackBuffer, static_cast<uint32_t>(packBuffer));
    }
    return shown;
}
} // namespace sys
