#pragma once

#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Tiles/MapTile.h"
#include "ScriptAPI/Core/ScriptableObject.h"
#include "ScriptAPI/Math/Color.h"

#include <cstdint>

namespace kvgame
{
struct Item;
struct Equipment;
struct Lifespan;
struct YearCountdown;
struct YearChangedHandler;
struct TurnEndedHandler;
struct YearsLeftChangedHandler;
struct LifespanHandler;
struct TownType;

// What a town is: its map sprite, the reward its countdown offers, the goods
// its people carry and its texts. Loaded from the resources by name.
struct TownType : KavelEngine::ScriptableObject
{
    KV_CLASS(TownType);
    srt::String* nameTerm;
    KavelEngine::Sprite* sprite;
    KavelEngine::Sprite* icon;
    srt::Array<Item*>* rewardItems;
    int32_t rewardAmount;
    int32_t countdownYears;
    srt::Array<Equipment*>* goods;
    srt::Array<int32_t>* shownTileKinds;
    srt::String* descriptionTerm;
    // Settings nothing in the game reads.
    srt::String* note;
    bool listed;
    int32_t spare1;
    int32_t spare2;
    KavelEngine::Sprite* holidaySprite;
    KavelEngine::Sprite* holidayIcon;

    void ctor();
    srt::String* GetName();
    srt::String* GetDescription();
};

// Raised with the town's new type.
struct TownTypeChangedHandler : srt::MulticastDelegate
{
    KV_CLASS(TownTypeChangedHandler);
    void Invoke(TownType* type);
};
// Raised with the town's new number of candidates.
struct CandidateCountChangedHandler : srt::MulticastDelegate
{
    KV_CLASS(CandidateCountChangedHandler);
    void Invoke(int32_t count);
};

// The tile kinds a town counts among its neighbours, in table order.
struct CountedTileKinds
{
    static constexpr int32_t kKinds[] = {15, 14, 2, 58, 3, 1, 48, 34, 47, 27, 4, 11,
                                         50, 37, 10, 32, 31, 9,  22, 51, 44, 36, 23};
    static constexpr int32_t kCount = 23;
    static bool Contains(int32_t kind);
};

// A town's resource names and path pattern.
struct TownTypeNames
{
    static constexpr const char* kPathPattern = "TownTypes/{0}";
    static constexpr const char* kSpecial = "Special";
    static constexpr const char* kRenowned = "Renowned";
    // R1 to R16, then the plain types P0 to P4 by counted neighbours.
    static const char* Rule(int32_t number);
    static const char* Plain(int32_t counted);
    static bool IsPlain(srt::String* name);
    // The name term of the town type whose change is announced, and for
    // whose towns a player champion re-evaluates every year.
    static constexpr const char* kFixedTermType = "TownType/Renowned";
};

// The town's own parts of its two save records: the state record (the
// special flag, then the accent and skin colours as three bytes each) and
// the head of the link record (the champion's position and occupant index,
// or the year the last one left, then the number of candidates).
struct TownRecords
{
    struct State
    {
        bool special;
        uint8_t accent[3];
        uint8_t skin[3];
    };
    struct LinkHead
    {
        bool hasChampion;
        float x;
        float y;
        uint8_t occupant;
        int16_t leftYear;
        uint8_t candidates;
    };
    static void WriteState(srt::BinaryWriter* writer, const State& state);
    static State ReadState(srt::BinaryReader* reader);
    static void WriteLinkHead(srt::BinaryWriter* writer, const LinkHead& head);
    static LinkHead ReadLinkHead(srt::BinaryReader* reader);
};

// The tiles whose neighbouring towns add their first field into a bonus:
// kind 9 into the wedding bonus, kind 10 into the heir bonus.
struct WeddingBonusTile : MapTile
{
    KV_CLASS(WeddingBonusTile);
    int32_t bonusValue;
};
struct HeirBonusTile : MapTile
{
    KV_CLASS(HeirBonusTile);
    int32_t bonusValue;
};

// On the objects of tiles that count for their neighbouring towns: the
// tile's group, the towns' re-evaluation when it is set up, and its fall to
// plain surroundings when its years run out.
struct TileInfluence : KavelEngine::MonoBehaviour
{
    KV_CLASS(TileInfluence);
    static constexpr int32_t kGroupCount = 5;
    int32_t weight;
    int32_t rank;
    int32_t group;
    int32_t variant;
    MapTile* tile;
    KavelEngine::Behaviour* flasher;
    Lifespan* lifespan;
    TileHandler* setUpHandler;
    LifespanHandler* depletedHandler;

