// The maps' two save passes and the world's passes over them.
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Quests/MapQuests.h"
#include "Game/Quests/QuestFactory.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Tiles/GameLog.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/SaveCuts.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/World/WorldLayout.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/TextIO.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"

#include <cstdio>
#include <string>
#include <utility>

namespace kvgame
{
namespace
{
using KavelEngine::Vector3;

bool SaveTileExists(MapTile* tile)
{
    return kvapi::Ref<MapTile>(tile) != nullptr;
}

// The null test comes first because the class is read through the object.
template <class T> bool SaveIs(srt::Object* object)
{
    return object != nullptr && srt::ClassIsSubclassOf(object->klass, srt::ClassOf<T>());
}

// Straight into the load log: a line per cell is the load's most frequent
// step, and a managed string per line would only be turned back.
void SaveLogLine(std::string_view line)
{
    GameLog::Append(line);
}

// A map without a name gives an empty string, so the log line is still written.
std::string SaveMapName(WorldMap* map)
{
    srt::String* name = map->get_gameObject()->get_name();
    return name != nullptr ? srt::StringToUTF8(name) : std::string();
}

// Gives null when either the controller or its quest manager is absent. The index helpers below
// turn that into 255 when saving and into no quest when loading.
QuestManager* SaveQuestManager()
{
    MainGameController* controller = MainGameController::GetInstance();
    if (kvapi::Ref<MainGameController>(controller) == nullptr)
        return nullptr;
    QuestManager* manager = controller->GetQuestManager();
    return kvapi::Ref<QuestManager>(manager) != nullptr ? manager : nullptr;
}

// Without a manager the byte is still written, as 255, which keeps the record at its fixed length.
uint8_t SaveQuestIndex(Quest* quest)
{
    QuestManager* manager = SaveQuestManager();
    return manager != nullptr ? manager->GetQuestIndex(quest) : uint8_t{255};
}

Quest* SaveQuestAt(int32_t index)
{
    QuestManager* manager = SaveQuestManager();
    return manager != nullptr ? manager->GetQuest(index) : nullptr;
}

// The second and third world quests count the maps entered: an index that
// finds a quest of another class finds no world quest.
Quest* SaveMapCountingQuestAt(int32_t index)
{
    Quest* quest = SaveQuestAt(index);
    return quest != nullptr && srt::ClassIsSubclassOf(quest->klass, srt::ClassOf<VisitMapsQuest>()) ? quest : nullptr;
}

// The two records a fresh empty tile writes: what a cell without a tile
// saves, so that it reads back as an empty cell. Made once per map save
// from the kind-0 prefab.
struct EmptyCellRecords
{
    srt::Array<uint8_t>* first = nullptr;
    srt::Array<uint8_t>* second = nullptr;
};

// Runs the tile's own save code against a memory stream, so the bytes follow the tile's format
// without a second description of it here. The links flag picks which of the two save passes is
// captured.
srt::Array<uint8_t>* SaveRecordBytes(MapTile* tile, bool links)
{
    auto* memory = kvapi::NewObject<srt::MemoryStream>();
    memory->ctor();
    auto* writer = kvapi::NewObject<srt::BinaryWriter>();
    writer->ctor(memory);
    if (links)
        tile->SaveLinks(writer);
    else
        tile->Save(writer);
    // The writer may still hold bytes back, and ToArray sees just what has reached the stream.
    writer->Flush();
    return memory->ToArray();
}

// Builds a temporary kind-0 tile, records what it writes and destroys it again, whether the
// recording succeeds or throws.
srt::Array<uint8_t>* EmptyCellRecord(bool links)
{
    MapTile* tile = TilePrefabCache::CreateTile(0);
    // Writing nothing for the cell would shift all bytes after it when the file is read, so the
    // save stops instead.
    if (!SaveTileExists(tile))
        srt::RaiseInvalidOperation("A cell without a tile cannot be saved: there is no empty tile to stand for it");
    srt::Array<uint8_t>* bytes = nullptr;
    try
    {
        bytes = SaveRecordBytes(tile, links);
    }
    catch (...)
    {
        // The temporary tile must go before the exception travels on, or it would stay behind in
        // the scene.
        KavelEngine::Object::Destroy(tile->get_gameObject().object());
        throw;
    }
    KavelEngine::Object::Destroy(tile->get_gameObject().object());
    return bytes;
}

// Gives null for a cell outside the map, a cell without a tile and a tile that is no gate, so
// RelinkGates may ask for cells that a smaller neighbour does not have.
MapTile* SaveGateAt(WorldMap* map, int32_t x, int32_t y)
{
    if (!map->IsInBounds(x, y))
        return nullptr;
    MapTile* tile = map->GetTile(x, y);
    return SaveTileExists(tile) && SaveIs<GateTile>(tile) ? tile : nullptr;
}
} // namespace

// ---- One map ----------------------------------------------------------------------------------

void WorldMap::SaveLayout(srt::BinaryWriter* writer)
{
    // The record is position, level, generation value, cells, border and started flag, and
    // LoadLayout reads it in the same order. Width and height are not written, so the map must
    // have the same size when it is loaded.
    const Vector3 position = get_transform()->get_position();
    srt::Checked(writer)->Write(position.x);
    writer->Write(position.y);
    // One byte each in the file, which LoadLayout reads back with ReadByte, so values from 0 to
    // 255 survive the trip.
    writer->Write(CutToByte(level));
    writer->Write(CutToByte(generationValue));
    srt::Array<uint8_t>* empty = nullptr;
    // Cells carry no coordinates in the file. Their place follows from this order, row by row with
    // x running fastest, and the loops in LoadLayout must match it.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            MapTile* tile = GetTile(x, y);
            if (SaveTileExists(tile))
            {
                // The active state stands for a revealed tile: the load either switches the tile
                // off or lifts the fog by it.
                writer->Write(tile->get_gameObject()->get_activeSelf());
                writer->Write(CutToByte(tile->kind));
                tile->Save(writer);
                continue;
            }
            // Made at the first cell that needs it and reused for the rest of the map, so a map
            // with a tile in each cell creates no temporary one.
            if (empty == nullptr)
                empty = EmptyCellRecord(false);
            // The same three parts as for a real tile: hidden, kind 0, then its record. The byte
            // array goes out without a length, since the tile that reads it knows its own format.
            writer->Write(false);
            writer->Write(uint8_t{0});
            writer->Write(empty);
        }
    // Nothing in the stream tells whether a border follows, so the map must have one at the load
    // exactly when it had one at the save.
    if (kvapi::Ref<MapBorder>(border) != nullptr)
        border->Save(writer);
    writer->Write(started);
}

