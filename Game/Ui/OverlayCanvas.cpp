/*
 * Climbs from the component to its nearest canvas, then to that canvas's root, whose render mode
 * decides the answer; a component under no canvas gives false.
 */
#include "Game/Ui/OverlayCanvas.h"

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/UI/Canvas.h"

#include <cstdint>

namespace kvgame
{
namespace
{
constexpr int32_t kOverlayRenderMode = 0;
} // namespace

bool OnOverlayCanvas(KavelEngine::Component& component)
{
    KavelEngine::Ref<KavelEngine::Canvas> canvas = component.GetComponentInParent<KavelEngine::Canvas>();
    if (canvas != nullptr)
        canvas = canvas->get_rootCanvas();
    return canvas != nullptr && canvas->get_renderMode() == kOverlayRenderMode;
}
} // namespace kvgame
