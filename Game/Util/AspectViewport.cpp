#include "Game/Util/AspectViewport.h"

#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Rendering/Camera.h"

namespace kvgame
{
using KavelEngine::Ref;
// Bars above and below on screens narrower than 16:9, left and right on
// wider ones.
void AspectViewport::Apply()
{
    const float r = (static_cast<float>(KavelEngine::Screen::get_width()) /
                     static_cast<float>(KavelEngine::Screen::get_height())) /
                    1.7777778f;
    Ref<KavelEngine::Camera> camera = GetComponent<KavelEngine::Camera>();
    KavelEngine::Rect rect = camera->get_rect();
    if (r < 1.0f)
    {
        rect.width = 1.0f;
        rect.height = r;
        rect.x = 0.0f;
        rect.y = (1.0f - r) * 0.5f;
    }
    else
    {
        rect.width = 1.0f / r;
        rect.height = 1.0f;
        rect.x = (1.0f - 1.0f / r) * 0.5f;
        rect.y = 0.0f;
    }
    camera->set_rect(rect);
}

// The engine's start message runs it once.
void AspectViewport::RegisterClass(srt::ClassBuilder<AspectViewport>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<&AspectViewport::Start>("Start", srt::Private);
    c.method<&AspectViewport::Apply>("Apply");
}
} // namespace kvgame
