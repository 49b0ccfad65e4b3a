#pragma once

// The dwelling with one special resident and a countdown: each reveal
// brings its end nearer; at the end it hands its map a player of its own,
// and while that player lives it strikes every 30 years.
#include "Game/World/TownTile.h"
#include "Platform/ScriptRuntime/Enumerator.h"

#include <cstdint>

namespace kvgame
{
struct SpriteFlasher;
struct LocationSprites;
struct Lifespan;

struct CountdownDwellingTile : TownTile
{
    KV_CLASS(CountdownDwellingTile);
    static constexpr int32_t kStartCounter = 16;
    static constexpr int32_t kMaxCounter = 15;
    static constexpr int32_t kStrikeYears = 30;
    static constexpr int32_t kYearsLost = 3000;
    static constexpr float kZoom = 2.3f;
    // The town types of the tile's own data and of its two targets.
    static constexpr const char* kDataName = "Countdown";
    static constexpr const char* kTargetNames[2] = {"Special", "Renowned"};
    static constexpr const char* kLabelTerm = "Tiles/CountdownDwelling";
    static constexpr const char* kResetTitleTerm = "Tiles/CountdownResetTitle";
    static constexpr const char* kResetTextTerm = "Tiles/CountdownResetText";
    static constexpr const char* kStrikeTitleTerm = "Tiles/StrikeTitle";
    static constexpr const char* kStrikeTextTerm = "Tiles/StrikeText";
    static constexpr const char* kStrikeEffect = "Effects/Strike";
    // Kinds a strike spares: the player's home and the dwellings.
    static constexpr int32_t kExemptKinds[2] = {13, 52};

    int32_t counter;
    int32_t turnsUntilStrike;
    LocationSprites* locationSprites;
    srt::List<LocationTile*>* watchedLocations;
    SpriteFlasher* flasher;
    TileHandler* unlockedHandler; // OnLocationUnlocked, made once

    void ctor();
    void Awake_impl();
    void Setup_impl();
    void EvaluateTownType_impl();
    Character* CreateCandidate_impl(bool visitor);
    void WatchLocations();
    void OnLocationUnlocked(MapTile* tile);
    void OnRevealed_impl();
    void Activate();
    void OnYearChanged_impl(int32_t year);
    bool IsStrikeDue() { return turnsUntilStrike <= 0; }
    void Interact_impl();
    srt::Enumerator StrikeRoutine();
    void UpdateMarker_impl();
    // The label: its own term, without the default category.
    srt::String* GetCategoryName_impl();
    void Save_impl(srt::BinaryWriter* writer);
    void Load_impl(srt::BinaryReader* reader, int32_t version);
    int32_t GetCounter() { return counter; }
    int32_t GetTurnsUntilStrike() { return turnsUntilStrike; }

    // Whether a strike from a map of this class is skipped.
    static bool SkipsStrike(WorldMap* map);
    // The living holders of years on the tiles around the target that a
    // strike takes years from (the exempt kinds and closed cells spared).
    static srt::List<Lifespan*>* StruckHolders(srt::List<MapTile*>* around);

private:
    bool IsOpen();
    void LockWatched();
    void WhiteSprite();
};
} // namespace kvgame
