/*
 * Sets up the process-wide EGL display and resolves GL functions by name. Both do their setup
 * once, under a once_flag, and keep the outcome for the life of the process, so a display that
 * failed to initialise is not tried again.
 */
#include "Platform/System/EGLSurfaceless.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstring>
#include <mutex>

namespace sys
{
void* GetSurfacelessDisplay()
{
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       EGLDisplay candidate =
                           eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
                       // The display is published only after eglInitialize succeeds, so callers
                       // get an initialised one or null.
                       if (candidate != EGL_NO_DISPLAY && eglInitialize(candidate, nullptr, nullptr) == EGL_TRUE)
                           display = candidate;
                   });
    return display;
}

bool HasGLVendorSuffix(const char* name)
{
    static const char* const kSuffixes[] = {"EXT", "OES", "KHR", "NV", "ARB", "APPLE", "IMG", "ANGLE"};
    const size_t length = std::strlen(name);
    for (const char* suffix : kSuffixes)
    {
        const size_t n = std::strlen(suffix);
        // The length test keeps a bare suffix from counting as a suffixed name. For
        // "glMapBufferOES", 14 characters long, the comparison starts at index 11.
        if (length > n && std::strcmp(name + length - n, suffix) == 0)
            return true;
    }
    return false;
}

void* LookUpGLEntryPoint(const char* name)
{
    static void* process = nullptr;
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       // Nothing else in the process may link the GL libraries, so
                       // they are opened here, globally, and never closed: their
                       // symbols then answer lookups in the process's own scope.
                       dlopen("libGLESv2.so.2", RTLD_LAZY | RTLD_GLOBAL);
                       // Opened second, so a name that both libraries export resolves to the GLES
                       // one.
                       dlopen("libOpenGL.so.0", RTLD_LAZY | RTLD_GLOBAL);
                       process = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL);
                   });
    // Checked after the setup, so even a null name opens the libraries.
    if (name == nullptr)
        return nullptr;
    if (HasGLVendorSuffix(name))
        return reinterpret_cast<void*>(eglGetProcAddress(name));
    return process != nullptr ? dlsym(process, name) : nullptr;
}
} // namespace sys
