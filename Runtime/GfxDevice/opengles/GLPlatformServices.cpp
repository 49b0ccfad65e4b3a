/*
 * Holds the one table of platform callbacks and turns renderer kinds into GL levels and levels
 * into display names. The level lookup reads the table on each call, so the platform layer has to
 * fill in the selected-API slot before a level is asked for.
 */
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"

#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

GLPlatformServices& GetGLPlatformServices()
{
    // Built on first use, so it is ready even for callers that run during static initialisation.
    // All callers share this object, and no lock guards its slots.
    static GLPlatformServices services;
    return services;
}

int32_t GetGLLevelForRenderer(int32_t rendererKind)
{
    switch (rendererKind)
    {
    case 8:
        return kGLLevelES20;
    case 17:
        return kGLLevelGL45;
    case 11:
    {
        const GLPlatformServices& services = GetGLPlatformServices();
        const int32_t api = services.getSelectedRenderingAPI != nullptr ? services.getSelectedRenderingAPI() : 0;
        // API 3 gives level 2, ES 3.0. An empty slot leaves api at 0, which is outside 2-5 and so
        // ends at the AEP level.
        return api >= 2 && api <= 5 ? api - 1 : kGLLevelES31AEP;
    }
    default:
        return kGLLevelNone;
    }
}

const char* GetGLLevelName(int32_t level)
{
    // Indexed by level, so the order has to match the level values in both tables. Entries 0 and 5
    // read the same in both.
    static const char* const kNames[14] = {" <OpenGL>",        " <OpenGL ES 2.0>",     " <OpenGL ES 3.0>",
                                           " <OpenGL ES 3.1>", " <OpenGL ES 3.1 AEP>", " <OpenGL 2.1 (deprecated)>",
                                           " <OpenGL 3.2>",    " <OpenGL 3.3>",        " <OpenGL 4.0>",
                                           " <OpenGL 4.1>",    " <OpenGL 4.2>",        " <OpenGL 4.3>",
                                           " <OpenGL 4.4>",    " <OpenGL 4.5>"};
    static const char* const kClampedNames[14] = {" <OpenGL>",
                                                  " <OpenGL ES 2.0 (no extensions)>",
                                                  " <OpenGL ES 3.0 (no extensions)>",
                                                  " <OpenGL ES 3.1 (no extensions)>",
                                                  " <OpenGL ES 3.1 AEP (no extensions)>",
                                                  " <OpenGL 2.1 (deprecated)>",
                                                  " <OpenGL 3.2 (no extensions)>",
                                                  " <OpenGL 3.3 (no extensions)>",
                                                  " <OpenGL 4.0 (no extensions)>",
                                                  " <OpenGL 4.1 (no extensions)>",
                                                  " <OpenGL 4.2 (no extensions)>",
                                                  " <OpenGL 4.3 (no extensions)>",
                                                  " <OpenGL 4.4 (no extensions)>",
                                                  " <OpenGL 4.5 (no extensions)>"};
    // Keeps the index inside both tables: level 14 or -1 yields the plain " <OpenGL>".
    if (level < 0 || level > 13)
        level = 0;
    return HasCommandLineArgument("force-clamped") ? kClampedNames[level] : kNames[level];
}
