#include "Tools/GameData/SlotGoldens.h"

#include "Game/Core/SceneNames.h"

#include <cstring>
#include <string>

namespace gamedata
{
namespace names = kvgame::names;

namespace
{
// Little-endian fields as the format lists them.
struct SlotBytes
{
    std::vector<uint8_t> bytes;

    void Byte(uint8_t value) { bytes.push_back(value); }
    void Bool(bool value) { Byte(value ? 1 : 0); }
    void Int16(int16_t value)
    {
        const auto raw = static_cast<uint16_t>(value);
        Byte(static_cast<uint8_t>(raw & 0xFF));
        Byte(static_cast<uint8_t>(raw >> 8));
    }
    void Int32(int32_t value)
    {
        const auto raw = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            Byte(static_cast<uint8_t>((raw >> shift) & 0xFF));
    }
    void Float(float value)
    {
        uint32_t raw = 0;
        std::memcpy(&raw, &value, 4);
        Int32(static_cast<int32_t>(raw));
    }
    // The byte count in seven-bit groups, lowest first, then the UTF-8 bytes.
    void Text(const std::string& text)
    {
        size_t length = text.size();
        while (length >= 0x80)
        {
            Byte(static_cast<uint8_t>(length | 0x80));
            length >>= 7;
        }
        Byte(static_cast<uint8_t>(length));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
};

// The opening record: the player's name, years left, score, generation, no
// body parts; equipment from version 4; the year and the five counters.
void WriteOpening(SlotBytes& out, int version)
{
    out.Text("Golden Player");
    out.Int16(12);
    out.Int32(4321);
    out.Byte(GoldenSlotFacts::kGeneration);
    out.Byte(0);
    if (version >= 4)
    {
        out.Byte(4);
        for (uint8_t id : {uint8_t{0}, uint8_t{57}, uint8_t{0}, uint8_t{3}})
            out.Byte(id);
    }
    out.Int16(GoldenSlotFacts::kYear);
    out.Int32(GoldenSlotFacts::kScoreCollected);
    out.Int32(GoldenSlotFacts::kGoldCollected);
    for (int16_t count : GoldenSlotFacts::kEventCounts)
        out.Int16(count);
}

// A plain tile's record: no component records, no occupants, no items; the
// tile name that versions 3 to 6 always carry.
void WriteTile(SlotBytes& out, int version, int kind)
{
    out.Byte(0);
    out.Byte(0);
    if (version >= 3 && version < 7)
        out.Text(kind == 6 ? "Golden Water" : "Golden Ground");
}

// The first pass of one map: its place in the world, level, generation
// value, the cells row by row, the frame's pieces, the started flag.
void WriteLayout(SlotBytes& out, int version, int map)
{
    out.Float(static_cast<float>(map % 3) * names::kMapSpacing);
    out.Float(static_cast<float>(map / 3) * names::kMapSpacing);
    out.Byte(static_cast<uint8_t>(GoldenSlotFacts::Level(map)));
    out.Byte(static_cast<uint8_t>(GoldenSlotFacts::GenerationValue(map)));
    for (int y = 0; y < names::kMapSize; ++y)
        for (int x = 0; x < names::kMapSize; ++x)
        {
            const int kind = GoldenSlotFacts::CellKind(map, x, y);
            out.Bool(GoldenSlotFacts::CellShown(map, x, y));
            out.Byte(static_cast<uint8_t>(kind));
            WriteTile(out, version, kind);
        }
    // The frame: per side and piece the skin's array and the entry.
    for (int side = 0; side < 4; ++side)
        for (int piece = 0; piece < GoldenSlotFacts::kBorderPieces; ++piece)
        {
            out.Byte(GoldenSlotFacts::BorderArray(side));
            out.Byte(GoldenSlotFacts::BorderEntry(map, piece));
        }
    out.Bool(GoldenSlotFacts::Started(map));
}

// A quest record: kind, the map for a map-bound kind, started, completed,
// updated, number, then the kind's own fields.
void WriteQuest(SlotBytes& out, uint8_t kind, uint8_t number)
{
    out.Byte(kind);
    if (kind == 10)
        out.Byte(static_cast<uint8_t>(GoldenSlotFacts::kBoundQuestMap));
    out.Bool(true);
    out.Bool(false);
    out.Bool(kind == 17);
    out.Byte(number);
    if (kind == 17)
    {
        // Visited maps: one flag per map of the world.
        out.Byte(static_cast<uint8_t>(names::kMainWorldMaps));
        for (int m = 0; m < names::kMainWorldMaps; ++m)
            out.Bool(m == 0 || m == 1 || m == 3);
    }
}

// The second pass of one map: per tile no countdown, occupant or item
// parts and no quest; no player; no map quests.
void WriteContents(SlotBytes& out)
{
    for (int cell = 0; cell < names::kMapSize * names::kMapSize; ++cell)
        out.Bool(false);
    out.Bool(false);
    out.Byte(0);
}
} // namespace

int GoldenSlotFacts::CellKind(int map, int x, int y)
{
    return (x + 2 * y + map) % 7 == 0 ? 6 : 0;
}

bool GoldenSlotFacts::CellShown(int map, int x, int y)
{
    return x + y <= 6 + map % 3;
}

std::vector<uint8_t> GoldenSlotFile(int version, GoldenSlotBoundaries* boundaries)
{
    SlotBytes out;
    const auto mark = [&]
    {
        if (boundaries != nullptr)
            boundaries->offsets.push_back(out.bytes.size());
    };
    out.Int16(static_cast<int16_t>(version));
    mark();
    WriteOpening(out, version);
    mark();
    // The controller record: year, generation, the maps' first pass, the
    // quest list, the hint deck, the maps' second pass, the quests' progress.
    out.Int16(GoldenSlotFacts::kYear);
    out.Byte(GoldenSlotFacts::kGeneration);
    mark();
    for (int map = 0; map < names::kMainWorldMaps; ++map)
    {
        WriteLayout(out, version, map);
        if (map == 0)
            mark();
    }
    out.Byte(static_cast<uint8_t>(GoldenSlotFacts::kQuestKinds.size()));
    for (size_t i = 0; i < GoldenSlotFacts::kQuestKinds.size(); ++i)
    {
        const uint8_t kind = GoldenSlotFacts::kQuestKinds[i];
        WriteQuest(out, kind, static_cast<uint8_t>(i + 1));
        // The map the quest is remembered with; -1 for none.
        out.Byte(kind == 10 ? static_cast<uint8_t>(GoldenSlotFacts::kBoundQuestMap) : uint8_t{0xFF});
    }
    mark();
    out.Byte(static_cast<uint8_t>(GoldenSlotFacts::kHintDeck.size()));
    for (uint8_t hint : GoldenSlotFacts::kHintDeck)
        out.Byte(hint);
    out.Byte(GoldenSlotFacts::kHintPosition);
    mark();
    for (int map = 0; map < names::kMainWorldMaps; ++map)
        WriteContents(out);
    // The world layout's own part: its quests, and no special tile.
    for (size_t i = 0; i < GoldenSlotFacts::kWorldQuests.size(); ++i)
        if (i < 3 || version > 5)
            out.Byte(GoldenSlotFacts::kWorldQuests[i]);
    out.Bool(false);
    // The quests' progress records hold nothing for these kinds.
    return out.bytes;
}
} // namespace gamedata
