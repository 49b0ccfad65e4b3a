/*
 * Holds one process-wide pointer for each of six engine modules and hands it out through plain get
 * and set functions. A setter overwrites its slot without looking at the old value, so a second
 * registration replaces the first and passing null clears it. The slots take no lock and no
 * ownership, so a registered object must outlive its registration.
 */
#include "Runtime/Core/Modules/ModuleInterfaces.h"

namespace
{
// Constant-initialized, so a module may register from a static initializer of
// any translation unit.
constinit IAnimation* g_Animation = nullptr;
constinit IEnlighten* g_Enlighten = nullptr;
constinit IIMGUI* g_IMGUI = nullptr;
constinit IPhysics2D* g_Physics2D = nullptr;
constinit IPhysics* g_Physics = nullptr;
constinit TextRendering::ITextRendering* g_TextRendering = nullptr;
} // namespace

IAnimation* GetIAnimation()
{
    return g_Animation;
}
void SetIAnimation(IAnimation* animation)
{
    g_Animation = animation;
}

IEnlighten* GetIEnlighten()
{
    return g_Enlighten;
}
void SetIEnlighten(IEnlighten* enlighten)
{
    g_Enlighten = enlighten;
}

IIMGUI* GetIIMGUI()
{
    return g_IMGUI;
}
void SetIIMGUI(IIMGUI* imgui)
{
    g_IMGUI = imgui;
}

IPhysics2D* GetIPhysics2D()
{
    return g_Physics2D;
}
void SetIPhysics2D(IPhysics2D* physics2D)
{
    g_Physics2D = physics2D;
}

IPhysics* GetIPhysics()
{
    return g_Physics;
}
void SetIPhysics(IPhysics* physics)
{
    g_Physics = physics;
}

TextRendering::ITextRendering* GetITextRendering()
{
    return g_TextRendering;
}
void SetITextRendering(TextRendering::ITextRendering* textRendering)
{
    g_TextRendering = textRendering;
}