// Rebuilds the tiles from what SaveLayout wrote, then derives the free cells and the looks from
// them. It has to run before LoadContents, which expects a tile in each cell.
void WorldMap::LoadLayout(srt::BinaryReader* reader, int32_t version)
{
    SaveLogLine("Loading map " + SaveMapName(this));
    const float x0 = srt::Checked(reader)->ReadSingle();
    const float y0 = reader->ReadSingle();
    get_transform()->set_localPosition(Vector3{x0, y0, 0.0f});
    level = reader->ReadByte();
    generationValue = reader->ReadByte();
    if (locationTiles == nullptr)
    {
        locationTiles = kvapi::NewObject<srt::List<MapTile*>>();
        locationTiles->ctor();
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const bool shown = reader->ReadBoolean();
            const int32_t kind = reader->ReadByte();
            char cell[48];
            std::snprintf(cell, sizeof cell, "Cell %d, %d of kind %d", x, y, kind);
            SaveLogLine(cell);
            MapTile* tile = CreateTileAt(kind, x, y, false);
            // Without a tile the cell's record cannot be read past.
            if (!SaveTileExists(tile))
            {
                // Names the kind in the error, as the log's last cell line names the place.
                const std::string text = "No tile of kind " + std::to_string(kind) + " to read";
                srt::Raise("System", "FormatException", text.c_str());
            }
            // The tile must consume exactly the bytes its Save wrote; one byte more or less
            // garbles the cells that follow.
            tile->Load(reader, version);
            // Towns were locations of the map when it was saved.
            if (IsLocationEntry(tile))
                locationTiles->Add(tile);
            // The tile is switched off after its record has been read. The fog is lifted directly
            // and not through RevealTile, so OnRevealed is not run again for tiles that were
            // revealed before the save.
            if (!shown)
                tile->get_gameObject()->SetActive(false);
            else if (kvapi::Ref<FogOfWar>(fog) != nullptr)
                fog->SetRevealed(GridCoord{x, y}, true);
        }
    if (kvapi::Ref<MapBorder>(border) != nullptr)
        border->Load(reader, version);
    started = reader->ReadBoolean();
    // Free cells are not in the file. The list is emptied and worked out again, so a second load
    // does not leave old entries in it.
    if (freeCells == nullptr)
    {
        freeCells = kvapi::NewObject<srt::List<GridCoord>>();
        freeCells->ctor();
    }
    else
        freeCells->Clear();
    // A cell is free when its tile has kind 0 or is absent. A map of 10 by 10 with three tiles of
    // other kinds ends up with 97 free cells, from which SpawnCharacters draws.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            MapTile* tile = GetTile(x, y);
            if (!SaveTileExists(tile) || tile->kind == 0)
                freeCells->Add(GridCoord{x, y});
        }
    // Looks are not saved: every tile takes its skin's again.
    RandomizeTileSprites();
    // Set at the very end, so a load that throws on the way does not mark the map as loaded.
    isLoaded = true;
}

