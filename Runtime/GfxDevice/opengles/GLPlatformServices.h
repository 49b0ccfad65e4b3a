#pragma once

#include <cstdint>

// The platform's GL services, filled by the platform layer at start-up. An
// empty slot falls back as each user documents.
struct GLPlatformServices
{
    // Creates the main context of an ES major version (2 or 3) and makes it
    // current; false when none could be made.
    bool (*createMasterGLContext)(int32_t esMajorVersion) = nullptr;
    void (*clearCurrentGLContext)() = nullptr;
    // The calling thread's context, 0 when none is current.
    uintptr_t (*getCurrentGLContextHandle)() = nullptr;
    // The framebuffer object that stands for the display of the current
    // context, entered as its default framebuffer; 0 for none.
    uint32_t (*getDisplayFramebuffer)() = nullptr;
    // That display's size in pixels; 0 x 0 when the context has none.
    void (*getDisplaySize)(int32_t& width, int32_t& height) = nullptr;
    // Reports the frame and shows the display's pixels.
    void (*presentGLFrame)() = nullptr;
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
