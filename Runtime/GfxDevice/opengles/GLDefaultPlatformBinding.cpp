/*
 * Supplies a ready-made set of GL platform services built on one master EAGL context and an
 * offscreen display framebuffer. Installing stores the options and fills the service slots; no
 * context is made until one of those services asks for it. Creating the context also builds the
 * framebuffer, whose colour buffer takes its storage from a layer, and presenting hands that
 * buffer back to the same layer. All the functions share one binding object, and the display is
 * visible only while the master context is current.
 */
#include "Runtime/GfxDevice/opengles/GLDefaultPlatformBinding.h"

#include "Platform/System/Device.h"
#include "Platform/System/EAGLLayer.h"
#include "Platform/System/GLESContext.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <memory>

namespace
{
struct DefaultBinding
{
    DefaultGLBindingOptions options;
    // Owned here; the other functions only compare it or make it current.
    std::unique_ptr<sys::EAGLContext> master;
    // The binding's own entry points: the device's GLApi caches bindings, so
    // whatever this changes it puts back.
    GLApi gl;
    // Set once the entry points are loaded, so rebuilding the display does not load them again.
    bool glLoaded = false;
    // Zero means there is no usable display, which the size query and present both rely on.
    uint32_t framebuffer = 0;
    uint32_t colorBuffer = 0;
    uint32_t depthBuffer = 0;
    // The size the display was last built for, compared with the newly resolved size when the
    // context is asked for again.
    int32_t width = 0;
    int32_t height = 0;
    sys::EAGLLayer layer;
};

// Never destroyed: the context must outlive every static that may still use it.
DefaultBinding& Binding()
{
    static DefaultBinding* binding = new DefaultBinding;
    return *binding;
}

// The names belong to the master context, so it must be current here. Zeroing them afterwards
// makes a second call do nothing.
void DeleteDisplayFramebuffer(DefaultBinding& binding)
{
    GLApi& gl = binding.gl;
    if (binding.framebuffer != 0)
        gl.glDeleteFramebuffers(1, &binding.framebuffer);
    if (binding.colorBuffer != 0)
        gl.glDeleteRenderbuffers(1, &binding.colorBuffer);
    if (binding.depthBuffer != 0)
        gl.glDeleteRenderbuffers(1, &binding.depthBuffer);
    binding.framebuffer = binding.colorBuffer = binding.depthBuffer = 0;
}

// Leaves the new renderbuffer bound; the caller has to unbind it.
uint32_t MakeRenderbuffer(GLApi& gl, uint32_t internalFormat, int32_t width, int32_t height)
{
    GLuint name = 0;
    gl.glGenRenderbuffers(1, &name);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, name);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    return name;
}

// The size the installed options ask for, or the screen's.
void ResolveDisplaySize(const DefaultBinding& binding, int32_t& width, int32_t& height)
{
    const sys::DeviceSettings& device = sys::Device::Current().Settings();
    // Each dimension falls back by itself: options of 0 x 720 on a 1136 x 640 screen give 1136 x
    // 720.
    width = binding.options.width > 0 ? binding.options.width : device.screenWidth;
    height = binding.options.height > 0 ? binding.options.height : device.screenHeight;
}

// Made on the main context while it is current, before any device state
// exists, so the bindings it leaves need no restoring.
void MakeDisplayFramebuffer(DefaultBinding& binding)
{
    GLApi& gl = binding.gl;
    if (!binding.glLoaded)
    {
        LoadGLFunctionTable(gl, kGLLevelES30);
        binding.glLoaded = true;
    }
    ResolveDisplaySize(binding, binding.width, binding.height);
    // The colour storage comes from the display's layer, at one pixel a point.
    gl.glGenRenderbuffers(1, &binding.colorBuffer);
    // The layer is passed no buffer name, so the colour buffer must be bound and the layer's
    // bounds set before its storage is requested.
    gl.glBindRenderbuffer(GL_RENDERBUFFER, binding.colorBuffer);
    binding.layer.boundsWidth = binding.width;
    binding.layer.boundsHeight = binding.height;
    binding.layer.contentsScale = 1.0;
    binding.layer.RenderbufferStorage(true);
    binding.depthBuffer = MakeRenderbuffer(gl, GL_DEPTH24_STENCIL8, binding.width, binding.height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glGenFramebuffers(1, &binding.framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, binding.framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, binding.colorBuffer);
    // One packed buffer serves both the depth and the stencil attachment.
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, binding.depthBuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, binding.depthBuffer);
    // The check looks at the bound framebuffer, so the status is read before unbinding.
    const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        ConsoleErrorPrintf("The display framebuffer of %d x %d could not be made (status 0x%x)\n", binding.width,
                           binding.height, status);
        // Deleting resets the names to zero, so the display then reports no framebuffer and a size
        // of 0 x 0, while the context stays usable.
        DeleteDisplayFramebuffer(binding);
    }
}

