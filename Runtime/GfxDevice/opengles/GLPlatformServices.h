#pragma once

#include <cstdint>

// The platform's GL services, filled by the platform layer at start-up. An
// empty slot falls back as each user documents.
struct GLPlatformServices
{
    // The rendering API value the player selected (2-5 ask for GL levels 1-4).
    int32_t (*getSelectedRenderingAPI)() = nullptr;
    // The device generation; above 17 is the second hardware tier.
    int32_t (*getIOSDeviceGeneration)() = nullptr;
    void (*makeMainGLContextCurrent)() = nullptr;
    void (*releasePlatformBlitProgram)() = nullptr;
};

GLPlatformServices& GetGLPlatformServices();

// The GL level a device of a renderer kind runs at: 8 (ES 2) level 1, 17
// (core) level 13, 11 (ES 3) the selected API value minus one for values
// 2-5 and level 4 otherwise; 0 for any other kind.
int32_t GetGLLevelForRenderer(int32_t rendererKind);

// The level's display name, " <OpenGL ES 3.0>" and the like; with
// "force-clamped" the ES and core names say " (no extensions)".
const char* GetGLLevelName(int32_t level);