// The second pass writes what refers to other things: the tiles' links, the player and the quests.
// It is kept apart from the layouts because reading it back needs the tiles to exist already.
void WorldMap::SaveContents(srt::BinaryWriter* writer)
{
    srt::Array<uint8_t>* empty = nullptr;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            MapTile* tile = GetTile(x, y);
            if (SaveTileExists(tile))
            {
                tile->SaveLinks(srt::Checked(writer));
                continue;
            }
            // The links counterpart of the record in SaveLayout. On loading, the kind-0 tile that
            // LoadLayout made for this cell reads it back.
            if (empty == nullptr)
                empty = EmptyCellRecord(true);
            srt::Checked(writer)->Write(empty);
        }
    // A player that is no occupant of its tile (a dead one waiting for its
    // removal at the year's end) is saved as none: the load could never find
    // it, and the world saves no character off its tile.
    const int32_t place = OccupantIndexOf(player);
    srt::Checked(writer)->Write(place >= 0);
    // The player is stored as a reference: the position finds the tile and the place finds the
    // character among its occupants. The third occupant of a tile is saved as place 2.
    if (place >= 0)
    {
        const Vector3 position = player->get_transform()->get_position();
        writer->Write(position.x);
        writer->Write(position.y);
        writer->Write(CutToByte(place));
    }
    // A map without a quest list writes a count of 0, which reads back as an empty list.
    const int32_t count = quests != nullptr ? quests->get_Count() : 0;
    writer->Write(ByteCount(count, "a map's quests"));
    // Quests go out as indexes into the quest manager, so the manager must hold the same quests at
    // the same indexes when LoadContents looks them up.
    for (int32_t i = 0; i < count; ++i)
        writer->Write(SaveQuestIndex(quests->get_Item(i)));
}

// Mirrors SaveContents and runs after the layouts of the maps have been read, since both the links
// and the player are resolved through existing tiles.
void WorldMap::LoadContents_impl(srt::BinaryReader* reader, int32_t version)
{
    SaveLogLine("Loading the contents of map " + SaveMapName(this));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            MapTile* tile = GetTile(x, y);
            // Skipping the cell would leave its record unread and shift all later reads.
            // LoadLayout fails rather than leave a cell without a tile, so this points to a wrong
            // order of the two passes.
            if (!SaveTileExists(tile))
                srt::Raise("System", "FormatException", "A map's contents were read before its tiles");
            tile->LoadLinks(srt::Checked(reader), version);
        }
    if (srt::Checked(reader)->ReadBoolean())
    {
        const float px = reader->ReadSingle();
        const float py = reader->ReadSingle();
        const int32_t index = reader->ReadByte();
        MainGameController* controller = MainGameController::GetInstance();
        // The map's own manager is the fallback when there is no controller to ask.
        WorldMapManager* world =
            kvapi::Ref<MainGameController>(controller) != nullptr ? controller->GetWorldMapManager() : manager;
        // The position is looked up through the world and not through this map's grid, so it is
        // matched against the maps where they now stand.
        MapTile* at = kvapi::Ref<WorldMapManager>(world) != nullptr ? world->GetTileAtPosition(px, py) : nullptr;
        srt::List<Character*>* here = SaveTileExists(at) ? at->GetOccupants() : nullptr;
        // A position on no tile, or a place the tile no longer has: no player here.
        player = here != nullptr && index < here->get_Count() ? here->get_Item(index) : nullptr;
    }
    if (quests == nullptr)
    {
        quests = kvapi::NewObject<srt::List<Quest*>>();
        quests->ctor();
    }
    const int32_t count = reader->ReadByte();
    // The index byte is read before its quest is looked up, so an index that finds nothing drops
    // that quest and the following bytes still line up.
    for (int32_t i = 0; i < count; ++i)
        if (Quest* quest = SaveQuestAt(reader->ReadByte()))
            quests->Add(quest);
    // Not saved but gathered again from the tiles, which LoadLayout has put in place by now.
    portalTiles = GetTilesOfKind(59);
}

