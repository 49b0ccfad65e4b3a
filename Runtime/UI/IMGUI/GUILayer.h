#pragma once

// The component on a camera that draws every registered GUI element for that
// camera after it has rendered and answers which element lies under a screen
// point. The element registry lives from the class's registration to its
// clean-up; elements queue their changes, applied before each render.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ObjectTypes.h"

#include <vector>

class GUIElement;

class GUILayer : public Behaviour
{
    KAVEL_DECLARE_OBJECT_CLASS(GUILayer, Behaviour, 92)

public:
    GUILayer(MemLabelId label, ObjectCreationMode mode);

    // Create and destroy the element registry; the class's registration also
    // installs the camera's GUI-layer step.
    static void InitializeClass();
    static void CleanupClass();

    // Draws the registered elements of the camera's culling mask, lowest
    // local z first.
    void Render();
    // The element under the screen point (pixels, y up) with the highest
    // local z, or null; layer 2 is never hit.
    GUIElement* HitTest(const Vector2f& screenPoint);

protected:
    // A layer is found through its camera's game object, not a registry.
    void RegisterWithManager() override {}
    void UnregisterFromManager() override {}
};

// Element registry changes, queued by the elements; nothing while the
// registry does not exist.
void QueueGUIElementChange(bool add, InstanceID element);
// The registered elements in instance-id order, as of the last render.
std::vector<InstanceID> GetRegisteredGUIElements();
