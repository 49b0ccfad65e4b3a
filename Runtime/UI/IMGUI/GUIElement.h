#pragma once

// Flat screen-space elements placed by their transform in viewport
// coordinates, drawn by the GUI layer of a camera after it renders and hit
// by screen points. An element enters the registry at the render after it
// became active and enabled, and leaves at the render after it stopped.

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"

class GUIElement : public Behaviour
{
    KAVEL_DECLARE_OBJECT_CLASS(GUIElement, Behaviour, 133)

public:
    GUIElement(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Draws the element for a camera with that pixel rectangle.
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    // The element's rectangle in screen pixels, y up.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // Left and bottom edges inside, right and top edges outside.
    bool HitTest(const Vector2f& screenPoint, const Rectf& cameraRect);

protected:
    void RegisterWithManager() override;
    void UnregisterFromManager() override;
};
