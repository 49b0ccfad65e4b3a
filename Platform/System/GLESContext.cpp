#include "Platform/System/GLESContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>
#include <mutex>

namespace sys
{
namespace
{
std::atomic<bool> g_GLESRefused[4] = {};

// The surfaceless display, initialized once for the process; null when EGL
// has none.
EGLDisplay GLESDisplay()
{
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       EGLDisplay candidate =
                           eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
                       if (candidate != EGL_NO_DISPLAY && eglInitialize(candidate, nullptr, nullptr) == EGL_TRUE)
                           display = candidate;
                   });
    return display;
}
} // namespace

std::unique_ptr<EAGLContext> EAGLContext::Create(int api)
{
    if ((api != 2 && api != 3) || g_GLESRefused[api].load())
        return nullptr;
    const EGLDisplay display = GLESDisplay();
    if (display == EGL_NO_DISPLAY || eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
        return nullptr;
    // The surfaceless display has no window configurations: any surface type will do.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, api == 3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT,
                                       EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (eglChooseConfig(display, configAttributes, &config, 1, &configCount) != EGL_TRUE || configCount < 1)
        return nullptr;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, api, EGL_NONE};
    const EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    return std::unique_ptr<EAGLContext>(new EAGLContext(api, context));
}

EAGLContext::~EAGLContext()
{
    eglDestroyContext(GLESDisplay(), static_cast<EGLContext>(m_Context));
}

void EAGLContext::SetAPIRefused(int api, bool refused)
{
    if (api == 2 || api == 3)
        g_GLESRefused[api] = refused;
}
} // namespace sys