// Reuses the master when its version matches and otherwise replaces it. The result speaks only for
// the context: true is returned even if the display framebuffer could not be completed.
bool CreateMasterGLContext(int32_t esMajorVersion)
{
    DefaultBinding& binding = Binding();
    if (binding.master != nullptr && binding.master->API() == esMajorVersion)
    {
        if (!binding.master->MakeCurrent())
            return false;
        // Installed again with another size: the display follows it.
        int32_t width = 0;
        int32_t height = 0;
        ResolveDisplaySize(binding, width, height);
        if (width != binding.width || height != binding.height)
        {
            DeleteDisplayFramebuffer(binding);
            MakeDisplayFramebuffer(binding);
        }
        return true;
    }
    if (binding.master != nullptr)
    {
        // Another version was asked for: its objects go with the old context.
        binding.master->MakeCurrent();
        DeleteDisplayFramebuffer(binding);
        binding.master.reset();
    }
    binding.master = sys::EAGLContext::Create(esMajorVersion);
    if (binding.master == nullptr || !binding.master->MakeCurrent())
    {
        // Dropping a context that cannot be made current lets the next request start afresh.
        binding.master.reset();
        return false;
    }
    MakeDisplayFramebuffer(binding);
    return true;
}

// Creates the context with version 3 on first use; a failure is not reported to the caller.
void MakeMainGLContextCurrent()
{
    DefaultBinding& binding = Binding();
    if (binding.master == nullptr)
        CreateMasterGLContext(3);
    else
        binding.master->MakeCurrent();
}

uintptr_t GetCurrentGLContextHandle()
{
    const sys::EAGLContext* context = sys::EAGLContext::GetCurrent();
    return context != nullptr ? reinterpret_cast<uintptr_t>(context->NativeContext()) : 0;
}

// Framebuffer objects are not shared between contexts, so the name is given out only while the
// master is current.
uint32_t GetDisplayFramebuffer()
{
    const DefaultBinding& binding = Binding();
    const sys::EAGLContext* current = sys::EAGLContext::GetCurrent();
    return current != nullptr && current == binding.master.get() ? binding.framebuffer : 0;
}

// Shows the display's colour renderbuffer through its layer, leaving the
// renderbuffer binding as it was.
void ShowDisplay(DefaultBinding& binding)
{
    // Presenting needs the master context current, because the colour buffer is bound through it.
    if (binding.framebuffer == 0 || GetDisplayFramebuffer() != binding.framebuffer)
        return;
    GLApi& gl = binding.gl;
    GLint renderbuffer = 0;
    gl.glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, binding.colorBuffer);
    binding.layer.PresentRenderbuffer();
    gl.glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
}

void PresentGLFrame()
{
    // The callback runs before the display is shown, and runs even when there is no display to
    // show.
    DefaultBinding& binding = Binding();
    if (binding.options.reportFramePresent != nullptr)
    {
        const GfxDevice* device = GetUncheckedRealGfxDevice();
        static const GfxDeviceStats kNoStats;
        binding.options.reportFramePresent(device != nullptr ? device->GetFrameStats() : kNoStats);
    }
    ShowDisplay(binding);
}
} // namespace

void InstallDefaultGLPlatformBinding(const DefaultGLBindingOptions& options)
{
    // A changed size takes effect the next time the master context is requested, not here.
    Binding().options = options;
    GLPlatformServices& services = GetGLPlatformServices();
    services.createMasterGLContext = &CreateMasterGLContext;
    services.makeMainGLContextCurrent = &MakeMainGLContextCurrent;
    services.clearCurrentGLContext = [] { sys::EAGLContext::ClearCurrent(); };
    services.getCurrentGLContextHandle = &GetCurrentGLContextHandle;
    services.getDisplayFramebuffer = &GetDisplayFramebuffer;
    services.getDisplaySize = [](int32_t& width, int32_t& height)
    {
        // Reports 0 x 0 unless the display can be reached from the current context.
        const bool shown = GetDisplayFramebuffer() != 0;
        width = shown ? Binding().width : 0;
        height = shown ? Binding().height : 0;
    };
    services.presentGLFrame = &PresentGLFrame;
    if (services.getIOSDeviceGeneration == nullptr)
        services.getIOSDeviceGeneration = [] { return static_cast<int32_t>(17); };
    GetGfxDeviceCreationSlots().createGLESDevice = &CreateGfxDeviceGLES;
}
