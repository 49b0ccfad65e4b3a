// Writes the seed corpus of the character record fuzz target:
//   MakeGameCharacterRecordCorpus Fuzz/GameSaveSlot/character-corpus
// Each seed is the selector byte and records the game's own save wrote: an
// ordinary character with a gold price, two worn pieces and a rank (its looks
// bare); the player with its looks (the second sprite of every part), a key
// and a stage; the player's records with its state. Both stand on a tile. A cut copy of each ends inside
// its last record.
#include "Fuzz/CorpusFiles.h"
#include "Fuzz/GameSaveSlot/SlotStateWorld.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeGameCharacterRecordCorpus <folder>\n");
        return 2;
    }
    if (!slot_state_fuzz::Start())
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    kvgame::MainGameController* game = slot_state_fuzz::NewGame(true);
    kvgame::WorldMap* home = static_cast<kvgame::WorldLayout*>(game->currentWorld)->maps->data()[0];
    auto* ordinary = slot_state_fuzz::NewCharacter<kvgame::Character>(true);
    ordinary->tile = home->GetTile(1, 1);
    ordinary->score = 1200;
    ordinary->gold = 340;
    ordinary->power = 25;
    ordinary->attack = 3;
    ordinary->rank = 2;
    ordinary->arrivalYear = 7;
    ordinary->price = kvgame::ItemDatabase::CreateLoot(5, 500);
    ordinary->SetSlot(2, kvgame::ItemDatabase::CreateEquipment(10));
    ordinary->SetSlot(0, kvgame::ItemDatabase::CreateEquipment(70));
    kvgame::PlayerCharacter* player = slot_state_fuzz::NewPlayer();
    player->tile = home->GetTile(1, 1);
    for (int32_t part : kvgame::AppearanceSpriteSet::kParts)
        player->appearance->SetPartSprite(part, kvgame::AppearanceLibrary::GetSprite(part, 1));
    player->stage = 2;
    for (int32_t i = 0; i < 4; ++i)
        player->stageAges->data()[i] = 20 + 10 * i;
    player->SetSlot(3, kvgame::ItemDatabase::CreateEquipment(57));
    const auto record = [](kvgame::Character* c, bool state)
    {
        return save_slot_fuzz::Written(
            [&](srt::BinaryWriter* writer)
            {
                c->SaveRecord(writer);
                if (state)
                    c->SaveState(writer);
            });
    };
    const bool written = WriteSeedAndCutCopy(argv[1], "ordinary", {0}, record(ordinary, false)) &&
                         WriteSeedAndCutCopy(argv[1], "player", {1}, record(player, false)) &&
                         WriteSeedAndCutCopy(argv[1], "player-on-a-tile", {2}, record(player, true));
    return written ? 0 : 1;
}