// Pairs the gate on one edge of this map with the one facing it on the neighbour. Directions 1 to
// 4 use neighbour slots 0 to 3: 1 is the x = 0 edge, 2 the last row, 3 the last column and 4 the y
// = 0 edge. Another direction or a missing neighbour changes nothing.
void WorldMap::RelinkGates(int32_t direction)
{
    if (direction < 1 || direction > 4 || neighbours == nullptr || neighbours->Length() < 4)
        return;
    WorldMap* next = (*neighbours)[direction - 1];
    if (kvapi::Ref<WorldMap>(next) == nullptr)
        return;
    // Directions 1 and 3 share a column with the neighbour, so the walk follows the height; 2 and
    // 4 share a row and follow the width.
    const bool alongY = direction == 1 || direction == 3;
    const int32_t length = alongY ? height : width;
    for (int32_t i = 0; i < length; ++i)
    {
        // All four start at the running index, and the switch then overwrites the one coordinate
        // that the edge fixes on either side. For direction 3 on a map 20 cells wide, step 5
        // compares (19, 5) here with (0, 5) on the neighbour.
        int32_t x = i, y = i, px = i, py = i;
        switch (direction)
        {
        case 1:
            x = 0;
            px = next->width - 1;
            break;
        case 2:
            y = height - 1;
            py = 0;
            break;
        case 3:
            x = width - 1;
            px = 0;
            break;
        default:
            y = 0;
            py = next->height - 1;
            break;
        }
        MapTile* gate = SaveGateAt(this, x, y);
        if (gate == nullptr)
            continue;
        // Both gates are set at once, so a border needs handling from one of its two sides.
        if (MapTile* partner = SaveGateAt(next, px, py))
        {
            static_cast<GateTile*>(gate)->SetPartner(static_cast<GateTile*>(partner));
            static_cast<GateTile*>(partner)->SetPartner(static_cast<GateTile*>(gate));
        }
        // The walk ends at the first gate on the edge, whether or not a partner faced it.
        return;
    }
}

// ---- The world --------------------------------------------------------------------------------

Quest* WorldLayout::CreateWorldQuest(int32_t type, int32_t mapCount)
{
    // A negative map count means that the quest has no target to set. The count has an effect on
    // quests that count visited maps and is ignored for others.
    Quest* quest = QuestFactory::Create(type, nullptr);
    if (kvapi::Ref<Quest>(quest) == nullptr)
        return nullptr;
    // The count goes in before the start: changing it resets the checklist.
    if (mapCount >= 0 && srt::ObjectIsInstanceOf(quest, srt::ClassOf<VisitMapsQuest>()))
        static_cast<VisitMapsQuest*>(quest)->SetTargetCount(mapCount);
    quest->SetStarted(true);
    quest->SetUpdated(false);
    // Registering the quest is what lets the save refer to it by index later. Without a manager
    // the quest is still returned to the caller.
    if (QuestManager* manager = SaveQuestManager(); manager != nullptr)
        manager->AddQuest(quest, nullptr);
    return quest;
}

// The order of the calls is the order in which the quests are added to the manager, with the
// fourth one first. Just the second and third receive the number of maps as their target.
void WorldLayout::CreateQuests()
{
    const int32_t mapCount = maps != nullptr ? static_cast<int32_t>(maps->Length()) : 0;
    quest4 = CreateWorldQuest(kFourthQuestType, -1);
    quest1 = CreateWorldQuest(kFirstQuestType, -1);
    quest2 = CreateWorldQuest(kSecondQuestType, mapCount);
    quest3 = CreateWorldQuest(kThirdQuestType, mapCount);
}

