#pragma once

#include "ScriptAPI/Core/MonoBehaviour.h"

namespace KavelEngine
{
struct GameObject;
namespace UI
{
struct Image;
struct Text;
} // namespace UI
} // namespace KavelEngine

namespace kvgame
{
struct Item;

// One stall of the market screen: a good with its amount, its price with
// the price's amount, a highlight and a label shown while it is chosen.
struct MarketStall : KavelEngine::MonoBehaviour
{
    KV_CLASS(MarketStall);
    KavelEngine::UI::Image* goodImage;
    KavelEngine::UI::Text* goodAmount;
    KavelEngine::UI::Image* priceImage;
    KavelEngine::UI::Text* priceAmount;
    KavelEngine::GameObject* highlight;
    KavelEngine::GameObject* label;
    Item* good;
    Item* price;

    void Awake();
    Item* GetGood() { return good; }
    void SetGood(Item* item);
    Item* GetPrice() { return price; }
    void SetPrice(Item* item);
    bool IsHighlighted();
    void SetHighlighted(bool value);
    srt::String* GetLabel();
    void SetLabel(srt::String* text);
};

void RegisterMarketStall(srt::ImageBuilder& image);
} // namespace kvgame