    void ctor();
    void Awake();
    void OnDepleted(Lifespan* depleted);
    void NotifyTowns(MapTile* setUpTile);
    int32_t GetTileKind();
    int32_t GetGroup() { return group; }
    Lifespan* GetLifespan() { return lifespan; }
    void SetLifespan(Lifespan* value) { lifespan = value; }
};

// A town: its type follows from its neighbours; it keeps a champion and up
// to three marriage candidates that change with the years.
struct TownTile : MapTile
{
    KV_CLASS(TownTile);
    KavelEngine::GameObject* markerPrefab;
    Character* player;
    DialogManager* dialogManager;
    Character* champion;
    int32_t championLeftYear;
    int32_t candidateSlots;
    int32_t visitorSlots;
    int32_t questBonus;
    bool visitorsOnly;
    CandidateCountChangedHandler* candidateCountChanged;
    KavelEngine::Behaviour* marker;
    bool special;
    KavelEngine::Color accentColor;
    KavelEngine::Color skinColor;
    TownType* townType;
    YearCountdown* rewardCountdown;
    bool typeChangePending;
    bool restoringLinks; // the second load pass: the loaded candidates stay
    TownTypeChangedHandler* typeChanged;
    int32_t auxValueA;
    int32_t auxValueB;
    int32_t dominantGroup;
    int32_t level;
    srt::List<Character*>* candidates;
    bool freeMarriage;
    int32_t weddingBonus;
    int32_t heirBonus;
    // Handlers bound to this town, made once.
    YearChangedHandler* yearHandler;
    CharacterHandler* championDiedHandler;
    CharacterHandler* candidateDiedHandler;
    TurnEndedHandler* hintClosedHandler;

    // Makes a character of the appearance library for a town: gender 0 or
    // 1 builds an appearance of that gender, -1 a random appearance of the
    // kind. The appearance library makes them; tests may put their own in,
    // and null makes nobody.
    using CharacterMaker = Character* (*)(int32_t gender, int32_t appearanceKind);
    static inline CharacterMaker s_CharacterMaker = &AppearanceLibrary::MakeTownCharacter;
    // Shows a numbered hint anchored at the town and calls OnHintClosed when
    // it closes; false when it shows nothing. The controller's hint manager
    // shows it; tests may put their own in.
    using HintShower = bool (*)(int32_t hint, TownTile* town);
    static bool ShowHintOfManager(int32_t hint, TownTile* town);
    static inline HintShower s_ShowHint = &ShowHintOfManager;

    static TownType* LoadTownType(srt::String* name);

    // The slots the town adds, in order.
    void CreateChampion_impl();
    void OnYearChanged_impl(int32_t year);
    void RefreshCandidates_impl(bool clear);
    Character* CreateCandidate_impl(bool visitor);
    void EvaluateTownType_impl();
    void UpdateMarker_impl();
    KV_VIRTUAL(void, CreateChampion, (), ());
    KV_VIRTUAL(void, OnYearChanged, (int32_t year), (year));
    KV_VIRTUAL(void, RefreshCandidates, (bool clear), (clear));
    KV_VIRTUAL(Character*, CreateCandidate, (bool visitor), (visitor));
    KV_VIRTUAL(void, EvaluateTownType, (), ());
    KV_VIRTUAL(void, UpdateMarker, (), ());

