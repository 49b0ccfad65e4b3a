#pragma once

// Tiles that live with the years: the location that opens and closes in a
// long cycle, water, the gamble, the upkeep that lengthens build sites, the
// tiles that show a number of their own or of their countdown, the resident
// tax, and the pickup tiles that follow Christmas or show a hint.
#include "Game/Tiles/MapTile.h"
#include "Platform/ScriptRuntime/Enumerator.h"

#include <cstdint>

namespace KavelEngine
{
struct Material;
}

namespace kvgame
{
struct YearChangedHandler;
struct YearCountdown;
struct LootCountdown;
struct TownTile;
struct CandidateCountChangedHandler;
struct PickupHandler;
struct TurnEndedHandler;
struct TownSkin;

// Open for 20-30 years, then closed for 50-189, for ever; an opening spreads
// the field kind onto its plain neighbours and uncovers them.
struct RecurringLocationTile : LocationTile
{
    KV_CLASS(RecurringLocationTile);
    static constexpr int32_t kFieldKind = 56;
    static constexpr int32_t kHint = 13;
    int32_t nextChangeYear;
    KavelEngine::Renderer* overlay;
    YearChangedHandler* yearHandler;     // OnYearChanged, made once
    TurnEndedHandler* hintClosedHandler; // OnHintClosed, made once

    void Awake_impl();
    // A replaced tile leaves the year's event, so a year change never reaches it.
    void OnDestroy();
    void Setup_impl();
    void OnYearChanged(int32_t year);
    void Open();
    void Close();
    void Interact_impl();
    void OnHintClosed(srt::Object* sender);
    void Save_impl(srt::BinaryWriter* writer);
    void Load_impl(srt::BinaryReader* reader, int32_t version);
    int32_t GetNextChangeYear() { return nextChangeYear; }

private:
    void RaiseOverlay();
};

// Water: shore edges and corners toward land, a scrolling overlay, and on
// some maps a cost in years for whoever wades in.
struct WaterTile : MapTile
{
    KV_CLASS(WaterTile);
    static constexpr int32_t kStillKind = 33;
    static constexpr const char* kOverlayChild = "Overlay";
    static constexpr const char* kEdgesChild = "Edges";
    static constexpr const char* kOuterCornersChild = "OuterCorners";
    static constexpr const char* kInnerCornersChild = "InnerCorners";
    KavelEngine::SpriteRenderer* mainRenderer;
    KavelEngine::SpriteRenderer* overlayRenderer;
    KavelEngine::Material* overlayMaterial;
    srt::Array<KavelEngine::SpriteRenderer*>* edges;
    srt::Array<KavelEngine::SpriteRenderer*>* outerCorners;
    srt::Array<KavelEngine::SpriteRenderer*>* innerCorners;
    int32_t flagValue;
    bool hazardous;
    int32_t yearsChange;
    srt::Object* skinObject;

    void Awake_impl();
    void RandomizeSprite_impl();
    void Update();
    bool CanBeEnteredBy_impl(Character* character);
    bool IsNotable_impl();
    void Interact_impl() { (void)StartCoroutine(VisitRoutine()); }
    srt::Enumerator VisitRoutine();
    int32_t GetFlagValue() { return flagValue; }
    void SetFlagValue(int32_t value) { flagValue = value; }
    srt::Object* GetSkinObject() { return skinObject; }
    bool IsHazardous() { return hazardous; }
    int32_t GetYearsChange() { return yearsChange; }

    // The shore: which edges, outer and inner corners show for the cell.
    void ApplyShore();
    // The years a hazardous map class costs; 0 for a harmless map.
    static int32_t HazardYears(WorldMap* map);
};

// A game of chance at a price of years: a reward, now and then a big win
// without a price, or a curse.
struct GambleTile : MapTile
{
    KV_CLASS(GambleTile);
    Character* player;

    void Awake_impl();
    void Setup_impl();
    void Load_impl(srt::BinaryReader* reader, int32_t version);
    void Enter_impl();
    void Interact_impl() { (void)StartCoroutine(VisitRoutine()); }
    srt::Enumerator VisitRoutine();

