#pragma once

#include "Game/Quests/MapQuests.h"

namespace kvgame
{
struct Character;
struct CharacterHandler;

// Completed by the tile that receives the delivered item.
struct DeliverQuest : Quest
{
    KV_CLASS(DeliverQuest);
};

// The game world's checklist of bosses: a map is checked when a tracked
// kill-quest target on it dies.
struct KillAllBossesQuest : VisitMapsQuest
{
    KV_CLASS(KillAllBossesQuest);
};

// Bound to one target character; completed when it dies. A tracked
// target's death checks its map on the world's boss checklist and counts
// towards the kill achievements, apart on the outer map.
struct KillQuest : Quest
{
    KV_CLASS(KillQuest);
    Character* target;
    CharacterHandler* diedHandler; // OnTargetDied, made once

    Character* GetTarget() { return target; }
    void SetTarget(Character* character);
    void OnTargetDied(Character* character);
    void Save_impl(srt::BinaryWriter* writer);
    void Load_impl(srt::BinaryReader* reader, int32_t version);
    void SaveLate_impl(srt::BinaryWriter* writer);
    void LoadLate_impl(srt::BinaryReader* reader, int32_t version);

private:
    // Follows the character's death, without judging its years.
    void BindTarget(Character* character);
};
} // namespace kvgame
