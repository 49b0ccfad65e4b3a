#pragma once

#include "Game/Tiles/Item.h"

#include <cstdint>

namespace kvgame
{
struct Quest;
struct MapTile;

// The bonus totals of a character's worn equipment: sums of the numbers and
// ors of the flags, rebuilt by every recalculation.
struct StatBonus : srt::Object
{
    KV_CLASS(StatBonus);
    int32_t specialCount;
    bool canEnterWater;
    bool enterAnyLocation;
    bool attackProof;
    float goldTakenOnWin;
    float equipmentTakeChance;
    int32_t yearsDrained;
    float fleePenaltyDiscount;
    float fightScoreBonus;
    float tileLootBonusA;
    float scoreLootBonus;
    int32_t yearsTakenOnWin;
    float killScoreBonus;
    float sellBonus;
    float priceDiscount;
    bool actionFlagA;
    bool actionFlagB;
    float tileLootBonusB;
    float extraStrikeChance;
};

// A piece a character wears in one of its four slots. Two pieces are the
// same piece when their ids are equal; a null piece is an empty slot.
struct Equipment : Item
{
    KV_CLASS(Equipment);
    static constexpr int32_t kFirstMainSlotId = 60;
    // The gates' key: a loaded key rejoins the key list of the gate it came from.
    static constexpr int32_t kKeyId = 57;
    bool hideFlag;
    int32_t powerMin;
    int32_t powerMax;
    int32_t attackMin;
    int32_t attackMax;
    float attackScale;
    float powerScale;
    float priceDiscount;
    int32_t defenseMin;
    int32_t defenseMax;
    bool canEnterWater;
    bool enterAnyLocation;
    bool restricted;
    bool attackProof;
    bool opensLockedLocations;
    bool actionFlagA;
    bool actionFlagB;
    float goldTakenOnWin;
    float equipmentTakeChance;
    int32_t specialCount;
    float sellBonus;
    float fightScoreBonus;
    float fleePenaltyDiscount;
    float tileLootBonusA;
    float scoreLootBonus;
    float killScoreBonus;
    int32_t yearsDrained;
    int32_t yearsTakenOnWin;
    float tileLootBonusB;
    float extraStrikeChance;
    int32_t mapBonus;
    bool mapKindA1;
    bool mapKindA2;
    bool mapKindB1;
    bool mapKindB2;
    bool mapKindC1;
    bool mapKindC2;
    srt::String* descriptionKey;
    srt::String* halloweenNameKey;
    srt::String* halloweenDescriptionKey;
    KavelEngine::Sprite* halloweenSprite;
    srt::Array<KavelEngine::Sprite*>* halloweenSprites;
    srt::String* christmasNameKey;
    srt::String* christmasDescriptionKey;
    KavelEngine::Sprite* christmasSprite;
    srt::Array<KavelEngine::Sprite*>* christmasSprites;
    Quest* quest;
    MapTile* linkedTile;
    // Read by the item database and the tile and character views.
    bool isKey;
    bool coversPart;

    static bool op_Equality(Equipment* a, Equipment* b);
    static bool op_Inequality(Equipment* a, Equipment* b) { return !op_Equality(a, b); }
    bool Equals(srt::Object* other);
    bool IsMainSlotKind() { return id >= kFirstMainSlotId; }
    bool IsSpecial() { return IsMainSlotKind(); }
    // Overrides the item's picture getter: the holiday picture when there is one.
    KavelEngine::Sprite* GetSprite_impl();
    KavelEngine::Sprite* GetWornSprite(int32_t n);
    KavelEngine::Sprite* GetSpriteVariant(int32_t n) { return GetWornSprite(n); }
    srt::String* GetName();
    srt::String* GetDescription();
    // The term key shown now: the holiday's when it has one.
    srt::String* GetNameKey();
    srt::String* GetDescriptionKey();
    Quest* GetQuest() { return quest; }
    void SetQuest(Quest* value) { quest = value; }
    MapTile* GetLinkedTile() { return linkedTile; }
    void SetLinkedTile(MapTile* value) { linkedTile = value; }
    // The place a piece came from is the tile it is bound to, so it is saved.
    MapTile* GetOriginPlace() { return linkedTile; }
    void SetOriginPlace(MapTile* value) { linkedTile = value; }
    void Save_impl(srt::BinaryWriter* writer);
    void Load_impl(srt::BinaryReader* reader, int32_t version);
};
} // namespace kvgame
