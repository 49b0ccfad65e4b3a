#pragma once

#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace kvgame
{
struct Quest;
struct KillQuest;
struct WorldMap;
struct Character;

// Turns a quest type code into a live quest: the code's asset is loaded and
// copied, so every quest carries its own flags, and bound to its map where
// the kind needs one. No state of its own.
struct QuestFactory : srt::Object
{
    KV_CLASS(QuestFactory);
    static constexpr uint8_t kLastType = 18;

    // The resources path of a code's asset; null outside 1-18.
    static const char* AssetPath(int32_t type);
    // The class of a code's asset; the base quest for codes without a kind.
    static const srt::Class* QuestClass(int32_t type);
    // True for the codes whose save entry carries a map index.
    static bool IsMapBound(int32_t type);
    // A copy of the asset at `path` when it is of class `questClass`, else null.
    static Quest* LoadQuestAsset(srt::String* path, const srt::Class* questClass);

    static Quest* CreateQuestType1();
    static Quest* CreateQuestType2(WorldMap* map);
    static Quest* CreateQuestType3(WorldMap* map);
    static Quest* CreateQuestType4(WorldMap* map);
    static Quest* CreateQuestType5(WorldMap* map);
    static Quest* CreateQuestType6(WorldMap* map);
    static Quest* CreateQuestType7(WorldMap* map);
    static Quest* CreateQuestType8();
    static Quest* CreateQuestType9(WorldMap* map);
    static Quest* CreateQuestType10(WorldMap* map);
    static Quest* CreateQuestType11(WorldMap* map);
    static Quest* CreateQuestType12(WorldMap* map);
    static Quest* CreateQuestType13(WorldMap* map);
    static Quest* CreateQuestType14();
    static KillQuest* CreateKillQuest(Character* target, int32_t level, int32_t bonus);
    static Quest* CreateQuestType16(WorldMap* map);
    static Quest* CreateQuestType17();
    static Quest* CreateQuestType18();
    // The code's creation operation; null for a code outside 1-18.
    static Quest* Create(int32_t type, WorldMap* map);

    static void SaveQuest(Quest* quest, srt::BinaryWriter* writer);
    static Quest* LoadQuest(srt::BinaryReader* reader, int32_t version);
};
} // namespace kvgame
