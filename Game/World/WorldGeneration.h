#pragma once

#include "ScriptAPI/Math/Random.h"

#include <cstdint>

namespace kvgame
{
struct Quest;
struct Character;
struct MapTile;
struct WorldMap;

// What a map's generation asks of the quest factory and the controller.
// The quests come from the game's quest factory; tests and benchmarks may
// put their own makers in. A missing one makes no quest or records nothing,
// and generation goes on.
struct GenerationServices
{
    // A new quest of the factory's type code, bound to the map where the
    // kind belongs to one.
    using QuestMaker = Quest* (*)(int32_t typeCode, WorldMap* map);
    // A kill quest on the character, its reward raised by bonus + 1000 x level.
    using KillQuestMaker = Quest* (*)(Character* target, int32_t level, int32_t bonus);
    // The controller's record of the player's start tile.
    using StartTileRecorder = void (*)(MapTile* tile);

    // The quest factory's quest of the code, and its kill quest.
    static Quest* FactoryQuest(int32_t typeCode, WorldMap* map);
    static Quest* FactoryKillQuest(Character* target, int32_t level, int32_t bonus);
    // The controller's home tile: the start tile when it is a home, else none.
    static void ControllerHomeTile(MapTile* tile);

    static inline QuestMaker s_MakeQuest = &FactoryQuest;
    static inline KillQuestMaker s_MakeKillQuest = &FactoryKillQuest;
    static inline StartTileRecorder s_RecordStartTile = &ControllerHomeTile;

    static Quest* MakeQuest(int32_t typeCode, WorldMap* map);
    static Quest* MakeKillQuest(Character* target, int32_t level, int32_t bonus);
};

// The map types that some rules single out, each a test on the map's class
// (or an ancestor) by its name. Held here once.
struct DesignatedMapTypes
{
    static constexpr const char* kSmallSizeClass = "WorldMapB";  // size class 6
    static constexpr const char* kRivalEquipped = "RivalHuntMap"; // the rival starts with equipment 94
    // Never receives portals; also the special map type the kill quest and
    // the prize board test.
    static constexpr const char* kSpecial = "OuterMap";
    // Never receives the roaming tile: the start map of a new game.
    static constexpr const char* kRoamingExcluded = "WorldMapLayoutC";

    static bool IsOfType(WorldMap* map, const char* className);
    static bool IsSmallSizeClass(WorldMap* map) { return IsOfType(map, kSmallSizeClass); }
    static bool IsRivalEquipped(WorldMap* map) { return IsOfType(map, kRivalEquipped); }
    static bool IsSpecial(WorldMap* map) { return IsOfType(map, kSpecial); }
    static bool IsPortalExcluded(WorldMap* map) { return IsOfType(map, kSpecial); }
    static bool IsRoamingExcluded(WorldMap* map) { return IsOfType(map, kRoamingExcluded); }
};

// A draw from the engine's random numbers in [min, maxExclusive).
inline int32_t RandomDraw(int32_t min, int32_t maxExclusive)
{
    return KavelEngine::Random::RandomRangeInt(min, maxExclusive);
}
} // namespace kvgame
