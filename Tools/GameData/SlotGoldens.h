#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Saved games of the game scene's main world, written byte by byte from the
// slot file's format tables by a writer of the tool's own, for the versions
// whose layouts differ (3, 5, 6 and 7): the old versions get real test data
// without the game's writer, which only writes the current one.
namespace gamedata
{
// What every golden slot holds, for the checks of a load.
struct GoldenSlotFacts
{
    static constexpr int16_t kYear = 37;
    static constexpr uint8_t kGeneration = 3;
    static constexpr int32_t kScoreCollected = 1234;
    static constexpr int32_t kGoldCollected = 567;
    static constexpr std::array<int16_t, 3> kEventCounts{4, 5, 6};
    // The quests, in list order: a renown quest (18), a map-counting quest
    // (17) with three maps visited, and a quest bound to map 2 (10).
    static constexpr std::array<uint8_t, 3> kQuestKinds{18, 17, 10};
    static constexpr int8_t kBoundQuestMap = 2;
    // The world's four quests by list index (255: none): no gate quest, the
    // map-counting quest, no bosses' checklist and the renown quest; files
    // before version 6 hold only the first three.
    static constexpr std::array<uint8_t, 4> kWorldQuests{255, 1, 255, 0};
    static constexpr std::array<uint8_t, 5> kHintDeck{4, 2, 5, 1, 3};
    static constexpr uint8_t kHintPosition = 2;
    // Map m, cell (x, y): the tile kind (plain ground 0, water 6), and
    // whether the cell was revealed.
    static int CellKind(int map, int x, int y);
    static bool CellShown(int map, int x, int y);
    // The map's level and generation value.
    static int Level(int map) { return 1 + map % 4; }
    static int GenerationValue(int map) { return map == 0 ? 7 : 8; }
    // The frame's pieces, four per side: the skin's array of a side (side
    // sprites left and right, top, bottom) and the entry of a piece.
    static constexpr int kBorderPieces = 4;
    static uint8_t BorderArray(int side) { return side == 1 ? 1 : side == 3 ? 2 : 0; }
    static uint8_t BorderEntry(int map, int piece) { return static_cast<uint8_t>((map + piece) % 3); }
    // Whether the map had started.
    static bool Started(int map) { return map <= 2; }
};

// Where the file's records end: the version, the opening record, the
// controller's year and generation, the first map's layout, the quest list
// and the hint deck (byte offsets, in this order).
struct GoldenSlotBoundaries
{
    std::vector<size_t> offsets;
};
// The whole slot file of `version` (3, 5, 6 or 7).
std::vector<uint8_t> GoldenSlotFile(int version, GoldenSlotBoundaries* boundaries = nullptr);
} // namespace gamedata
