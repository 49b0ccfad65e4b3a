#pragma once

// Small behaviours of the game's screens: the gender icon of a bound
// character, and the application's end on Escape.
#include "Game/Ui/BoundView.h"

namespace KavelEngine
{
struct Sprite;
namespace UI
{
struct Image;
}
} // namespace KavelEngine

namespace kvgame
{
struct GenderIconView : BoundViewOf<Gender>
{
    KV_CLASS(GenderIconView);
    srt::Array<KavelEngine::Sprite*>* iconSprites;
    KavelEngine::Ref<KavelEngine::UI::Image> image;

    void Awake();
    void UpdateView_impl(Gender value);
};

struct QuitOnEscape : KavelEngine::MonoBehaviour
{
    KV_CLASS(QuitOnEscape);
    void Update();
    void Quit();
};

void RegisterSmallBehaviours(srt::ImageBuilder& image);
} // namespace kvgame