    // One draw's outcome: the reward and the price, either may be missing.
    struct Outcome
    {
        bool bigWin;
        bool curse;
        int32_t rewardKind; // 0: none; -1: a random item of level 1
        int32_t rewardAmount;
        int32_t priceYears; // 0: no price
    };
    // Draws in order: value, choice, the big-win draw, the curse draw.
    static Outcome Draw();
    static Outcome Decide(int32_t value, int32_t choice, bool bigWin, bool curse);

private:
    void RaiseOverlay();
};

// Tiles whose description carries their year countdown's length.
struct PickupSourceTile : MapTile
{
    KV_CLASS(PickupSourceTile);
    YearCountdown* countdown;
    srt::Object* GetLinkedObject_impl();
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
};
struct PickupSourceTileAlt : MapTile
{
    KV_CLASS(PickupSourceTileAlt);
    YearCountdown* countdown;
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
};

// The tile through which an upkeep tile reaches build sites.
struct ConnectorTile : MapTile
{
    KV_CLASS(ConnectorTile);
};

// Each year adds `yearlyBonus` years per elapsed year to the lifespan of
// every build site next to a connector beside it.
struct UpkeepTile : MapTile
{
    KV_CLASS(UpkeepTile);
    int32_t yearlyBonus;
    int32_t lastYear;
    YearChangedHandler* yearHandler; // OnYearChanged, made once

    void Awake_impl();
    void OnDestroy();
    void Setup_impl();
    // A loaded tile counts from the loaded year, not from year 0.
    void Load_impl(srt::BinaryReader* reader, int32_t version);
    void OnYearChanged(int32_t year);
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
    int32_t GetLastYear() { return lastYear; }
};

// Shows one of four pictures, turned away from a neighbouring town.
struct FacingTile : MapTile
{
    KV_CLASS(FacingTile);
    static constexpr int32_t kTownKind = 52;
    KavelEngine::Sprite* leftSprite;
    KavelEngine::Sprite* upSprite;
    KavelEngine::Sprite* rightSprite;
    KavelEngine::Sprite* downSprite;
    int32_t direction;

    int32_t GetDirection() { return direction; }
    void SetDirection(int32_t value);
    void Setup_impl();
    void LoadLinks_impl(srt::BinaryReader* reader, int32_t version);
    void Orient();
};

// A tile whose description shows one amount.
struct AmountInfoTile : MapTile
{
    KV_CLASS(AmountInfoTile);
    int32_t amount;
    void ctor() { amount = 2500; }
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
};

// Its countdown's gold grows with the residents of the towns around it.
struct ResidentTaxTile : MapTile
{
    KV_CLASS(ResidentTaxTile);
    static constexpr int32_t kGoldKind = 5;
    LootCountdown* countdown;
    int32_t goldPerResident;
    srt::List<TownTile*>* dwellings;
    int32_t baseGold;
    CandidateCountChangedHandler* residentsHandler; // OnResidentsChanged, made once

    void ctor() { goldPerResident = 100; }
    void Awake_impl();
    void Setup_impl();
    void UpdateReward();
    void OnResidentsChanged(int32_t count) { (void)count, UpdateReward(); }
    void OnDestroy();
    void LoadLinks_impl(srt::BinaryReader* reader, int32_t version);
};

// Describes itself with its loot countdown's amount and years.
struct CountdownInfoTile : MapTile
{
    KV_CLASS(CountdownInfoTile);
    LootCountdown* countdown;
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
};
// The same description on the prefabs of another kind.
struct CountdownInfoTileAlt : CountdownInfoTile
{
    KV_CLASS(CountdownInfoTileAlt);
};

// Describes itself with one number of its prefab.
struct NumberedInfoTile : MapTile
{
    KV_CLASS(NumberedInfoTile);
    int32_t shownNumber;
    void ctor() { shownNumber = 4; }
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
};

// A tile kind with nothing of its own.
struct PlainMapTile : MapTile
{
    KV_CLASS(PlainMapTile);
};

// Describes itself with its countdown's years.
struct YearsInfoTile : MapTile
{
    KV_CLASS(YearsInfoTile);
    YearCountdown* countdown;
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
};

// At Christmas its countdown hands out the holiday piece.
struct HolidayPickupTile : MapTile
{
    KV_CLASS(HolidayPickupTile);
    static constexpr int32_t kChristmas = 6;
    static constexpr int32_t kHolidayPiece = 12;
    YearCountdown* countdown;

    void Setup_impl();
    void LoadLinks_impl(srt::BinaryReader* reader, int32_t version);
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
    void ApplyHoliday();
};

// A new pickup on an uncovered tile queues the tile, whose turn shows a hint.
struct HintedPickupTile : MapTile
{
    KV_CLASS(HintedPickupTile);
    static constexpr int32_t kHint = 19;
    YearCountdown* countdown;
    bool hintPending;
    PickupHandler* spawnedHandler;       // OnPickupSpawned, made once
    TurnEndedHandler* hintClosedHandler; // OnHintClosed, made once

    void Awake_impl();
    void OnPickupSpawned(ItemPickup* pickup);
    srt::Object* GetLinkedObject_impl();
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
    bool IsNotable_impl() { return hintPending; }
    void Interact_impl();
    void OnHintClosed(srt::Object* sender);
    bool IsPending() { return IsNotable(); }
};

void RegisterYearTileTypes(srt::ImageBuilder& image);
} // namespace kvgame
