/*
 * Turns an element's activation and deactivation into queued registry changes keyed by instance
 * id, and tests a screen point against the rectangle that the concrete element reports.
 */
#include "Runtime/UI/IMGUI/GUIElement.h"

#include "Runtime/UI/IMGUI/GUILayer.h"

KAVEL_IMPLEMENT_ABSTRACT_CLASS(GUIElement)

bool GUIElement::HitTest(const Vector2f& screenPoint, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
    return r.x <= screenPoint.x && screenPoint.x < r.x + r.width && r.y <= screenPoint.y &&
           screenPoint.y < r.y + r.height;
}

void GUIElement::RegisterWithManager()
{
    QueueGUIElementChange(true, GetInstanceID());
}

void GUIElement::UnregisterFromManager()
{
    QueueGUIElementChange(false, GetInstanceID());
}
