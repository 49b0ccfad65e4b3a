#include "Game/Ui/ScreenFader.h"

#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "ScriptAPI/Rendering/Texture.h"
#include "UIToolkit/Graphics/Image.h"

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::Color;

// A plain fill of the image's colour, whatever sprite the scene gave it. A
// fader without an image has nothing to colour: it reads clear, ignores
// colours and its fades end at once, so no sequence waits on it for ever.
void ScreenFader::Awake()
{
    image = GetComponent<KavelEngine::UI::Image>();
    if (image == nullptr)
    {
        KavelEngine::Debug::LogWarning(srt::StringNew("The screen fader has no image to colour."));
        return;
    }
    Ref<KavelEngine::Sprite> fill = KavelEngine::Sprite::Create(KavelEngine::Texture2D::get_whiteTexture().object(),
                                                                KavelEngine::Rect{0.0f, 0.0f, 1.0f, 1.0f},
                                                                KavelEngine::Vector2{0.0f, 0.0f});
    image->set_sprite(fill.object());
}

Color ScreenFader::GetColor()
{
    return image != nullptr ? image->get_color() : Color{0.0f, 0.0f, 0.0f, 0.0f};
}

void ScreenFader::SetColor(Color value)
{
    if (image != nullptr)
        image->set_color(value);
}

KavelEngine::Coroutine* ScreenFader::FadeTo(Color target, float duration)
{
    if (fadeRoutine != nullptr)
        StopCoroutine(fadeRoutine);
    fadeRoutine = StartCoroutine(FadeRoutine(target, duration));
    return fadeRoutine;
}

// The colour is read back before every step, so a fade to the colour shown
// ends without a frame, and a colour set from elsewhere is replaced.
srt::Enumerator ScreenFader::FadeRoutine(Color target, float duration)
{
    const float start = KavelEngine::Time::get_time();
    const Color from = GetColor();
    while (image != nullptr && Color::op_Inequality(GetColor(), target))
    {
        co_yield nullptr;
        const float t = (KavelEngine::Time::get_time() - start) / duration;
        SetColor(Color::Lerp(from, target, t));
    }
    // A finished fade's handle is let go, so the engine can free its routine.
    fadeRoutine = nullptr;
}

void ScreenFader::RegisterClass(srt::ClassBuilder<ScreenFader>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&ScreenFader::image>("image", srt::Private);
    c.field<&ScreenFader::fadeRoutine>("fadeRoutine", srt::Private);
    c.method<&ScreenFader::Awake>("Awake", srt::Private);
    c.method<&ScreenFader::GetColor>("GetColor");
    c.method<&ScreenFader::SetColor>("SetColor");
    c.method<&ScreenFader::FadeTo>("FadeTo");
    c.method<&ScreenFader::FadeRoutine>("FadeRoutine");
}
} // namespace kvgame
