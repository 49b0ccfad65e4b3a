#pragma once

#include "Game/Ui/StagePanel.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

namespace KavelEngine
{
struct Coroutine;
namespace UI
{
struct Image;
struct Text;
} // namespace UI
} // namespace KavelEngine

namespace kvgame
{
struct Item;
struct MarketTile;
struct MarketStall;

// The market's room (dialog 3): the player walks in, three stalls show a
// good with its price, a first tap on a stall walks there and shows the
// good, a second tap buys it.
struct MarketScreen : StagePanel
{
    KV_CLASS(MarketScreen);
    static constexpr int32_t kStallCount = 3;
    static constexpr int32_t kMarketKind = 53;
    MarketTile* market;
    KavelEngine::Vector2 centrePoint;
    srt::Array<MarketStall*>* stalls;
    srt::Array<KavelEngine::Vector2>* walkPoints;
    int32_t selected;
    KavelEngine::Coroutine* routine;
    KavelEngine::UI::Image* detailImage;
    KavelEngine::UI::Text* detailTitle;
    KavelEngine::UI::Text* detailText;
    KavelEngine::UI::Text* titleLabel;
    bool inputEnabled; // taps are taken while set
    bool laidOut;      // the centre and walk points are placed

    void ctor();
    void Awake();
    void Show_impl(srt::Object* location);
    void ReleaseCharacters_impl();
    void SelectStall(int32_t index);
    void SelectFirstStall();
    void ReselectStall();
    void Leave();
    srt::Enumerator StallRoutine(int32_t index);
    srt::Enumerator LeaveRoutine();

    MarketTile* GetMarket() { return market; }
    int32_t GetSelected() { return selected; }
    bool IsInputEnabled() { return inputEnabled; }
    KavelEngine::Vector2 GetCentrePoint() { return centrePoint; }
    KavelEngine::Vector2 GetWalkPoint(int32_t index);
    MarketStall* GetStall(int32_t index);

private:
    void PlaceLayout();
    void ShowDetail(Item* good);
};

void RegisterMarketScreen(srt::ImageBuilder& image);
} // namespace kvgame
