#pragma once

// A full-screen colour layer on the HUD, set at once or faded over a time;
// a fade's handle can be waited on.
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Math/Color.h"

namespace KavelEngine
{
struct Coroutine;
namespace UI
{
struct Image;
}
} // namespace KavelEngine

namespace kvgame
{
struct ScreenFader : KavelEngine::MonoBehaviour
{
    KV_CLASS(ScreenFader);
    KavelEngine::Ref<KavelEngine::UI::Image> image;
    KavelEngine::Coroutine* fadeRoutine;

    void Awake();
    KavelEngine::Color GetColor();
    void SetColor(KavelEngine::Color value);
    KavelEngine::Coroutine* FadeTo(KavelEngine::Color target, float duration);
    srt::Enumerator FadeRoutine(KavelEngine::Color target, float duration);
};
} // namespace kvgame
