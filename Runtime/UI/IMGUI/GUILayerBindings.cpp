/*
 * Exposes the layer's hit test to scripts as one internal call, which unwraps the layer and wraps
 * the element it finds.
 */
#include "Runtime/UI/IMGUI/GUILayerBindings.h"

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/UI/IMGUI/GUIElement.h"
#include "Runtime/UI/IMGUI/GUILayer.h"

namespace
{
// Only x and y of the point matter.
ScriptingObjectPtr GUILayer_HitTest(ScriptingObjectPtr self, const Vector3f* screenPosition)
{
    auto& layer = *static_cast<GUILayer*>(GetEngineObjectOfClassOrRaise(self, GUILayer::kClassID));
    // A null position is tested as the point (0, 0) rather than rejected; a miss gives the script
    // null.
    const Vector2f point = screenPosition != nullptr ? Vector2f(screenPosition->x, screenPosition->y) : Vector2f(0, 0);
    GUIElement* element = layer.HitTest(point);
    return element != nullptr ? GetOrCreateScriptingWrapper(element) : nullptr;
}
} // namespace

void RegisterGUILayerBindings()
{
    RegisterInternalCall("KavelEngine.GUILayer::INTERNAL_CALL_HitTest", &GUILayer_HitTest);
}
