#pragma once

#include "Platform/ScriptRuntime/Collections.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Color.h"

namespace KavelEngine
{
struct Sprite;
namespace UI
{
struct Image;
struct Text;
} // namespace UI
} // namespace KavelEngine

namespace kvgame
{
struct PanelAnimator;
struct VisibilityChangedHandler;

// One notification: copied whole into and out of the panel's queue.
struct ToastInfo
{
    KV_CLASS(ToastInfo);
    srt::String* title;
    srt::String* text;
    KavelEngine::Sprite* icon; // may be null
    srt::String* caption;      // over the icon; often empty
    bool highlight;
};

using ToastQueue = srt::Queue<ToastInfo>;

// The game's notification banner: shows toasts one at a time, each for
// `displaySeconds` after it slid in, and queues the rest.
struct ToastPanel : KavelEngine::MonoBehaviour
{
    KV_CLASS(ToastPanel);
    float displaySeconds;
    ToastQueue* queue;
    KavelEngine::Coroutine* runningRoutine;
    KavelEngine::Ref<KavelEngine::UI::Text> titleLabel;
    KavelEngine::Ref<KavelEngine::UI::Text> textLabel;
    KavelEngine::Ref<KavelEngine::UI::Image> iconImage;
    KavelEngine::Ref<KavelEngine::UI::Text> captionLabel;
    KavelEngine::Ref<KavelEngine::UI::Image> highlightImage;
    KavelEngine::Ref<KavelEngine::UI::Image> background;
    KavelEngine::Color normalColor;
    KavelEngine::Color highlightColor;
    KavelEngine::Ref<PanelAnimator> animator;

    void ctor();
    PanelAnimator* GetAnimator();
    void SetAnimator(PanelAnimator* value) { animator = value; }
    static ToastInfo MakeToast(srt::String* title, srt::String* text, KavelEngine::Sprite* icon, srt::String* caption,
                               bool highlight);
    void Show(srt::String* title, srt::String* text, KavelEngine::Sprite* icon, srt::String* caption, bool highlight);
    void Enqueue(ToastInfo info);
    void ShowNext();
    void OnPanelVisibilityChanged(bool visible);
    void Awake();
    srt::Enumerator ShowRoutine(srt::String* title, srt::String* text, KavelEngine::Sprite* icon,
                                srt::String* caption, bool highlight);

private:
    bool IsOnScreen(const ToastInfo& info);
};
} // namespace kvgame
