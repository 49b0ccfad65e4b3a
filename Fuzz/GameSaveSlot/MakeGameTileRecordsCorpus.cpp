// Writes the seed corpus of the tile records' fuzz target:
//   MakeGameTileRecordsCorpus Fuzz/GameSaveSlot/tile-corpus
// Each seed is the selector byte and a record the game's own save wrote; a
// cut copy of each ends inside its record.
#include "Fuzz/CorpusFiles.h"
#include "Fuzz/GameSaveSlot/SaveSlotFuzzSupport.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/Equipment.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Quests/Quest.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
template <class T> T* TileSeedNew()
{
    return static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
}

bool TileSeedWrite(const char* folder, const std::string& name, uint8_t selector, const std::vector<uint8_t>& record)
{
    return WriteSeedAndCutCopy(folder, name, {selector}, record);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeGameTileRecordsCorpus <folder>\n");
        return 2;
    }
    if (!save_slot_fuzz::Start())
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    auto* quest = TileSeedNew<kvgame::Quest>();
    quest->started = true;
    quest->completed = true;
    quest->titleNumber = 12;
    // A piece that belongs to a quest the game does not list saves the index 255.
    auto* piece = TileSeedNew<kvgame::Equipment>();
    piece->id = kvgame::Equipment::kKeyId;
    auto* linked = TileSeedNew<kvgame::Equipment>();
    linked->id = kvgame::Equipment::kKeyId;
    linked->quest = quest;
    auto* countdown = TileSeedNew<kvgame::YearCountdown>();
    countdown->dueYear = 11;
    auto* mover = TileSeedNew<kvgame::CharacterMover>();
    const bool written =
        TileSeedWrite(argv[1], "quest", 0, save_slot_fuzz::Written([&](srt::BinaryWriter* w) { quest->Save(w); })) &&
        TileSeedWrite(argv[1], "piece", 1, save_slot_fuzz::Written([&](srt::BinaryWriter* w) { piece->Save(w); })) &&
        TileSeedWrite(argv[1], "piece-of-a-quest", 1,
                      save_slot_fuzz::Written([&](srt::BinaryWriter* w) { linked->Save(w); })) &&
        TileSeedWrite(argv[1], "countdown", 2,
                      save_slot_fuzz::Written([&](srt::BinaryWriter* w) { countdown->Save(w); })) &&
        TileSeedWrite(argv[1], "mover", 3, save_slot_fuzz::Written([&](srt::BinaryWriter* w) { mover->SaveState(w); }));
    return written ? 0 : 1;
}