    // Overrides of the tile's slots.
    void Awake_impl();
    void Setup_impl();
    bool IsNotable_impl();
    void Interact_impl();
    void Enter_impl();
    void OnMapBuilt_impl();
    // The tile's look, then the town's marker from its prefab on the marker layer.
    void RandomizeSprite_impl();
    void Save_impl(srt::BinaryWriter* writer);
    void Load_impl(srt::BinaryReader* reader, int32_t version);
    void SaveLinks_impl(srt::BinaryWriter* writer);
    void LoadLinks_impl(srt::BinaryReader* reader, int32_t version);

    // A destroyed town leaves the year change.
    void OnDestroy();
    void HandleYearChanged(int32_t year) { OnYearChanged(year); }
    void OnChampionDied(Character* character);
    void OnCandidateDied(Character* character);
    // Leaves the hint manager's closed event and ends the turn.
    void OnHintClosed(srt::Object* hints);
    // The town's type carries the one fixed name term.
    bool TermIsFixed();
    void RefreshMarkerA() { UpdateMarker(); }
    void RefreshMarkerB() { UpdateMarker(); }
    // The marker lies outside the town, so the town's own showing and
    // hiding bring it along: shown again on enabling, hidden once the town's
    // own object went inactive (not when only a parent or a teardown
    // disables it).
    void OnEnable() { RefreshMarkerA(); }
    void OnDisable();

    void AddTypeChangedHandler(TownTypeChangedHandler* handler);
    void RemoveTypeChangedHandler(TownTypeChangedHandler* handler);
    void AddCandidateCountChangedHandler(CandidateCountChangedHandler* handler);
    void RemoveCandidateCountChangedHandler(CandidateCountChangedHandler* handler);
    void SetTownType(TownType* type);
    void SetSpecial(bool value);
    bool IsSpecial() { return special; }
    srt::String* GetTownName();
    Character* GetChampion() { return champion; }
    void SetChampion(Character* character);
    TownType* GetTownType() { return townType; }
    srt::List<Character*>* GetCandidates() { return candidates; }
    void SetCandidates(srt::List<Character*>* value) { candidates = value; }
    int32_t GetLevel() { return level; }
    void SetLevel(int32_t value) { level = value; }
    int32_t GetDominantGroup() { return dominantGroup; }
    void SetDominantGroup(int32_t value) { dominantGroup = value; }
    bool GetFreeMarriage() { return freeMarriage; }
    void SetFreeMarriage(bool value) { freeMarriage = value; }
    int32_t GetWeddingBonus() { return weddingBonus; }
    void SetWeddingBonus(int32_t value) { weddingBonus = value; }
    int32_t GetHeirBonus() { return heirBonus; }
    void SetHeirBonus(int32_t value) { heirBonus = value; }
    int32_t GetAuxValueA() { return auxValueA; }
    void SetAuxValueA(int32_t value) { auxValueA = value; }
    int32_t GetAuxValueB() { return auxValueB; }
    void SetAuxValueB(int32_t value) { auxValueB = value; }
    int32_t GetCandidateSlots() { return candidateSlots; }
    int32_t GetVisitorSlots() { return visitorSlots; }
    int32_t GetQuestBonus() { return questBonus; }
    bool IsVisitorsOnly() { return visitorsOnly; }
    bool IsTypeChangePending() { return typeChangePending; }
    int32_t GetChampionLeftYear() { return championLeftYear; }
};

// The player's home dwelling, whose residence is fixed instead of rolled
// while its resident count is set, and which keeps its residents.
struct HomeTile : TownTile
{
    KV_CLASS(HomeTile);
    static constexpr const char* kTownTypeName = "Home";
    static constexpr const char* kObjectName = "Home";
    int32_t residentCount;
    void ctor() { residentCount = 1; }
    YearCountdown* GetCountdown() { return rewardCountdown; }
    int32_t GetResidentCount() { return residentCount; }
    void SetResidentCount(int32_t value) { residentCount = value; }
    void Awake_impl();
    void EvaluateTownType_impl();
    void RefreshCandidates_impl(bool clear);
};
} // namespace kvgame
