#pragma once

// The default GL binding's main context for Mesa tests: software rendering,
// no shader cache, a display framebuffer of the asked size.

#include "Runtime/GfxDevice/opengles/GLDefaultPlatformBinding.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"

#include <cstdlib>

inline bool MakeDisplayContextCurrent(int32_t width, int32_t height,
                                      void (*reportFramePresent)(const GfxDeviceStats&) = nullptr)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    DefaultGLBindingOptions options;
    options.width = width;
    options.height = height;
    options.reportFramePresent = reportFramePresent;
    InstallDefaultGLPlatformBinding(options);
    return GetGLPlatformServices().createMasterGLContext(3);
}
