#pragma once

// Colours every UI graphic and sprite renderer under its object at once:
// fades, flashes between two colours, a rainbow, or one transition. The
// colours of wake-up come back when the component is disabled.
#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Math/Color.h"

namespace KavelEngine
{
struct Coroutine;
struct SpriteRenderer;
namespace UI
{
struct Graphic;
}
} // namespace KavelEngine

namespace kvgame
{
using OriginalColors = srt::Dictionary<srt::Object*, KavelEngine::Color>;

struct SpriteFlasher : KavelEngine::MonoBehaviour
{
    KV_CLASS(SpriteFlasher);
    srt::Array<KavelEngine::Ref<KavelEngine::UI::Graphic>>* graphics;
    srt::Array<KavelEngine::Ref<KavelEngine::SpriteRenderer>>* spriteRenderers;
    KavelEngine::Coroutine* fadeRoutine;
    KavelEngine::Coroutine* flashRoutine;
    bool flashing;
    OriginalColors* originalColors;

    void Awake();
    void OnDisable() { RestoreColors(); }
    void RestoreColors();
    void SetColor(KavelEngine::Color color);
    void SetAlpha(float alpha);
    void Fade(bool fadeOut, float duration);
    void Flash(float duration, KavelEngine::Color a, KavelEngine::Color b, float alphaOverride);
    void Rainbow(float stepDuration, float alphaOverride);
    srt::Enumerator ColorTransition(float duration, KavelEngine::Color from, KavelEngine::Color to,
                                    float alphaOverride);
    bool IsFlashing() { return flashRoutine != nullptr; }
    void StopFlash();

private:
    void StopRoutines();
    srt::Enumerator FadeAlpha(float from, float to, float duration);
    srt::Enumerator FlashLoop(float duration, KavelEngine::Color a, KavelEngine::Color b, float alphaOverride);
    srt::Enumerator RainbowLoop(float stepDuration, float alphaOverride);
};
} // namespace kvgame
