/*
 * Shows the icon of a bound Gender value and ends the application on a key press.
 * GenderIconView::Awake caches the Image that UpdateView_impl later writes to, so it has to run
 * first. QuitOnEscape polls the keyboard each Update.
 */
#include "Game/Core/SmallBehaviours.h"

#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/Platform/Input.h"
#include "UIToolkit/Graphics/Image.h"

namespace kvgame
{
using KavelEngine::Ref;
void GenderIconView::Awake()
{
    BoundView::Awake();
    image = GetComponent<KavelEngine::UI::Image>();
}

// A value past the sprites (or below them) shows no sprite.
void GenderIconView::UpdateView_impl(Gender value)
{
    // The enum's number is the sprite's index, so the order of iconSprites must follow the order
    // of Gender. The null test comes first because Length reads the array.
    const auto v = static_cast<int32_t>(value);
    KavelEngine::Sprite* sprite =
        iconSprites != nullptr && v >= 0 && v < iconSprites->Length() ? (*iconSprites)[v] : nullptr;
    image->set_sprite(sprite);
}

void QuitOnEscape::Update()
{
    if (KavelEngine::Input::GetKeyDownInt(27))
        KavelEngine::Application::Quit();
}

// Quits without a key check; registered without the Private flag that Update carries.
void QuitOnEscape::Quit()
{
    KavelEngine::Application::Quit();
}

void GenderIconView::RegisterClass(srt::ClassBuilder<GenderIconView>& c)
{
    c.extends<BoundViewOf<Gender>>();
    c.field<&GenderIconView::iconSprites>("iconSprites");
    c.field<&GenderIconView::image>("image", srt::Private);
    c.method<&GenderIconView::Awake>("Awake", srt::Private);
    c.virtual_method<&GenderIconView::UpdateView_impl>("UpdateView");
}

void QuitOnEscape::RegisterClass(srt::ClassBuilder<QuitOnEscape>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<&QuitOnEscape::Update>("Update", srt::Private);
    c.method<&QuitOnEscape::Quit>("Quit");
}

void RegisterSmallBehaviours(srt::ImageBuilder& image)
{
    image.add<GenderIconView>("", "GenderIconView");
    image.add<QuitOnEscape>("", "QuitOnEscape");
}
} // namespace kvgame