// Writes the maps one after another without a count or names, so the load needs the same maps in
// the same order.
void WorldMapManager::Save_impl(srt::BinaryWriter* writer)
{
    for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
        srt::Checked((*maps)[i])->SaveLayout(writer);
}

// Returns how many maps were read, which WorldLayout passes on after building its grid.
int32_t WorldMapManager::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    SaveLogLine("Loading the maps");
    int32_t count = 0;
    for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i, ++count)
        srt::Checked((*maps)[i])->LoadLayout(reader, version);
    return count;
}

// Runs as a pass of its own, so in the file the contents of the first map come after the layout of
// the last one.
void WorldMapManager::SaveLinks_impl(srt::BinaryWriter* writer)
{
    for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
        srt::Checked((*maps)[i])->SaveContents(writer);
}

void WorldMapManager::LoadLinks_impl(srt::BinaryReader* reader, int32_t version)
{
    SaveLogLine("Loading the maps' contents");
    for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
        srt::Checked((*maps)[i])->LoadContents(reader, version);
}

// The maps must be read first, because their place in the world grid is worked out from the
// positions that LoadLayout sets.
int32_t WorldLayout::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    const int32_t count = WorldMapManager::Load_impl(reader, version);
    // One slot per world cell, stored column by column. With a world height of 4, cell (2, 1)
    // lands in slot 2 * 4 + 1 = 9. The width is widened before multiplying, so the product is not
    // formed in 32 bits where pointers are wider.
    world = kvapi::NewArray<WorldMap*>(static_cast<intptr_t>(worldWidth) * worldHeight);
    for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
    {
        WorldMap* map = (*maps)[i];
        const GridCoord cell = PositionToCell(map->get_transform()->get_position());
        // A saved position outside the world places the map nowhere.
        if (IsInWorld(cell))
            (*world)[static_cast<intptr_t>(cell.x) * worldHeight + cell.y] = map;
    }
    return count;
}

// Adds the world's own references after the contents of the maps: four quest indexes, then a flag
// and, if it is set, the special tile's position. LoadLinks_impl reads them in this order.
void WorldLayout::SaveLinks_impl(srt::BinaryWriter* writer)
{
    WorldMapManager::SaveLinks_impl(writer);
    writer->Write(SaveQuestIndex(quest1));
    writer->Write(SaveQuestIndex(quest2));
    writer->Write(SaveQuestIndex(quest3));
    writer->Write(SaveQuestIndex(quest4));
    const bool hasSpecial = SaveTileExists(specialTile);
    writer->Write(hasSpecial);
    if (hasSpecial)
    {
        const Vector3 position = specialTile->get_transform()->get_position();
        writer->Write(position.x);
        writer->Write(position.y);
    }
}

void WorldLayout::LoadLinks_impl(srt::BinaryReader* reader, int32_t version)
{
    WorldMapManager::LoadLinks_impl(reader, version);
    // Must come before the gates, since RelinkGates returns at once for a map whose neighbours are
    // not set.
    LinkNeighbours();
    // Directions 3 and 4 are enough: a map's edge in direction 1 or 2 is the neighbour's edge in
    // direction 3 or 4, and RelinkGates sets both gates.
    for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
    {
        (*maps)[i]->RelinkGates(3);
        (*maps)[i]->RelinkGates(4);
    }
    quest1 = SaveQuestAt(reader->ReadByte());
    quest2 = SaveMapCountingQuestAt(reader->ReadByte());
    quest3 = SaveMapCountingQuestAt(reader->ReadByte());
    // Files older than the fourth world quest get a fresh one, as a new world makes it.
    quest4 = version > 5 ? SaveQuestAt(reader->ReadByte()) : CreateWorldQuest(kFourthQuestType, -1);
    // Cleared first, so that a file without a special tile does not leave one from before the
    // load.
    specialTile = nullptr;
    if (reader->ReadBoolean())
    {
        const float x = reader->ReadSingle();
        const float y = reader->ReadSingle();
        // The tile is found again by its position, which works because the maps already stand at
        // their loaded places.
        specialTile = GetTileAtPosition(x, y);
    }
}
} // namespace kvgame
