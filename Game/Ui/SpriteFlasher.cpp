/*
 * Animates the colours of the UI graphics and sprite renderers on an object and its children.
 * Awake gathers those components and saves their colours; later writes go through SetColor,
 * SetAlpha or RestoreColors, which walk the same two arrays. Fade runs FadeAlpha, while Flash and
 * Rainbow start loops that chain ColorTransition routines as long as flashing is set. Both loops
 * share flashRoutine, so StopFlash serves either, and the saved colours come back only when
 * RestoreColors is called.
 */
#include "Game/Ui/SpriteFlasher.h"

#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "UIToolkit/Core/Graphic.h"

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::Color;
using KavelEngine::SpriteRenderer;
using KavelEngine::UI::Graphic;

namespace
{
const Color kFlasherWhite{1.0f, 1.0f, 1.0f, 1.0f};
// Each tint is entered from white and left to white, so neighbouring entries never blend into each
// other.
const Color kRainbow[] = {
    {1.0f, 0.0f, 1.0f, 1.0f},                 // magenta
    {1.0f, 0.92156863f, 0.015686275f, 1.0f}, // yellow
    {0.0f, 1.0f, 0.0f, 1.0f},                 // green
    {0.0f, 1.0f, 1.0f, 1.0f},                 // cyan
};
} // namespace

void SpriteFlasher::Awake()
{
    // True takes in inactive children as well, so an element hidden now is coloured along with the
    // rest later. Children added after Awake are not known here.
    graphics = GetComponentsInChildren<Graphic>(true);
    spriteRenderers = GetComponentsInChildren<SpriteRenderer>(true);
    // One map serves both kinds of component, keyed by the component object itself.
    originalColors = kvapi::NewObject<OriginalColors>();
    originalColors->ctor();
    for (intptr_t i = 0; i < graphics->Length(); ++i)
        if (Ref<Graphic> graphic = (*graphics)[i])
            originalColors->set_Item(graphic.object(), graphic->get_color());
    for (intptr_t i = 0; i < spriteRenderers->Length(); ++i)
        if (Ref<SpriteRenderer> renderer = (*spriteRenderers)[i])
            originalColors->set_Item(renderer.object(), renderer->get_color());
}

void SpriteFlasher::RestoreColors()
{
    // One test covers the arrays too: Awake fills them before it creates the map, so a map means
    // that both were gathered.
    if (originalColors == nullptr)
        return;
    Color color{};
    for (intptr_t i = 0; i < graphics->Length(); ++i)
        if (Ref<Graphic> graphic = (*graphics)[i]; graphic != nullptr && originalColors->TryGetValue(graphic.object(), color))
            graphic->set_color(color);
    for (intptr_t i = 0; i < spriteRenderers->Length(); ++i)
        if (Ref<SpriteRenderer> renderer = (*spriteRenderers)[i];
            renderer != nullptr && originalColors->TryGetValue(renderer.object(), color))
            renderer->set_color(color);
}

// Gives every element the same colour, alpha included. The arrays are tested because a call may
// come before Awake has filled them; it then does nothing.
void SpriteFlasher::SetColor(Color color)
{
    for (intptr_t i = 0; graphics != nullptr && i < graphics->Length(); ++i)
        if (Ref<Graphic> graphic = (*graphics)[i])
            graphic->set_color(color);
    for (intptr_t i = 0; spriteRenderers != nullptr && i < spriteRenderers->Length(); ++i)
        if (Ref<SpriteRenderer> renderer = (*spriteRenderers)[i])
            renderer->set_color(color);
}

// Keeps each element's own red, green and blue. The alpha is set, not scaled: an element that
// began at 0.5 stands at 1 after a fade in, until RestoreColors gives it 0.5 back.
void SpriteFlasher::SetAlpha(float alpha)
{
    for (intptr_t i = 0; graphics != nullptr && i < graphics->Length(); ++i)
        if (Ref<Graphic> graphic = (*graphics)[i])
        {
            Color color = graphic->get_color();
            color.a = alpha;
            graphic->set_color(color);
        }
    for (intptr_t i = 0; spriteRenderers != nullptr && i < spriteRenderers->Length(); ++i)
        if (Ref<SpriteRenderer> renderer = (*spriteRenderers)[i])
        {
            Color color = renderer->get_color();
            color.a = alpha;
            renderer->set_color(color);
        }
}

void SpriteFlasher::StopRoutines()
{
    if (fadeRoutine != nullptr)
        StopCoroutine(fadeRoutine);
    if (flashRoutine != nullptr)
        StopCoroutine(flashRoutine);
    // Cleared as well as stopped, since StopFlash takes a flashRoutine that is not null for a
    // flash to be ended.
    fadeRoutine = nullptr;
    flashRoutine = nullptr;
}

// Fading out leaves the object active.
void SpriteFlasher::Fade(bool fadeOut, float duration)
{
    StopRoutines();
    // Activation comes before the test below, which would otherwise refuse to fade in a hidden
    // object. Under an inactive parent the test still fails and no fade starts.
    if (!fadeOut)
        get_gameObject()->SetActive(true);
    if (get_gameObject()->get_activeInHierarchy())
        fadeRoutine = fadeOut ? StartCoroutine(FadeAlpha(1.0f, 0.0f, duration))
                              : StartCoroutine(FadeAlpha(0.0f, 1.0f, duration));
}

