#pragma once

// The locations that hand out a reward of their own: the secret place that
// shows itself to a high score, the treasure that rolls its reward when it
// comes out of the fog, and the guide tile that shows the way to its goal.
#include "Game/Tiles/EconomyTiles.h"

namespace kvgame
{
struct YearChangedHandler;
struct MapCamera;

// Hidden (its renderer off) until the player's score reaches 10000; then it
// shows, takes a turn with its hint and pays 10000 gold to the visiting player.
struct SecretLocation : LocationTile
{
    KV_CLASS(SecretLocation);
    static constexpr int32_t kScoreNeeded = 10000;
    static constexpr int32_t kRewardGold = 10000;
    static constexpr int32_t kHint = 10;
    YearChangedHandler* yearHandler;     // OnYearChanged, made once
    TurnEndedHandler* hintClosedHandler; // OnHintClosed, made once

    bool IsHidden();
    void SetHidden(bool hidden);
    void Awake_impl();
    // A destroyed location leaves the year's event, so a year change never reaches it.
    void OnDestroy();
    void Setup_impl();
    bool IsLocked_impl();
    bool IsNotable_impl() { return !IsHidden() && !IsUnlocked(); }
    void CreateReward();
    void OnYearChanged(int32_t year);
    void Interact_impl();
    void OnHintClosed(srt::Object* sender);
    srt::Enumerator RewardSequence();
    void Save_impl(srt::BinaryWriter* writer);
    void Load_impl(srt::BinaryReader* reader, int32_t version);
};

// A location with the treasure pictures of its map's skin: it locks and
// rolls a new level-1 reward each time it comes out of the fog.
struct TreasureLocation : LocationTile
{
    KV_CLASS(TreasureLocation);
    bool flag;

    bool GetFlag() { return flag; }
    void SetFlag(bool value) { flag = value; }
    void ApplyTreasureSprites();
    void Setup_impl();
    void OnRevealed_impl();
    bool IsNotable_impl() { return IsLocked(); }
    void Interact_impl() { (void)StartCoroutine(VisitRoutine()); }
    srt::Enumerator VisitRoutine();
    void Save_impl(srt::BinaryWriter* writer);
    void Load_impl(srt::BinaryReader* reader, int32_t version);
};

// Bound to the guide piece (28): while the piece lies on no tile, a visit
// flies the camera to the goal location, announces and reveals it, and
// flies back.
struct GuideItemTile : ItemLinkTile
{
    KV_CLASS(GuideItemTile);
    static constexpr int32_t kGuideId = 28;
    static constexpr int32_t kGuideLink = 36;
    static constexpr int32_t kQuestType = 8;
    static constexpr float kGoalZoom = 2.3f;
    static constexpr const char* kTitleTerm = "Tiles/GuideTitle";
    static constexpr const char* kTextTerm = "Tiles/GuideText";

    void Awake_impl();
    void Setup_impl();
    void SetupQuest();
    void OnItemChanged_impl(Item* item);
    bool IsNotable_impl() { return IsGuiding(); }
    void Interact_impl();
    // The piece exists and is bound to no tile.
    bool IsGuiding();
    srt::Enumerator GuideSequence();
    // The first tile of the goal's class over the maps of the current world.
    static MapTile* FindGoal();
};

void RegisterSpecialLocations(srt::ImageBuilder& image);
} // namespace kvgame
