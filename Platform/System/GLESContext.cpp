/*
 * Creates EGL contexts without surfaces and tracks which one is current on each thread. Creation
 * goes through one helper for OpenGL ES and desktop GL, and a context does nothing until
 * MakeCurrent binds it to the calling thread. GetCurrent reads a thread-local pointer that changes
 * only after EGL has accepted the switch.
 */
#include "Platform/System/GLESContext.h"

#include "Platform/System/EGLSurfaceless.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>

namespace sys
{
namespace
{
// Indexed by the API number itself, so slots 2 and 3 are used. Atomic because contexts may be
// created on one thread while another changes a refusal.
std::atomic<bool> g_GLESRefused[4] = {};
thread_local EAGLContext* t_CurrentContext = nullptr;

EGLContext CreateEGLContext(bool desktop, int major, int minor, const EAGLContext* shareWith)
{
    const EGLDisplay display = GetSurfacelessDisplay();
    // eglBindAPI sets the calling thread's API, which decides what kind of context
    // eglCreateContext makes, so it has to run first.
    if (display == EGL_NO_DISPLAY || eglBindAPI(desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API) != EGL_TRUE)
        return EGL_NO_CONTEXT;
    const EGLint renderable = desktop ? EGL_OPENGL_BIT : (major >= 3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT);
    // The surfaceless display has no window configurations: any surface type will do.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, renderable, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (eglChooseConfig(display, configAttributes, &config, 1, &configCount) != EGL_TRUE || configCount < 1)
        return EGL_NO_CONTEXT;
    // The minor version is used for desktop contexts only.
    const EGLint esAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, major, EGL_NONE};
    const EGLint desktopAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           major,   EGL_CONTEXT_MINOR_VERSION, minor, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    const EGLContext share =
        shareWith != nullptr ? static_cast<EGLContext>(shareWith->NativeContext()) : EGL_NO_CONTEXT;
    return eglCreateContext(display, config, share, desktop ? desktopAttributes : esAttributes);
}
} // namespace

std::unique_ptr<EAGLContext> EAGLContext::Create(int api, const EAGLContext* shareWith)
{
    // The range check comes first because api is the array index. A refusal stops new contexts
    // only; existing ones keep working.
    if ((api != 2 && api != 3) || g_GLESRefused[api].load())
        return nullptr;
    const EGLContext context = CreateEGLContext(false, api, 0, shareWith);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    return std::unique_ptr<EAGLContext>(new EAGLContext(api, context));
}

std::unique_ptr<EAGLContext> EAGLContext::CreateDesktopCore(const EAGLContext* shareWith)
{
    // Asks for a 4.5 core profile; the ES refusals are not consulted.
    const EGLContext context = CreateEGLContext(true, 4, 5, shareWith);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    return std::unique_ptr<EAGLContext>(new EAGLContext(kDesktopCoreAPI, context));
}

EAGLContext::~EAGLContext()
{
    // Clears only the destroying thread's pointer, as t_CurrentContext exists per thread. A
    // context current elsewhere has to be cleared there first.
    if (t_CurrentContext == this)
        ClearCurrent();
    eglDestroyContext(GetSurfacelessDisplay(), static_cast<EGLContext>(m_Context));
}

bool EAGLContext::MakeCurrent()
{
    const EGLDisplay display = GetSurfacelessDisplay();
    // On failure the pointer keeps naming the context that was current before.
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(m_Context)) != EGL_TRUE)
        return false;
    t_CurrentContext = this;
    return true;
}

bool EAGLContext::ClearCurrent()
{
    const EGLDisplay display = GetSurfacelessDisplay();
    if (display == EGL_NO_DISPLAY)
        return false;
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) != EGL_TRUE)
        return false;
    t_CurrentContext = nullptr;
    return true;
}

EAGLContext* EAGLContext::GetCurrent()
{
    return t_CurrentContext;
}

void EAGLContext::SetAPIRefused(int api, bool refused)
{
    // Other numbers are ignored, which keeps the index inside the array.
    if (api == 2 || api == 3)
        g_GLESRefused[api] = refused;
}
} // namespace sys
