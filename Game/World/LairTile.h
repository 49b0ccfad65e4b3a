#pragma once

#include "Game/Tiles/MapTile.h"

#include <cstdint>

namespace kvgame
{
struct YearChangedHandler;

// A tile that breeds monsters of one kind: while locked it keeps a boss and
// spawns roamers every few years; the boss's death unlocks it, and an
// unlocked lair leads to its partner until it locks again a hundred years on.
struct LairTile : MapTile
{
    KV_CLASS(LairTile);
    static constexpr int32_t kRelockYears = 100;
    int32_t spawnInterval; // years between two spawns
    int32_t nextSpawnYear;
    LocationSprites* sprites; // the lair's lock state and its look
    int32_t unlockYear;
    int32_t monsterKind;
    int32_t levelOffset;
    Character* boss;
    LairTile* partner;
    YearChangedHandler* yearHandler;  // OnYearChanged, made once
    CharacterHandler* bossDiedHandler; // OnBossDied, made once

    void Awake_impl();
    void Setup_impl();
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
    srt::String* GetDisplayName_impl();
    void Enter_impl();
    void Save_impl(srt::BinaryWriter* writer);
    void Load_impl(srt::BinaryReader* reader, int32_t version);
    void SaveLinks_impl(srt::BinaryWriter* writer);
    void LoadLinks_impl(srt::BinaryReader* reader, int32_t version);
    // A released tile leaves the year's event, so a change never reaches it.
    void OnDestroy();

    bool IsUnlocked();
    void SetMonsterKind(int32_t kind);
    int32_t GetMonsterKind() { return monsterKind; }
    void AddLevelOffset(int32_t n) { levelOffset += n; }
    int32_t GetLevelOffset() { return levelOffset; }
    LairTile* GetPartner() { return partner; }
    void SetPartner(LairTile* value) { partner = value; }
    Character* GetBoss() { return boss; }
    void OnYearChanged(int32_t year) { Update(year, false); }
    void Update(int32_t year, bool force);
    void OnBossDied(Character* character);

private:
    void SetBoss(Character* character);
    void Spawn(int32_t year, bool haveBoss);
    void GiveRaceEquipment(Character* character);
};

void RegisterPlaceTiles(srt::ImageBuilder& image);
} // namespace kvgame