srt::Enumerator SpriteFlasher::FadeAlpha(float from, float to, float duration)
{
    const float start = KavelEngine::Time::get_time();
    for (;;)
    {
        // Lerp clamps its t, so once the time is up alpha equals `to` exactly and the comparison
        // below can end the loop. Fading out over 2 s, alpha is 0.75 after 0.5 s.
        const float alpha = KavelEngine::Mathf::Lerp(from, to, (KavelEngine::Time::get_time() - start) / duration);
        SetAlpha(alpha);
        if (alpha == to)
            break;
        co_yield nullptr;
    }
    // A finished fade's handle is let go, so the engine can free its routine.
    fadeRoutine = nullptr;
}

// Shows the object if it was hidden, then swings between the two colours until stopped. One swing
// from a to b and back takes twice the duration.
void SpriteFlasher::Flash(float duration, Color a, Color b, float alphaOverride)
{
    StopRoutines();
    get_gameObject()->SetActive(true);
    if (get_gameObject()->get_activeInHierarchy())
        flashRoutine = StartCoroutine(FlashLoop(duration, a, b, alphaOverride));
}

void SpriteFlasher::Rainbow(float stepDuration, float alphaOverride)
{
    StopRoutines();
    get_gameObject()->SetActive(true);
    if (get_gameObject()->get_activeInHierarchy())
        flashRoutine = StartCoroutine(RainbowLoop(stepDuration, alphaOverride));
}

srt::Enumerator SpriteFlasher::FlashLoop(float duration, Color a, Color b, float alphaOverride)
{
    flashing = true;
    while (flashing)
    {
        // Yielding the inner routine holds the loop until that transition has ended, so the way
        // back starts from the colour just reached.
        co_yield static_cast<srt::Object*>(StartCoroutine(ColorTransition(duration, a, b, alphaOverride)));
        co_yield static_cast<srt::Object*>(StartCoroutine(ColorTransition(duration, b, a, alphaOverride)));
    }
}

srt::Enumerator SpriteFlasher::RainbowLoop(float stepDuration, float alphaOverride)
{
    flashing = true;
    // One pass over the four tints makes eight transitions: with a stepDuration of 0.25 it takes
    // about 2 s.
    while (flashing)
        for (const Color& colour : kRainbow)
        {
            co_yield static_cast<srt::Object*>(StartCoroutine(ColorTransition(stepDuration, kFlasherWhite, colour, alphaOverride)));
            co_yield static_cast<srt::Object*>(StartCoroutine(ColorTransition(stepDuration, colour, kFlasherWhite, alphaOverride)));
        }
}

// The colour comparison tolerates rounding, so the last step lands on `to`.
srt::Enumerator SpriteFlasher::ColorTransition(float duration, Color from, Color to, float alphaOverride)
{
    Color current = from;
    // A negative override keeps the alphas of the two colours. From 0 up it replaces them, in
    // `current` too, because the loop's comparison includes alpha.
    if (alphaOverride >= 0.0f)
    {
        current.a = alphaOverride;
        from.a = alphaOverride;
        to.a = alphaOverride;
    }
    const float start = KavelEngine::Time::get_time();
    while (Color::op_Inequality(current, to))
    {
        // From white to green over 0.4 s, t is 0.25 after 0.1 s, which leaves red and blue at 0.75
        // and green at 1.
        const float t = (KavelEngine::Time::get_time() - start) / duration;
        current = Color::Lerp(from, to, t);
        SetColor(current);
        // The yield follows the write, so the start colour is applied at once and the end colour
        // gets a frame before the next transition begins.
        co_yield nullptr;
    }
}

// The forgotten loop finishes the transition it runs, then ends.
void SpriteFlasher::StopFlash()
{
    flashing = false;
    // With no flash held the colours are left alone. Otherwise the elements are painted plain
    // white, not their saved colours.
    if (flashRoutine != nullptr)
    {
        flashRoutine = nullptr;
        SetColor(kFlasherWhite);
    }
}

// StopRoutines has no entry here; Fade, Flash and Rainbow call it directly.
void SpriteFlasher::RegisterClass(srt::ClassBuilder<SpriteFlasher>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&SpriteFlasher::graphics>("graphics", srt::Private);
    c.field<&SpriteFlasher::spriteRenderers>("spriteRenderers", srt::Private);
    c.field<&SpriteFlasher::fadeRoutine>("fadeRoutine", srt::Private);
    c.field<&SpriteFlasher::flashRoutine>("flashRoutine", srt::Private);
    c.field<&SpriteFlasher::flashing>("flashing", srt::Private);
    c.field<&SpriteFlasher::originalColors>("originalColors", srt::Private);
    c.method<&SpriteFlasher::Awake>("Awake", srt::Private);
    c.method<&SpriteFlasher::OnDisable>("OnDisable", srt::Private);
    c.method<&SpriteFlasher::RestoreColors>("RestoreColors");
    c.method<&SpriteFlasher::SetColor>("SetColor");
    c.method<&SpriteFlasher::SetAlpha>("SetAlpha");
    c.method<&SpriteFlasher::Fade>("Fade");
    c.method<&SpriteFlasher::Flash>("Flash");
    c.method<&SpriteFlasher::Rainbow>("Rainbow");
    c.method<&SpriteFlasher::ColorTransition>("ColorTransition");
    c.method<&SpriteFlasher::IsFlashing>("IsFlashing");
    c.method<&SpriteFlasher::StopFlash>("StopFlash");
    c.method<&SpriteFlasher::FadeAlpha>("FadeAlpha", srt::Private);
    c.method<&SpriteFlasher::FlashLoop>("FlashLoop", srt::Private);
    c.method<&SpriteFlasher::RainbowLoop>("RainbowLoop", srt::Private);
}
} // namespace kvgame
