#pragma once

// Tests that size camera-relative render textures without a camera: the
// pool's camera hook answers one fixed rectangle.

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

inline void SetFixedCameraRect(const Rectf& rect, bool backBuffer)
{
    static Rectf s_Rect;
    static bool s_BackBuffer;
    s_Rect = rect;
    s_BackBuffer = backBuffer;
    RenderTextureCameraHooks hooks;
    hooks.getCurrentCameraRect = [](Rectf& out, bool& applies)
    {
        out = s_Rect;
        applies = s_BackBuffer;
        return true;
    };
    SetRenderTextureCameraHooks(&hooks);
}
