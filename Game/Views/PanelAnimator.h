#pragma once

#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/UI/RectTransform.h"

#include <cstdint>

namespace kvgame
{
// Raised with the panel's new visibility.
struct VisibilityChangedHandler : srt::MulticastDelegate
{
    KV_CLASS(VisibilityChangedHandler);
    void Invoke(bool visible);
};

// Shows and hides a UI panel by sliding it in from, or out to, one screen
// edge (0 left, 1 top, 2 right, 3 bottom) over 0.3 s; a hidden panel's
// object is deactivated once it is off screen.
struct PanelAnimator : KavelEngine::MonoBehaviour
{
    KV_CLASS(PanelAnimator);
    static constexpr float kSlideSeconds = 0.3f;
    int32_t side;
    bool startVisible;
    bool slideInOnStart;
    KavelEngine::Vector2 shownPosition;
    KavelEngine::Vector2 hiddenPosition;
    KavelEngine::Coroutine* slide;
    KavelEngine::Ref<KavelEngine::RectTransform> rectTransform;
    bool visible;
    VisibilityChangedHandler* VisibilityChanged;

    void ctor();
    void Start();
    bool IsVisible() { return visible; }
    void SetVisible(bool value) { (void)SetVisibleAnimated(value, true); }
    KavelEngine::Coroutine* SetVisibleAnimated(bool value, bool animate);
    void Toggle() { (void)SetVisibleAnimated(!visible, true); }
    void AddVisibilityChangedHandler(VisibilityChangedHandler* handler);
    void RemoveVisibilityChangedHandler(VisibilityChangedHandler* handler);
    srt::Enumerator Slide(KavelEngine::Vector2 target);

private:
    void PlaceAt(KavelEngine::Vector2 position);
};
} // namespace kvgame
