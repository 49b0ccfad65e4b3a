#pragma once

// The HUD element that shows one item: its icon, its title and name, and for
// loot its amount.
#include "Game/Tiles/Item.h"
#include "Game/Ui/BoundView.h"

namespace KavelEngine
{
struct Behaviour;
namespace UI
{
struct Image;
struct Text;
} // namespace UI
} // namespace KavelEngine

namespace kvgame
{
// The label is the text on the view's own object; the amount text is the
// first other text below it, and its object's outline is the text effect.
struct ItemView : BoundViewOf<Item*>
{
    KV_CLASS(ItemView);
    static constexpr KavelEngine::Color kYearsColour{0.4509804f, 0.18039216f, 0.050980393f, 1.0f};
    KavelEngine::UI::Image* image;
    KavelEngine::UI::Text* amountText;
    KavelEngine::Behaviour* textEffect;
    KavelEngine::UI::Text* label;

    void Awake();
    void UpdateView_impl(Item* item) { Show(item); }
    void Show(Item* item);
};

void RegisterItemView(srt::ImageBuilder& image);
} // namespace kvgame
