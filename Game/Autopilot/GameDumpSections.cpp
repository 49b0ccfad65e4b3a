/*
 * Writes the game's state as lines of text, in sections that a state dump can call by name.
 * RegisterGameDumpSections hands the section writers over, and each writer appends to the string
 * it is given. The writers start from the main game controller and add nothing when it is missing.
 * Towns, lairs and gates share one walk over the main world's tiles, which fixes the order of
 * their lines, while Cell and Person keep places and characters in one format throughout.
 */
#include "Game/Autopilot/GameStateDump.h"

#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/Lifespan.h"
#include "Game/Quests/HintManager.h"
#include "Game/Quests/Quest.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Tiles/MapTile.h"
#include "Game/World/GridCoord.h"
#include "Game/World/KeyGateTile.h"
#include "Game/World/LairTile.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldLayout.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/Ref.h"

#include <string>

namespace kvauto
{
namespace
{
using kvgame::MainGameController;

// The tile must not be null, as it is read without a test; EachTile passes on only tiles it has
// checked. A tile at x 3, y 5 of the first map gives "map 0 (3, 5)".
std::string Cell(int32_t map, kvgame::MapTile* tile)
{
    const kvgame::GridCoord at = tile->GetGridPosition();
    return "map " + std::to_string(map) + " (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
}

// A character by what the game decides about it; its name is left out, as
// the dump is compared across languages.
std::string Person(kvgame::Character* character)
{
    // A missing character still yields a word, so a town without a champion or a lair without a
    // boss keeps its full line.
    if (kvapi::Ref<kvgame::Character>(character) == nullptr)
        return "none";
    kvgame::Lifespan* lifespan = character->GetLifespan();
    // Years of -1 mark a character without a lifespan, as in "power 12 score 340 years -1".
    return "power " + std::to_string(character->GetPower()) + " score " + std::to_string(character->GetScore()) +
           " years " +
           std::to_string(kvapi::Ref<kvgame::Lifespan>(lifespan) != nullptr ? lifespan->GetYearsLeft() : -1);
}

// Calls `each` with every tile of class T of the main world, with its map's index.
template <class T, class Each> void EachTile(Each each)
{
    MainGameController* game = MainGameController::GetInstance();
    // Without a controller or a main world this is null, and the loop below ends before its first
    // step.
    srt::Array<kvgame::WorldMap*>* maps =
        game != nullptr && game->mainWorld != nullptr ? game->mainWorld->GetMaps() : nullptr;
    for (int32_t m = 0; maps != nullptr && m < maps->Length(); ++m)
    {
        // The index counts places in the array, so an empty entry is skipped without renumbering
        // the maps after it.
        kvgame::WorldMap* map = maps->data()[m];
        if (kvapi::Ref<kvgame::WorldMap>(map) == nullptr)
            continue;
        // Rows are the outer loop, so tiles come as (0, 0), (1, 0) and so on before row 1.
        // Changing this order would reorder the lines of three sections. The class test must stay
        // ahead of the static_cast, which checks nothing itself.
        for (int32_t y = 0; y < map->height; ++y)
            for (int32_t x = 0; x < map->width; ++x)
                if (kvgame::MapTile* tile = map->GetTile(x, y);
                    kvapi::Ref<kvgame::MapTile>(tile) != nullptr && srt::ObjectIsInstanceOf(tile, srt::ClassOf<T>()))
                    each(m, static_cast<T*>(tile));
    }
}

void WriteGeneration(std::string& out)
{
    if (MainGameController* game = MainGameController::GetInstance())
        out += "generation " + std::to_string(game->GetGeneration()) + " year " + std::to_string(game->GetYear()) +
               "\nplayer " + Person(game->GetPlayerCharacter()) + "\n";
}

void WriteQuests(std::string& out)
{
    MainGameController* game = MainGameController::GetInstance();
    kvgame::QuestManager* manager = game != nullptr ? game->GetQuestManager() : nullptr;
    if (kvapi::Ref<kvgame::QuestManager>(manager) == nullptr)
        return;
    out += "unread " + std::to_string(manager->GetUnreadCount()) + "\n";
    for (int32_t i = 0; manager->quests != nullptr && i < manager->quests->get_Count(); ++i)
    {
        kvgame::Quest* quest = manager->quests->get_Item(i);
        if (kvapi::Ref<kvgame::Quest>(quest) == nullptr)
        {
            // An empty entry keeps its own line, so a gap in the list shows and the numbers still
            // match the list's positions.
            out += "quest " + std::to_string(i) + " none\n";
            continue;
        }
        out += "quest " + std::to_string(i) + " type " + std::to_string(quest->questType) + " started " +
               std::to_string(quest->started) + " updated " + std::to_string(quest->updated) + " completed " +
               std::to_string(quest->completed) + "\n";
    }
}

void WriteHints(std::string& out)
{
    MainGameController* game = MainGameController::GetInstance();
    kvgame::HintManager* hints = game != nullptr ? game->GetHintManager() : nullptr;
    if (kvapi::Ref<kvgame::HintManager>(hints) == nullptr)
        return;
    out += "position " + std::to_string(hints->sequencePosition) + "\nsequence";
    for (int32_t i = 0; hints->hintSequence != nullptr && i < hints->hintSequence->Length(); ++i)
        out += " " + std::to_string(hints->hintSequence->data()[i]);
    // The line break comes after the loop, so a missing or empty sequence leaves the bare word
    // "sequence" on a line of its own. Values 4, 0 and 7 give "sequence 4 0 7".
    out += "\n";
}

void WriteTowns(std::string& out)
{
    // EachTile calls the lambda before it returns and does not keep it, so capturing the string by
    // reference holds.
    EachTile<kvgame::TownTile>(
        [&](int32_t m, kvgame::TownTile* town)
        {
            kvgame::TownType* type = town->GetTownType();
            out += "town " + Cell(m, town) + " type " +
                   (kvapi::Ref<kvgame::TownType>(type) != nullptr ? srt::StringToUTF8(type->get_name()) : "none") +
                   " level " + std::to_string(town->GetLevel()) + "\n  champion " + Person(town->GetChampion()) +
                   "\n";
            // A null list and an empty one look the same in the dump: no candidate lines. The
            // indent sets the champion and the candidates under their town.
            srt::List<kvgame::Character*>* candidates = town->GetCandidates();
            for (int32_t i = 0; candidates != nullptr && i < candidates->get_Count(); ++i)
                out += "  candidate " + std::to_string(i) + " " + Person(candidates->get_Item(i)) + "\n";
        });
}

void WriteLairs(std::string& out)
{
    EachTile<kvgame::LairTile>([&](int32_t m, kvgame::LairTile* lair)
                               {
                                   out += "lair " + Cell(m, lair) + " unlocked " + std::to_string(lair->IsUnlocked()) +
                                          " boss " + Person(lair->boss) + "\n";
                               });
}

// The kind-7 tiles that join the maps, and the key gates: linked (open)
// or not, and the keys piled up at them.
void WriteGates(std::string& out)
{
    EachTile<kvgame::MapTile>(
        [&](int32_t m, kvgame::MapTile* tile)
        {
            // The walk asks for plain map tiles, so the tiles are told apart here. The class is
            // tested before the kind: a key gate of kind 7 must get the line with its keys, not
            // the plain one.
            if (srt::ObjectIsInstanceOf(tile, srt::ClassOf<kvgame::KeyGateTile>()))
            {
                auto* gate = static_cast<kvgame::KeyGateTile*>(tile);
                srt::List<kvgame::Equipment*>* keys = gate->GetKeys();
                out += "key gate " + Cell(m, tile) + " linked " + std::to_string(gate->IsUnlocked()) + " keys " +
                       std::to_string(keys != nullptr ? keys->get_Count() : 0) + "\n";
            }
            else if (tile->kind == 7)
                out += "gate " + Cell(m, tile) + "\n";
        });
}
} // namespace

// The writers are local to this source file, so this call is what makes them known to the dump.
void RegisterGameDumpSections()
{
    RegisterDumpSection(1, "generation", &WriteGeneration);
    RegisterDumpSection(2, "quests", &WriteQuests);
    RegisterDumpSection(2, "hints", &WriteHints);
    RegisterDumpSection(3, "towns", &WriteTowns);
    RegisterDumpSection(3, "lairs", &WriteLairs);
    RegisterDumpSection(3, "gates", &WriteGates);
}
} // namespace kvauto
