#pragma once

// Town types shown to the player: an entry of the gallery's catalogue of
// town types, and the panel of a town's (or a type's) countdown reward and
// distinct goods.
#include "Platform/ScriptRuntime/Collections.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace KavelEngine
{
namespace UI
{
struct Image;
struct Text;
} // namespace UI
} // namespace KavelEngine

namespace kvgame
{
struct Equipment;
struct FocusHighlight;
struct Item;
struct TownTile;
struct TownType;

using GoodsCounts = srt::Dictionary<int32_t, int32_t>;

struct TownGoodsPanel : KavelEngine::MonoBehaviour
{
    KV_CLASS(TownGoodsPanel);
    static constexpr int32_t kGoodsImages = 4;
    FocusHighlight* rewardView;
    KavelEngine::UI::Text* rewardText;
    srt::Array<KavelEngine::UI::Image*>* goodsImages;
    GoodsCounts* goodsCount;
    TownTile* town;
    bool typeMode;
    TownType* shownType;

    void Awake();
    TownTile* GetTown() { return town; }
    void SetTown(TownTile* value);
    void Refresh();
    void RefreshHook() { Refresh(); }
    void OnEnable() { Refresh(); }
    void ShowType(TownType* type);
    // The term key of an equipment enumerator name: trailing '1's dropped,
    // then the items' term category put before it.
    static srt::String* TermKeyOf(srt::String* name);

private:
    void ShowReward(Item* item);
    void ShowGoods(srt::Array<Equipment*>* goods);
};

struct TownTypeEntry : KavelEngine::MonoBehaviour
{
    KV_CLASS(TownTypeEntry);
    static constexpr int32_t kTileKindImages = 4;
    TownType* townType;
    KavelEngine::UI::Image* entryImage;
    KavelEngine::Component* caption;
    KavelEngine::UI::Image* detailsPicture;
    KavelEngine::UI::Text* detailsName;
    TownGoodsPanel* detailsGoods;
    KavelEngine::UI::Text* detailsDescription;
    srt::Array<KavelEngine::UI::Image*>* tileKindImages;
    bool registerShared;

    void Awake();
    void OnClick();
    void ShowDetails();
};

void RegisterTownViews(srt::ImageBuilder& image);
} // namespace kvgame
